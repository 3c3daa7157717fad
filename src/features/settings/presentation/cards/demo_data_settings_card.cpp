/*
 * Builds the card that fills the stream workspace with demo data or switches it back to live data.
 * load() is the one long path: it asks for confirmation, marks the card busy, awaits the port, and
 * then calls the open-stream callback or shows an error toast. build() draws the buttons from the
 * port's loaded state and _busy, so each change of _busy is followed by a rebuild(). After each
 * wait the coroutine checks that the card still exists before it touches a member.
 */
#include "features/settings/presentation/cards/demo_data_settings_card.h"

#include "core/common/lumora_exception.h"
#include "features/settings/application/settings_core_port.h"
#include "features/settings/presentation/rows/settings_divider.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QVBoxLayout>

// The context is kept by reference and must outlive the card. onOpenStream may be empty, as load()
// tests it before the call.
DemoDataSettingsCard::DemoDataSettingsCard(const SettingsViewContext &context, SettingsCorePort &core,
                                           std::function<void()> onOpenStream, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _core(&core), _onOpenStream(std::move(onOpenStream))
{
    connect(&core, &SettingsCorePort::demoDataChanged, this, &DemoDataSettingsCard::rebuild);
    rebuild();
}

// Serves both the first load and a reload, so a reload asks for confirmation too. The call returns
// without effect while a load is running or when the port is gone.
QCoro::Task<void> DemoDataSettingsCard::load()
{
    if (_busy || !_core)
        co_return;
    // The card can be deleted during either wait. This guard lives in the coroutine's own frame,
    // so it can still be read afterwards.
    const QPointer<DemoDataSettingsCard> self(this);
    const SettingsViewContext &context = _context;
    const bool confirmed = co_await LumoraConfirmationDialog::show(
        this, context.theme, context.text(QStringLiteral("ui.loadDemoData_e41a5e")),
        QStringLiteral("assets/svg/sparkle.svg"),
        context.text(QStringLiteral("ui.thisWillReplaceTheCurrentStreamWorkspace_d0f820")),
        context.text(QStringLiteral("ui.loadDemoWorkspaceData_90ba59")));
    // The order of the tests matters: _core is a member and may be read only once self has shown
    // that the card is alive.
    if (!confirmed || !self || !_core)
        co_return;
    // Set only after the user has agreed, so a cancelled dialog leaves the card as it was. The
    // rebuild then disables the buttons and shows the loading label.
    _busy = true;
    rebuild();
    QPointer<SettingsCorePort> core = _core;
    try {
        co_await core->loadDemoData();
        if (!self)
            co_return;
        // Reached only when the load succeeded; a load that throws goes straight to the handler
        // and the stream page stays closed.
        if (_onOpenStream)
            _onOpenStream();
    } catch (...) {
        if (self && context.toasts)
            context.toasts->error(context.text(QStringLiteral("ui.couldNotLoadDemoDataError_118e0d"),
                                               {{QStringLiteral("error"), exceptionText(std::current_exception())}}));
    }
    // Tested again because the callback may have led to the card's removal, and because the error
    // path arrives here without a check of its own.
    if (!self)
        co_return;
    _busy = false;
    rebuild();
}

QWidget *DemoDataSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    // A port that is gone counts as not loaded, so the card can still be drawn.
    const bool loaded = _core && _core->isDemoDataLoaded();
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    QWidget *trailing = nullptr;
    if (loaded) {
        trailing = new LumoraChip(context.theme, text("ui.active_a733b8"), LumoraChipTone::success);
    } else {
        trailing = new LumoraSvgIcon(QStringLiteral("assets/svg/sparkle.svg"), 20, context.theme.theme().palette().textMuted);
    }

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chips = new QWidget;
    auto *chipWrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, chips);
    chipWrap->setContentsMargins(0, 0, 0, 0);
    // These chips are a fixed list and do not reflect what is actually loaded.
    for (const char *key : {"ui.20ChatMessages_3078f4", "ui.events_c5497b", "ui.liveViewers_03bc14",
                            "ui.topLikers_7787ff", "ui.topDonators_80eff7", "ui.musicQueue_e3183b"})
        chipWrap->addWidget(new LumoraChip(context.theme, text(key), LumoraChipTone::neutral));
    column->addWidget(chips);
    column->addSpacing(16);
    column->addWidget(new SettingsDivider(context.theme));
    column->addSpacing(16);
    auto *note = new LumoraText(
        context.theme, text("ui.loadingDemoDataTurnsOffTTSAnd_dd01fb"),
        [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
    note->setWrap(true);
    column->addWidget(note);
    column->addSpacing(16);

    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    // _busy is tested before loaded. If the port announces the data before load() has resumed,
    // both are true and the label still says loading.
    _load = new LumoraButton(context.theme,
                             _busy    ? text("ui.loading_33ce41")
                             : loaded ? text("ui.reloadDemoData_7d31dc")
                                      : text("ui.loadDemoData_e41a5e"),
                             LumoraButtonVariant::primary, LumoraButtonSize::medium);
    _load->setLeadingIcon(QStringLiteral("assets/svg/sparkle.svg"));
    _load->setEnabled(!_busy);
    connect(_load, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = load(); });
    wrap->addWidget(_load);
    // Stays null unless demo data is loaded, so callers of liveButton() must allow for null.
    _live = nullptr;
    if (loaded) {
        _live = new LumoraButton(context.theme, text("ui.returnToLiveData_00f3c0"), LumoraButtonVariant::secondary,
                                 LumoraButtonSize::medium);
        _live->setLeadingIcon(QStringLiteral("assets/svg/history.svg"));
        _live->setEnabled(!_busy);
        QPointer<SettingsCorePort> core = _core;
        // No rebuild is started here; the card follows through the port's demoDataChanged signal.
        connect(_live, &LumoraButton::clicked, _live, [core] {
            if (core)
                core->clearDemoData();
        });
        wrap->addWidget(_live);
    }
    column->addWidget(buttons);

    return new SettingsPanel(context.theme,
                             {.title = text("ui.demoWorkspaceData_858f5e"),
                              .description = loaded ? text("ui.theStreamWorkspaceIsCurrentlyShowingDemo_7490bb")
                                                    : text("ui.fillTheStreamWorkspaceWithRealisticSample_fc327f"),
                              .trailing = trailing,
                              .body = body,
                              .emphasized = true});
}

#include "moc_demo_data_settings_card.cpp"
