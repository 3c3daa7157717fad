/*
 * Builds a text column (title, state chip, hint, error) and a row of two buttons once, and places
 * both on one surface. From then on refresh() rewrites labels, tones and visibility from the
 * controller's state; it runs at the end of construction and again on each changed signal. The
 * card does not alter the session itself: clicks go to the two callbacks, and their effect shows
 * here only once the controller signals a change.
 */
#include "features/music_links/presentation/vk_music_session_card.h"

#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_screen/presentation/music_service_connection_surface.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The controller is kept by reference and read on each refresh(), so it must outlive the card.
VkMusicSessionCard::VkMusicSessionCard(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                                       VkMusicBrowserSessionController &controller, std::function<void()> onConnect,
                                       std::function<void()> onDisconnect, QWidget *parent)
    : QWidget(parent), _translate(std::move(translate)), _controller(controller)
{
    auto *info = new QWidget;
    auto *column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *head = new QWidget(info);
    auto *titleRow = new QHBoxLayout(head);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    // Goes through the member because the translate parameter has already been moved from. The
    // title is translated once; refresh() does not touch it.
    titleRow->addWidget(new LumoraText(
        theme, _translate(QStringLiteral("ui.vkBrowserSession_d5ade0")),
        [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); }, LumoraTextColor::primary, head));
    _chip = new LumoraChip(theme, QString(), LumoraChipTone::neutral, head);
    titleRow->addWidget(_chip);
    // Takes the spare width, so the title and chip stay together at the leading edge.
    titleRow->addStretch(1);
    column->addWidget(head);
    _hint = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                           LumoraTextColor::muted, info);
    _hint->setWrap(true);
    column->addWidget(_hint);
    // The error is shown as plain text.
    _error = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            LumoraTextColor::danger, info);
    _error->setWrap(true);
    column->addWidget(_error);
    // A wrapped text may take the height of its lines (beside the actions the
    // info is narrower than the hint's one line).
    for (LumoraText *wrapped : {_hint, _error}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
        QSizePolicy policy = wrapped->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        wrapped->setSizePolicy(policy);
    }

    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // Starts without a label because its text depends on the state; refresh() fills it before the
    // constructor returns. The disconnect button's text is fixed, so it is set here.
    _connect = new LumoraButton(theme, QString(), LumoraButtonVariant::secondary, LumoraButtonSize::small, actions);
    _disconnect = new LumoraButton(theme, _translate(QStringLiteral("ui.disconnect_ed28e0")), LumoraButtonVariant::danger,
                                   LumoraButtonSize::small, actions);
    _disconnect->setLeadingIcon(QStringLiteral("assets/svg/unlink.svg"));
    row->addWidget(_connect);
    row->addWidget(_disconnect);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MusicServiceConnectionSurface(theme, QStringLiteral("assets/svg/music.svg"),
                                                        QColor(0x6B, 0xA9, 0xF8), info, actions, this));
    // Calling an empty std::function throws, so a missing callback makes the click do nothing.
    connect(_connect, &LumoraButton::clicked, this, [onConnect] {
        if (onConnect)
            onConnect();
    });
    connect(_disconnect, &LumoraButton::clicked, this, [onDisconnect] {
        if (onDisconnect)
            onDisconnect();
    });
    // Connected only after every widget exists, because refresh() uses them without null checks.
    connect(&_controller, &VkMusicBrowserSessionController::changed, this, &VkMusicSessionCard::refresh);
    // The signal reports later changes only; this call shows the state the session already has.
    refresh();
}

QString VkMusicSessionCard::hintText() const { return _hint->text(); }
QString VkMusicSessionCard::errorText() const { return _error->text(); }

void VkMusicSessionCard::refresh()
{
    // Read once, so the chip, hint and buttons all describe the same state.
    const VkMusicBrowserSessionState state = _controller.state();
    const bool connected = state == VkMusicBrowserSessionState::connected;
    const bool checking = state == VkMusicBrowserSessionState::checking;
    // Any state other than checking or connected reads as not connected. While checking, for
    // example, the chip has the checking label in a neutral tone, the hint is the one that invites
    // connecting, and the disconnect button is hidden.
    _chip->setLabel(_translate(checking    ? QStringLiteral("ui.checking_97876b")
                               : connected ? QStringLiteral("ui.connected_c2f9b7")
                                           : QStringLiteral("ui.notConnected_8b02f3")));
    _chip->setTone(connected ? LumoraChipTone::success : LumoraChipTone::neutral);
    _hint->setText(_translate(connected ? QStringLiteral("ui.vkLoginIsStoredOnlyInThe_15815c")
                                        : QStringLiteral("ui.connectOnceSoVKMusicLinksDo_c1b51c")));
    _error->setText(_controller.errorText().value_or(QString()));
    // Visibility follows the presence of an error, not its text. Without one the label is hidden
    // and takes no room in the column.
    _error->setVisible(_controller.errorText().has_value());
    _connect->setLabel(_translate(connected ? QStringLiteral("ui.openVK_7333ff") : QStringLiteral("ui.connectVK_8f1e9b")));
    _connect->setLeadingIcon(connected ? QStringLiteral("assets/svg/external-link.svg") : QStringLiteral("assets/svg/link.svg"));
    // Keeps a click from starting a sign-in while a check is still running.
    _connect->setEnabled(!checking);
    _disconnect->setVisible(connected);
    _disconnect->setEnabled(!checking);
}

#include "moc_vk_music_session_card.cpp"
