/*
 * Shows the global shortcuts as rows and passes the user's actions to the settings core.
 * Recording, reconnecting and resetting start detached tasks on the core and don't edit the
 * widgets here; the result comes back through hotkeysChanged, on which the card builds its content
 * anew from the core's current state. Row pointers are therefore good only until the next rebuild,
 * and whatever must survive one is kept by action id. Each row also switches between two layouts
 * as its width changes.
 */
#include "features/settings/presentation/cards/hotkeys_settings_card.h"

#include "features/settings/presentation/cards/hotkey_recorder_button.h"
#include "features/settings/presentation/rows/settings_divider.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <optional>

// Builds the row from a snapshot of the entry. Later changes to the shortcut, its registration or
// its error show up only in the row that replaces this one.
HotkeySettingsRow::HotkeySettingsRow(const SettingsViewContext &context, SettingsCorePort &core,
                                     const SettingsCorePort::HotkeyEntry &entry, std::shared_ptr<bool> submitting,
                                     QWidget *parent)
    : QWidget(parent), _actionId(entry.id), _text(new QWidget)
{
    auto *column = new QVBoxLayout(_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *head = new QWidget;
    // A wrapping layout, so that the chip can move below a long name in a narrow row.
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft | Qt::AlignVCenter, 8, 4, head);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(new LumoraText(
        context.theme, entry.label, [](const LumoraTextTheme &styles) { return styles.titleSmall; },
        LumoraTextColor::primary));
    _chip = new LumoraChip(context.theme,
                           context.text(entry.registered ? QStringLiteral("ui.global_5f1184")
                                                         : QStringLiteral("ui.unavailable_2c9c1f")),
                           entry.registered ? LumoraChipTone::success : LumoraChipTone::warning);
    wrap->addWidget(_chip);
    column->addWidget(head);
    auto *description = new LumoraText(
        context.theme, entry.description,
        [](const LumoraTextTheme &styles) { return styles.bodySmall.withHeight(1.4); }, LumoraTextColor::muted);
    description->setWrap(true);
    column->addWidget(description);
    if (entry.error) {
        auto *error = new LumoraText(
            context.theme, *entry.error, [](const LumoraTextTheme &styles) { return styles.labelSmall; },
            [](const LumoraTheme &theme) { return theme.palette().warning; });
        error->setWrap(true);
        column->addWidget(error);
    }

    // The callbacks hold a guarded pointer and their own copy of the id, because the entry is only
    // a reference for the time of construction and the core may go away before a callback runs.
    QPointer<SettingsCorePort> port(&core);
    const QString id = entry.id;
    // The core, not the row, knows which action is being recorded; this is how a rebuild brings
    // the recorder up in the right mode.
    const bool recording = core.recordingGlobalHotkeyActionId() == entry.id;
    _recorder = new HotkeyRecorderButton(
        context, entry.shortcut, recording,
        [port, id] {
            if (port)
                QCoro::Task<void> detached = port->beginGlobalHotkeyRecording(id);
        },
        [port] {
            if (port)
                QCoro::Task<void> detached = port->cancelGlobalHotkeyRecording();
        },
        [port, id](SettingsCorePort::HotkeyKeys keys) -> QCoro::Task<void> {
            // This lambda is a coroutine, and its captures live in the lambda object, not in the
            // coroutine frame. The recorder's submit holds a copy of the callback across the
            // await, which keeps port and id valid even if the row is deleted meanwhile. Calling
            // it from a temporary copy would break that.
            if (port)
                co_await port->setGlobalHotkey(id, std::move(keys));
        },
        std::move(submitting));
    _recorder->nameAfter(entry.label);
    // Starts side by side; the first resizeEvent corrects this if the row is narrower than the
    // limit.
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    arrange(false);
}

// Empties the layout and fills it again for the wanted direction. On the first call there is
// nothing to remove, and adding the two widgets makes them children of the row.
void HotkeySettingsRow::arrange(bool stacked)
{
    _stacked = stacked;
    // takeAt hands the layout item over to the caller, so it has to be deleted here. That doesn't
    // delete the widget it refers to, so the text and the recorder can be added again with their
    // state intact.
    while (_layout->count() > 0)
        delete _layout->takeAt(0);
    if (stacked) {
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->setSpacing(12);
        _layout->addWidget(_text);
        _layout->addWidget(_recorder, 0, Qt::AlignLeft);
    } else {
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->setSpacing(16);
        _layout->addWidget(_text, 1);
        _layout->addWidget(_recorder, 0, Qt::AlignVCenter);
    }
    updateGeometry();
}

void HotkeySettingsRow::resizeEvent(QResizeEvent *event)
{
    // At 599 px the recorder goes below the text, at 600 px it stays beside it. Rearranging only
    // when the answer changes avoids a new layout pass on every pixel of a resize.
    const bool stacked = event->size().width() < stackingWidthPx;
    if (stacked != _stacked)
        arrange(stacked);
    QWidget::resizeEvent(event);
}

HotkeysSettingsCard::HotkeysSettingsCard(const SettingsViewContext &context, SettingsCorePort &core, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _core(&core)
{
    // The signal may come at any time after this, from this card's own actions or from elsewhere,
    // and each one replaces the whole content.
    connect(&core, &SettingsCorePort::hotkeysChanged, this, &HotkeysSettingsCard::rebuildKeepingTheFocus);
    rebuild();
}

void HotkeysSettingsCard::rebuildKeepingTheFocus()
{
    // A recorder started or ended from the keyboard: the new row's recorder
    // takes the focus its old one had (a recording one takes it itself).
    std::optional<QString> focused;
    // The action id is remembered, not the row, because build() clears the list and creates new
    // rows.
    for (const HotkeySettingsRow *row : std::as_const(_rows))
        if (row->recorder()->hasFocus())
            focused = row->actionId();
    rebuild();
    if (!focused)
        return;
    // If the action no longer exists after the rebuild, no row matches and the focus is not
    // restored.
    for (HotkeySettingsRow *row : std::as_const(_rows))
        if (row->actionId() == *focused && !row->recorder()->isRecording())
            row->recorder()->setFocus(Qt::OtherFocusReason);
}

HotkeysSettingsCard::~HotkeysSettingsCard()
{
    // Leaving the page brings the shortcuts back (and the change that
    // tells of it finds no card to rebuild).
    if (_core)
        disconnect(_core, nullptr, this, nullptr);
    if (_core && _core->recordingGlobalHotkeyActionId())
        QCoro::Task<void> detached = _core->cancelGlobalHotkeyRecording();
}

// Creates the content from scratch and sets the pointers behind the accessors to the new widgets:
// rows, both buttons and the error notice.
QWidget *HotkeysSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    // The button handlers capture this guarded copy instead of the card, so they don't depend on
    // the card and do nothing once the core is gone.
    QPointer<SettingsCorePort> core = _core;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _rows.clear();
    for (const SettingsCorePort::HotkeyEntry &entry : core->globalHotkeys()) {
        // The list was cleared above, so it is empty only for the first entry: three entries get
        // two dividers, with none at the top or bottom.
        if (!_rows.isEmpty()) {
            column->addSpacing(12);
            column->addWidget(new SettingsDivider(context.theme));
            column->addSpacing(12);
        }
        auto *row = new HotkeySettingsRow(context, *core, entry, _submitting);
        _rows << row;
        column->addWidget(row);
    }
    column->addSpacing(16);
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    _reconnect = new LumoraButton(context.theme, context.text(QStringLiteral("ui.reconnectHotkeys_f49729")),
                                  LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _reconnect->setLeadingIcon(QStringLiteral("assets/svg/sync.svg"));
    // With the button as the context object the connection ends when the button is deleted, so
    // handlers don't pile up over rebuilds.
    connect(_reconnect, &LumoraButton::clicked, _reconnect, [core] {
        if (core)
            QCoro::Task<void> detached = core->refreshGlobalHotkeys();
    });
    _reset = new LumoraButton(context.theme, context.text(QStringLiteral("ui.resetToDefaults_ddefe4")),
                              LumoraButtonVariant::ghost, LumoraButtonSize::small);
    _reset->setLeadingIcon(QStringLiteral("assets/svg/reset.svg"));
    connect(_reset, &LumoraButton::clicked, _reset, [core] {
        if (core)
            QCoro::Task<void> detached = core->resetGlobalHotkeys();
    });
    wrap->addWidget(_reconnect);
    wrap->addWidget(_reset);
    column->addWidget(buttons);

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new SettingsPanel(
        context.theme, {.title = context.text(QStringLiteral("ui.globalHotkeys_dd2039")),
                        .description = context.text(QStringLiteral("ui.shortcutsThatKeepWorkingWhileLumoraIs_707439")),
                        .body = body,
                        .emphasized = true}));
    // Reset first, so that errorNotice() returns null when the core reports no error and not the
    // notice of the previous build.
    _error = nullptr;
    if (const std::optional<QString> error = core->globalHotkeyError()) {
        outer->addSpacing(12);
        _error = new SettingsNotice(context.theme, {.text = *error,
                                                    .icon = QStringLiteral("assets/svg/warning.svg"),
                                                    .tone = LumoraChipTone::warning});
        outer->addWidget(_error);
    }
    return content;
}

#include "moc_hotkeys_settings_card.cpp"
