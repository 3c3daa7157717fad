/*
 * Builds the settings section for the compact overlay and keeps it in step with the overlay port.
 * Data goes round in one direction: build() takes a snapshot of the port's preferences and makes
 * the widgets from it, the widgets call the port's asynchronous setters, and the port's changed
 * signal brings new values back through overlayChanged(). That slot normally replaces the whole
 * content, but during a slider drag it only updates the sliders. The widget callbacks hold the
 * port through a QPointer and do nothing once it is gone.
 */
#include "features/settings/presentation/cards/compact_overlay_settings_card.h"

#include "features/settings/application/settings_overlay_port.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_panel_group.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_number_format.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/core_message_text.h"

#include <QVBoxLayout>

#include <algorithm>
#include <array>

// The context is kept by reference and must outlive the card. The first rebuild() is started here
// because build() is virtual: while the base constructor runs, a call would not reach this class's
// override.
CompactOverlaySettingsCard::CompactOverlaySettingsCard(const SettingsViewContext &context,
                                                       SettingsOverlayPort &overlay, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _overlay(&overlay)
{
    connect(&overlay, &SettingsOverlayPort::changed, this, &CompactOverlaySettingsCard::overlayChanged);
    rebuild();
}

// Chooses between a full rebuild and an update in place. Moving a slider calls a setter on the
// port, and if the port notifies in answer, a rebuild at that moment would replace the slider
// under the pointer. During a drag the chips, buttons, toggles and error notice therefore keep
// their earlier state.
void CompactOverlaySettingsCard::overlayChanged()
{
    // A slider being dragged keeps its widget: its value and value text
    // follow the stored value in place, the rest is built anew at the next change after the drag.
    const bool dragging = std::any_of(_sliders.cbegin(), _sliders.cend(),
                                      [](SettingsSliderRow *row) { return row->slider()->isDragging(); });
    if (!dragging || !_overlay) {
        rebuild();
        return;
    }
    const SettingsOverlayPort::Preferences preferences = _overlay->preferences();
    // The entries must stand in the same order as _sliders in build(), since the two are matched
    // by index alone. The whole-number limits are widened to double so that one array fits all
    // rows: a maxMessages of 12 becomes the pair 12.0 and "12".
    const std::array<std::pair<double, QString>, 5> shown{{
        {preferences.maxMessages, QString::number(preferences.maxMessages)},
        {preferences.maxEvents, QString::number(preferences.maxEvents)},
        {preferences.fontScale, settingsPercentText(preferences.fontScale)},
        {preferences.contentOpacity, settingsPercentText(preferences.contentOpacity)},
        {preferences.backgroundOpacity, settingsPercentText(preferences.backgroundOpacity)},
    }};
    // The loop stops at the shorter of the two lists, so neither is read past its end. Value and
    // text are set separately because the text belongs to the row and is not derived from the
    // slider here.
    for (qsizetype i = 0; i < _sliders.size() && i < static_cast<qsizetype>(shown.size()); ++i) {
        _sliders[i]->slider()->setValue(shown[static_cast<std::size_t>(i)].first);
        _sliders[i]->valueText()->setText(shown[static_cast<std::size_t>(i)].second);
    }
}

// A static coroutine that takes its arguments by value, so it can go on after a rebuild has
// removed the clicked button or the card itself is gone. wasLocked is the state the button was
// built with and the target is its opposite: a hidden, locked overlay is first shown, then
// unlocked.
QCoro::Task<void> CompactOverlaySettingsCard::toggleLock(QPointer<SettingsOverlayPort> overlay, bool wasLocked)
{
    if (!overlay)
        co_return;
    // The lock is changed only after show() has finished, and not at all if show() throws.
    if (!overlay->isVisible())
        co_await overlay->show();
    // The port may have been destroyed while show() was awaited, so the pointer is tested again.
    if (overlay)
        co_await overlay->setLocked(!wasLocked);
}

// Makes new widgets and refills the member pointers and lists, so a pointer taken from an accessor
// must not be kept across a rebuild. The three bodies are filled first and wrapped into panels at
// the end.
QWidget *CompactOverlaySettingsCard::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsOverlayPort> overlay = _overlay;
    const SettingsOverlayPort::Preferences preferences = overlay->preferences();
    const bool visible = overlay->isVisible();
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    // Status.
    _chips = {
        new LumoraChip(context.theme, visible ? text("ui.visible_1fe593") : text("ui.hidden_d4c279"),
                       visible ? LumoraChipTone::success : LumoraChipTone::neutral),
        new LumoraChip(context.theme,
                       preferences.locked ? text("ui.lockedClickThrough_501ad1") : text("ui.editMode_26926b"),
                       preferences.locked ? LumoraChipTone::neutral : LumoraChipTone::accent),
    };
    // The link state is shown only when there is a window, so chips() holds two entries without
    // one and three with it, the link being last.
    if (overlay->hasWindow())
        _chips << new LumoraChip(context.theme,
                                 overlay->isConnected() ? text("ui.connected_c2f9b7") : text("ui.starting_e5f580"),
                                 overlay->isConnected() ? LumoraChipTone::success : LumoraChipTone::warning);
    auto *chipLine = new QWidget;
    auto *chipWrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, chipLine);
    chipWrap->setContentsMargins(0, 0, 0, 0);
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (LumoraChip *chip : std::as_const(_chips))
        chipWrap->addWidget(chip);

    _visibility = new LumoraButton(context.theme, visible ? text("ui.hideOverlay_804f27") : text("ui.showOverlay_667721"),
                                   LumoraButtonVariant::primary, LumoraButtonSize::medium);
    _visibility->setLeadingIcon(visible ? QStringLiteral("assets/svg/eye-off.svg") : QStringLiteral("assets/svg/eye.svg"));
    // The button is also the connection's context object, so the connection ends together with the
    // button. The Task object is dropped at once, which does not stop the work: a suspended QCoro
    // coroutine runs on without it.
    connect(_visibility, &LumoraButton::clicked, _visibility, [overlay] {
        if (overlay)
            QCoro::Task<void> detached = overlay->toggleVisible();
    });
    _lock = new LumoraButton(context.theme,
                             preferences.locked ? text("ui.enterEditMode_0b9ea6") : text("ui.lockOverlay_c9fe34"),
                             LumoraButtonVariant::secondary, LumoraButtonSize::medium);
    _lock->setLeadingIcon(preferences.locked ? QStringLiteral("assets/svg/edit.svg")
                                             : QStringLiteral("assets/svg/lock.svg"));
    // The lock state is copied at build time, so a click does what the label and icon on the
    // button say.
    connect(_lock, &LumoraButton::clicked, _lock, [overlay, locked = preferences.locked] {
        QCoro::Task<void> detached = toggleLock(overlay, locked);
    });
    _reset = new LumoraButton(context.theme, text("ui.resetPosition_9f6a8a"), LumoraButtonVariant::ghost,
                              LumoraButtonSize::medium);
    _reset->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    connect(_reset, &LumoraButton::clicked, _reset, [overlay] {
        if (overlay)
            QCoro::Task<void> detached = overlay->resetWindowPlacement();
    });
    auto *buttonLine = new QWidget;
    auto *buttonWrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttonLine);
    buttonWrap->setContentsMargins(0, 0, 0, 0);
    buttonWrap->addWidget(_visibility);
    buttonWrap->addWidget(_lock);
    buttonWrap->addWidget(_reset);
    auto *statusBody = new QWidget;
    auto *statusColumn = new QVBoxLayout(statusBody);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(16);
    statusColumn->addWidget(chipLine);
    statusColumn->addWidget(buttonLine);

    // Content.
    auto set = [overlay](QCoro::Task<void> (SettingsOverlayPort::*setter)(bool)) {
        // The setter is a member function pointer, so one helper serves all three toggles:
        // set(&SettingsOverlayPort::setShowChat) gives a callable that runs setShowChat(value) on
        // the port. Both captures are copies because the callable outlives build().
        return [overlay, setter](bool value) {
            if (overlay)
                QCoro::Task<void> detached = ((*overlay).*setter)(value);
        };
    };
    _contentRows = {
        new SettingsToggleRow(context.theme, text("ui.chat_2ced57"), text("ui.showRecentStreamerVisibleChatMessages_0ad75c"),
                              preferences.showChat, set(&SettingsOverlayPort::setShowChat)),
        new SettingsToggleRow(context.theme, text("ui.onlineCounters_7cd6b2"),
                              text("ui.showViewerCountersForActivePlatforms_77d785"), preferences.showCounters,
                              set(&SettingsOverlayPort::setShowCounters)),
        new SettingsToggleRow(context.theme, text("ui.compactEvents_f020af"),
                              text("ui.showRecentFollowsGiftsSubsAndOther_6903cc"), preferences.showEvents,
                              set(&SettingsOverlayPort::setShowEvents)),
    };
    auto *contentBody = new QWidget;
    auto *contentColumn = new QVBoxLayout(contentBody);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    for (SettingsToggleRow *row : std::as_const(_contentRows))
        contentColumn->addWidget(row);

    // Layout and appearance.
    auto whole = [overlay](QCoro::Task<void> (SettingsOverlayPort::*setter)(int)) {
        // The slider reports a qreal but these setters take an int. Rounding comes first because a
        // plain conversion would cut 7.9 down to 7.
        return [overlay, setter](qreal value) {
            if (overlay)
                QCoro::Task<void> detached = ((*overlay).*setter)(settingsRoundHalfAwayFromZero(value));
        };
    };
    auto fraction = [overlay](QCoro::Task<void> (SettingsOverlayPort::*setter)(double)) {
        // Scales and opacities are fractions and are passed on unrounded, so 1.25 arrives as 1.25.
        return [overlay, setter](qreal value) {
            if (overlay)
                QCoro::Task<void> detached = ((*overlay).*setter)(value);
        };
    };
    // overlayChanged() relies on this order, so a slider that is added, moved or removed needs the
    // same change in its array. Content opacity ends at 0.25, which keeps the content from
    // vanishing through this slider, while the background may go down to 0 and stops at 0.92,
    // short of opaque.
    _sliders = {
        new SettingsSliderRow(context.theme, text("ui.chatRows_1fe50b"), QString::number(preferences.maxMessages),
                              preferences.maxMessages, 4, 30, whole(&SettingsOverlayPort::setMaxMessages)),
        new SettingsSliderRow(context.theme, text("ui.eventRows_9741ca"), QString::number(preferences.maxEvents),
                              preferences.maxEvents, 1, 12, whole(&SettingsOverlayPort::setMaxEvents)),
        new SettingsSliderRow(context.theme, text("ui.fontSize_83ca9e"), settingsPercentText(preferences.fontScale),
                              preferences.fontScale, 0.75, 1.5, fraction(&SettingsOverlayPort::setFontScale)),
        new SettingsSliderRow(context.theme, text("ui.contentOpacity_1f3318"),
                              settingsPercentText(preferences.contentOpacity), preferences.contentOpacity, 0.25, 1.0,
                              fraction(&SettingsOverlayPort::setContentOpacity)),
        new SettingsSliderRow(context.theme, text("ui.windowBackgroundOpacity_07e829"),
                              settingsPercentText(preferences.backgroundOpacity), preferences.backgroundOpacity, 0, 0.92,
                              fraction(&SettingsOverlayPort::setBackgroundOpacity)),
    };
    auto *layoutBody = new QWidget;
    auto *layoutColumn = new QVBoxLayout(layoutBody);
    layoutColumn->setContentsMargins(0, 0, 0, 0);
    layoutColumn->setSpacing(16);
    for (SettingsSliderRow *slider : std::as_const(_sliders))
        layoutColumn->addWidget(slider);
    // Cleared first so that errorNotice() returns null when the port reports no error, instead of
    // a notice from an earlier build.
    _error = nullptr;
    if (const std::optional<QString> error = overlay->lastError()) {
        _error = new SettingsNotice(context.theme, {.text = coreMessageText(context.translator, *error),
                                                    .icon = QStringLiteral("assets/svg/error.svg"),
                                                    .tone = LumoraChipTone::danger});
        // The notice goes below the sliders in the last panel, although the port's last error need
        // not come from a slider.
        layoutColumn->addWidget(_error);
    }

    return new SettingsPanelGroup({
        new SettingsPanel(context.theme, {.title = text("ui.compactStreamOverlay_e4e482"),
                                          .description = text("ui.showHideAndEditTheDesktopOverlay_6d7cb2"),
                                          .body = statusBody,
                                          .emphasized = true}),
        new SettingsPanel(context.theme, {.title = text("ui.content_4f9be0"),
                                          .description = text("ui.chooseWhatIsVisibleInsideTheOverlay_1b2a39"),
                                          .body = contentBody}),
        new SettingsPanel(context.theme, {.title = text("ui.layoutAppearance_5c381d"),
                                          .description = text("ui.adjustDensityTypeSizeAndTransparency_5bb444"),
                                          .body = layoutBody}),
    });
}

#include "moc_compact_overlay_settings_card.cpp"
