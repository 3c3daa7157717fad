/*
 * Shows one platform's connection and offers the action that fits its state. The constructor
 * builds every control once with empty texts, and setConnection then fills the texts and switches
 * visibility, so nothing is rebuilt on a change. Call setConnection before the card is shown,
 * because the constructor hides neither button. Clicks go out through the callback; the card
 * changes no state itself and waits for the next setConnection.
 */
#include "features/debug/presentation/widgets/stream_platform_card.h"

#include "features/debug/presentation/stream_playground_view_context.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The context is stored by reference and must outlive the card. The callback may be empty, in
// which case clicks do nothing.
StreamPlatformCard::StreamPlatformCard(const StreamPlaygroundViewContext &context, std::function<void()> onToggle,
                                       QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    card->setPadding(QMarginsF(12, 12, 12, 12));
    outer->addWidget(card);
    auto *inside = new QWidget;
    auto *row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _dot = new LumoraStatusDot(theme.palette().borderStrong, inside);
    _dot->setFixedSize(8, 8);
    row->addWidget(_dot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    _label = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge; },
                            LumoraTextColor::primary, inside);
    title->addWidget(_label);
    _viewers = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium; },
                              LumoraTextColor::primary, inside);
    title->addWidget(_viewers);
    title->addStretch(1);
    texts->addLayout(title);
    _status = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                             LumoraTextColor::muted, inside);
    texts->addWidget(_status);
    row->addLayout(texts, 1);
    _spinner = new LumoraSpinner(theme, 24, 2, inside);
    row->addWidget(_spinner);
    _connectButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/link.svg"), context.text("ui.connect_b65463"),
                                          LumoraButtonVariant::ghost, LumoraButtonSize::small, inside);
    _disconnectButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/unlink.svg"),
                                             context.text("ui.disconnect_ed28e0"), LumoraButtonVariant::ghost,
                                             LumoraButtonSize::small, inside);
    // Both buttons run the same callback without saying which was pressed, so the receiver has to
    // decide between connecting and disconnecting from the connection's own state.
    for (LumoraIconButton *button : {_connectButton, _disconnectButton}) {
        connect(button, &LumoraIconButton::clicked, this, [onToggle] {
            // Calling an empty std::function throws std::bad_function_call, hence the test.
            if (onToggle)
                onToggle();
        });
        row->addWidget(button);
    }
    // Gives toggleButton() a valid result before the first setConnection.
    _toggle = _connectButton;
    card->setContent(inside);
}

// The switch has no default label, so a compiler that checks enum switches can point out a status
// added later without a text. A value that matches no case falls through to its untranslated name.
QString StreamPlatformCard::statusLabel(PlatformConnectionStatus status) const
{
    switch (status) {
    case PlatformConnectionStatus::unlinked:
        return _context.text("ui.notLinked_0196fd");
    case PlatformConnectionStatus::ready:
        return _context.text("ui.ready_20c7c5");
    case PlatformConnectionStatus::connecting:
        return _context.text("ui.connecting_c1f3b7");
    case PlatformConnectionStatus::connected:
        return _context.text("ui.connected_c2f9b7");
    case PlatformConnectionStatus::waitingForStream:
        return _context.text("ui.waitingForStream_67766f");
    case PlatformConnectionStatus::reconnecting:
        return _context.text("ui.reconnecting_9d80f9");
    case PlatformConnectionStatus::error:
        return _context.text("ui.error_7f2f6a");
    case PlatformConnectionStatus::disconnected:
        return _context.text("ui.disconnected_771e05");
    case PlatformConnectionStatus::retryAvailable:
        return _context.text("ui.retry_9f5cd8");
    }
    return toName(status);
}

void StreamPlatformCard::setConnection(const PlatformConnection &connection)
{
    const bool connected = connection.isConnected();
    // Covers the connecting status alone; while reconnecting, the card still shows a button,
    // chosen by isConnected().
    const bool dialling = connection.status() == PlatformConnectionStatus::connecting;
    const QColor accent = streamPlaygroundAccent(connection.platform());
    _dot->setColor(connected ? accent : _context.theme.palette().borderStrong);
    _label->setText(displayLabel(connection.platform()));
    // The count is hidden rather than cleared when not connected, and its text is still updated
    // below, so it is current when it reappears.
    _viewers->setVisible(connected);
    _viewers->setText(QString::number(connection.viewerCount()));
    _viewers->setColor([accent](const LumoraTheme &) { return accent; });
    // Status and live id share one line joined by a middle dot; without a live id the translated
    // placeholder takes its place, so the line keeps both halves.
    _status->setText(statusLabel(connection.status()) + QStringLiteral(" · ")
                     + connection.liveSessionId().value_or(_context.text("ui.noLiveId_7ae854")));
    _spinner->setVisible(dialling);
    // Exactly one of the three controls is left visible: the spinner while dialling, otherwise the
    // disconnect button when connected and the connect button when not. Dialling takes precedence
    // over the connected flag.
    _connectButton->setVisible(!dialling && !connected);
    _disconnectButton->setVisible(!dialling && connected);
    // Mirrors the visible button and is null while dialling, so users of toggleButton() must check
    // it before use.
    _toggle = dialling ? nullptr : (connected ? _disconnectButton : _connectButton);
}

QString StreamPlatformCard::statusLine() const { return _status->text(); }

#include "moc_stream_platform_card.cpp"
