/*
 * Builds and paints one chat row: platform logo, avatar, content and an action bar laid over the
 * right end. The constructor reads the message's important flag and moderation state from the
 * facade; showMessage() refits the same row to another message, or refuses when the row cannot
 * take it. Hover, resize and a new message all end in syncActionBar(), which builds the bar when
 * needed and decides which buttons show. Moderation and importance changes go to the facade, and
 * their failures become toasts.
 */
#include "features/stream/presentation/stream_chat_message_item.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "features/stream/domain/stream_viewer_text.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_message_content.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The pill behind the row's action buttons.
class StreamMessageActionBar final : public QWidget {
public:
    StreamMessageActionBar(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
    {
        // ensureActionBar() casts the bar's layout to QHBoxLayout, so it has to stay one.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_theme.theme());
        // Inset by half the pen width, so the outline stays inside the widget: a bar 100 wide is
        // drawn from 0.5 to 99.5 and its 1 px line covers 0 to 100.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette.divider, 1));
        painter.setBrush(palette.raisedSurface);
        painter.drawRoundedRect(pill, 32, 32);
    }

private:
    LumoraThemeScope &_theme;
};

// The gap around the row's painted box. The layout, the action bar's place and paintEvent() share
// it, so content, buttons and fill stay aligned.
QMargins streamMessageOuterMargins(const LumoraThemeScope &theme)
{
    const int side = theme.workspaceTheme().separatedPanels ? 8 : 0;
    return QMargins(side, 2, side, 2);
}

} // namespace

StreamChatMessageItem::StreamChatMessageItem(const StreamViewContext &context, const UnifiedEvent &event,
                                             const PlatformUser &viewer, bool inImportantPanel, QWidget *parent)
    : QWidget(parent), _context(context), _event(event), _viewer(viewer), _inImportantPanel(inImportantPanel)
{
    StreamWorkspaceFacade &facade = context.facade;
    LumoraThemeScope &theme = context.theme;
    _important = facade.isMessageImportant(event);
    _disposition = facade.messageModerationFor(event);
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    _shared = chat && chat->sharedSource().has_value();

    const QMargins outer = streamMessageOuterMargins(theme);
    auto *row = new QHBoxLayout(this);
    // The inner padding of 16 and 12 comes on top of the outer gap: with separated panels the
    // row's content starts at 8 + 16 = 24 from the left and 2 + 12 = 14 from the top.
    row->setContentsMargins(outer.left() + 16, outer.top() + 12, outer.right() + 16, outer.bottom() + 12);
    row->setSpacing(0);
    // The logo sits centred beside the avatar: as tall as the avatar, it
    // paints itself in the middle (no slot widget around it).
    _logo = newStreamPlatformSvgIcon(event.platform(), 20, this);
    _logo->setFixedSize(20, 40);
    row->addWidget(_logo, 0, Qt::AlignTop);
    row->addSpacing(8);

    QPointer<StreamChatMessageItem> self(this);
    _avatar = new StreamUserAvatar(
        context, avatarUser(event, viewer), viewer.displayName(), 40,
        [self] {
            if (self)
                self->openUserSettings();
        },
        this);
    row->addWidget(_avatar, 0, Qt::AlignTop);
    row->addSpacing(8);

    _content = new StreamMessageContent(context, contentInputs(event, viewer, _disposition), this);
    row->addWidget(_content, 1);

    // Set only here, which is why showMessage() refuses a message whose shared state differs from
    // the one the row was built with.
    if (_shared) {
        auto *opacity = new QGraphicsOpacityEffect(this);
        opacity->setOpacity(0.8);
        setGraphicsEffect(opacity);
    }

    setMouseTracking(true);
    syncActionBar();
}

// Reuses the row for another message, or for the same one with new state. False means the row
// cannot show it and its own fields are unchanged; a differing shared state is found first, before
// the content is touched.
bool StreamChatMessageItem::showMessage(const UnifiedEvent &event, const PlatformUser &viewer)
{
    StreamWorkspaceFacade &facade = _context.facade;
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    const bool shared = chat && chat->sharedSource().has_value();
    const MessageModerationDisposition disposition = facade.messageModerationFor(event);
    if (shared != _shared || !_content->showMessage(_context, contentInputs(event, viewer, disposition)))
        return false;
    // Compared while _event still holds the last message; the assignment below would make both
    // sides equal.
    if (event.platform() != _event.platform()) {
        _logo->setAsset(streamPlatformLogoAsset(event.platform()));
        _logo->setColor(streamPlatformColor(event.platform()));
    }
    // Another message has not been pointed at: the pointer was over the
    // row when it left the view, not over this message.
    if (event.eventId() != _event.eventId())
        _hovered = false;
    _event = event;
    _viewer = viewer;
    _disposition = disposition;
    _important = facade.isMessageImportant(event);
    _avatar->showUser(_context, avatarUser(event, viewer), viewer.displayName());
    // Its buttons hold the last message's state: built again on need.
    dropActionBar();
    syncActionBar();
    return true;
}

// Only the picture is taken from the viewer; the rest stays that of the event's user. A missing or
// blank url leaves the event's own picture.
PlatformUser StreamChatMessageItem::avatarUser(const UnifiedEvent &event, const PlatformUser &viewer)
{
    // The avatar shows the resolved picture when there is one.
    if (viewer.avatarUrl() && !viewer.avatarUrl()->trimmed().isEmpty())
        return event.user().copyWith({.avatarUrl = viewer.avatarUrl()});
    return event.user();
}

// Works from its arguments, not from _event or _viewer: showMessage() calls this before those
// fields take the new message. The reveal and hide callbacks carry the event id by value and so
// stay tied to this message, while addToNotes goes through the row and uses the message it holds
// when called.
StreamMessageContent::Inputs StreamChatMessageItem::contentInputs(const UnifiedEvent &event,
                                                                 const PlatformUser &viewer,
                                                                 MessageModerationDisposition disposition)
{
    StreamWorkspaceFacade *facade = &_context.facade;
    const QString eventId = event.eventId();
    const bool hidden = disposition == MessageModerationDisposition::hidden;
    QPointer<StreamChatMessageItem> self(this);
    StreamMessageContent::Inputs inputs;
    inputs.event = event;
    inputs.viewer = viewer;
    inputs.speechEnabled = facade->isTtsEnabledFor(event.user());
    inputs.widgetMessagesEnabled = facade->isWidgetMessagesEnabledFor(event.user());
    inputs.musicRequestsEnabled = facade->isMusicRequestsEnabledFor(event.user());
    inputs.showBadges = facade->showPlatformBadgesInChat();
    inputs.disposition = disposition;
    inputs.spoilerRevealed = facade->isSpoilerRevealedForStreamer(event);
    inputs.onReveal = [facade, eventId] { facade->revealSpoilerForStreamer(eventId); };
    inputs.addToNotes = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->addToNotes();
    };
    inputs.hideShowLabel = _context.tr(hidden ? QStringLiteral("ui.show_d97d1e") : QStringLiteral("ui.hide_34d8b6"));
    inputs.hideOrRestore = [facade, eventId, hidden] {
        // The choice is fixed together with the label, so the two agree: a hidden message is
        // restored, any other, a spoiler included, is hidden.
        return hidden ? facade->restoreMessage(eventId) : facade->hideMessage(eventId);
    };
    return inputs;
}

void StreamChatMessageItem::openUserSettings()
{
    // Copies: the row may show another message while the dialog is open.
    const UnifiedEvent event = _event;
    StreamUserSettingsDialog::open(this, _context, event.user(), event);
}

// Deletion is deferred and takes the child buttons along, so all the pointers are cleared now. A
// null _actionBar is what makes ensureActionBar() build again.
void StreamChatMessageItem::dropActionBar()
{
    if (!_actionBar)
        return;
    _actionBar->hide();
    _actionBar->deleteLater();
    _actionBar = nullptr;
    _pin = nullptr;
    _spoiler = nullptr;
    _hide = nullptr;
    _importantButton = nullptr;
}

// Captions, active marks and click effects are all taken from the message as it is now; they hold
// until dropActionBar(), which showMessage() calls for each message it accepts.
void StreamChatMessageItem::ensureActionBar()
{
    if (_actionBar)
        return;
    // Built on first need: most rows are never hovered.
    LumoraThemeScope &theme = _context.theme;
    const StreamViewContext &context = _context;
    StreamWorkspaceFacade *facadePtr = &_context.facade;
    const QString eventId = _event.eventId();
    const auto *chat = payloadAs<ChatMessagePayload>(_event.payload());
    const QString plainText = chat ? chat->plainText() : QString();
    const bool hidden = _disposition == MessageModerationDisposition::hidden;
    const bool spoiler = _disposition == MessageModerationDisposition::spoiler;
    const bool inImportantPanel = _inImportantPanel;
    auto *bar = new StreamMessageActionBar(theme, this);
    _actionBar = bar;
    auto *barRow = static_cast<QHBoxLayout *>(bar->layout());
    _pin = new LumoraWorkspaceIconButton(theme, QStringLiteral("assets/svg/pin.svg"),
                                         context.tr(QStringLiteral("ui.pinThisMessageAboveChat_39ab8a")), bar);
    _pin->setEnabled(chat != nullptr);
    connect(_pin, &LumoraWorkspaceIconButton::pressed, this,
            [this, plainText] { StreamPinMessageDialog::open(this, _context, plainText); });
    barRow->addWidget(_pin);
    // In the important panel _spoiler and _hide stay null, so the loops over the buttons test each
    // pointer.
    if (!inImportantPanel) {
        _spoiler = new LumoraWorkspaceIconButton(
            theme, QStringLiteral("assets/svg/eye-off.svg"),
            context.tr(spoiler ? QStringLiteral("ui.removeSpoiler_87604e") : QStringLiteral("ui.markAsSpoiler_e75a84")),
            bar);
        _spoiler->setActive(spoiler);
        connect(_spoiler, &LumoraWorkspaceIconButton::pressed, this, [this, spoiler] { runModeration(spoiler, true); });
        barRow->addWidget(_spoiler);
        _hide = new LumoraWorkspaceIconButton(
            theme, QStringLiteral("assets/svg/blocked.svg"),
            context.tr(hidden ? QStringLiteral("ui.restoreMessage_efce46") : QStringLiteral("ui.hideMessage_0d641a")),
            bar);
        _hide->setActive(hidden);
        connect(_hide, &LumoraWorkspaceIconButton::pressed, this, [this, hidden] { runModeration(hidden, false); });
        barRow->addWidget(_hide);
    }
    const bool removes = inImportantPanel || _important;
    _importantButton = new LumoraWorkspaceIconButton(
        theme, inImportantPanel ? QStringLiteral("assets/svg/close.svg") : QStringLiteral("assets/svg/star.svg"),
        context.tr(removes ? QStringLiteral("ui.removeFromImportant_4d7e7c") : QStringLiteral("ui.addToImportant_8ec65d")),
        bar);
    _importantButton->setActive(_important && !inImportantPanel);
    // In the important panel a press removes the message. In the timeline it flips the flag: an
    // important message passes false, another passes true.
    const bool nextValue = inImportantPanel ? false : !_important;
    connect(_importantButton, &LumoraWorkspaceIconButton::pressed, this, [this, facadePtr, eventId, nextValue] {
        LumoraToastController *toasts = &_context.toasts;
        startStreamAction(
            this, [facadePtr, eventId, nextValue] { return facadePtr->setMessageImportant(eventId, nextValue); },
            [toasts](const QString &failure) { toasts->error(failure); });
    });
    barRow->addWidget(_importantButton);
}

// A true restore wins whatever spoiler says. With restore false, spoiler picks the mark: pressing
// the spoiler button on a hidden message passes (false, true) and marks it as a spoiler.
void StreamChatMessageItem::runModeration(bool restore, bool spoiler)
{
    StreamWorkspaceFacade *facade = &_context.facade;
    LumoraToastController *toasts = &_context.toasts;
    const QString eventId = _event.eventId();
    startStreamAction(
        this,
        [facade, eventId, restore, spoiler] {
            if (restore)
                return facade->restoreMessage(eventId);
            return spoiler ? facade->markMessageAsSpoiler(eventId) : facade->hideMessage(eventId);
        },
        [toasts](const QString &failure) { toasts->error(failure); });
}

QCoro::Task<void> StreamChatMessageItem::addToNotes()
{
    const auto *chat = payloadAs<ChatMessagePayload>(_event.payload());
    if (!chat || !_context.chooseNote)
        co_return;
    // Everything the note needs is copied before the wait: by the time a note is chosen the row
    // may hold another message or be deleted.
    QPointer<StreamChatMessageItem> self(this);
    const StreamViewContext &context = _context;
    const QString displayName = _viewer.displayName();
    const QString platformName = _event.user().displayName();
    const QDateTime localTime = QDateTime::fromMSecsSinceEpoch(_event.occurredAt().millis()).toLocalTime();
    const QString plainText = chat->plainText();
    auto choose = context.chooseNote;
    const std::optional<QString> noteId = co_await choose(this);
    if (!noteId || !self)
        co_return;
    const QString text = streamNoteEntryText(displayName, platformName, localTime, plainText);
    // From here only locals and the context are used, so the row may go away during the save. An
    // exception from the save skips the success toast and reaches the awaiting caller.
    co_await context.facade.appendToNote(*noteId, text);
    context.toasts.success(context.tr(QStringLiteral("ui.messageAddedToNotes_e9a779")));
}

QList<LumoraWorkspaceIconButton *> StreamChatMessageItem::visibleActions() const
{
    QList<LumoraWorkspaceIconButton *> shown;
    if (!_actionBar || _actionBar->isHidden())
        return shown;
    // isHidden() asks whether the button itself was hidden, so the answer does not depend on the
    // window being on screen. The list follows the order of the bar.
    for (LumoraWorkspaceIconButton *button : {_pin, _spoiler, _hide, _importantButton})
        if (button && !button->isHidden())
            shown.append(button);
    return shown;
}

void StreamChatMessageItem::syncActionBar()
{
    // Two reasons to show the bar: a hovered row gets all its buttons, and an important message in
    // the timeline keeps its star without hover. In the important panel only hover counts.
    const bool importantInTimeline = _important && !_inImportantPanel;
    const bool show = _hovered || importantInTimeline;
    if (show)
        ensureActionBar();
    if (!_actionBar)
        return;
    if (!show) {
        _actionBar->hide();
        update();
        return;
    }
    // Placed before anything of it shows: Qt hovers what it shows under a
    // pointer at rest, so a bar shown where it was made (over the avatar),
    // or a button shown where the bar had no room for it, would keep that
    // button hovered and its tooltip open after the bar took its place.
    const auto buttonsChange = [this] {
        // True when a button's state is the opposite of the one wanted: hidden while hovered, or
        // shown while not. The important button is left out, as it stays shown whenever the bar
        // is.
        for (LumoraWorkspaceIconButton *button : {_pin, _spoiler, _hide})
            if (button && button->isHidden() == _hovered)
                return true;
        return false;
    };
    if (buttonsChange())
        _actionBar->hide();
    // Without hover an important message offers only its important button.
    for (LumoraWorkspaceIconButton *button : {_pin, _spoiler, _hide})
        if (button)
            button->setVisible(_hovered);
    // Sized first, since the right edge is fixed and the position depends on the width: in a row
    // 600 wide with separated panels, a bar 120 wide goes to x = 600 - 8 - 16 - 120 = 456 and y =
    // 2 + 12 = 14.
    _actionBar->adjustSize();
    const QMargins outer = streamMessageOuterMargins(_context.theme);
    _actionBar->move(width() - outer.right() - 16 - _actionBar->width(), outer.top() + 12);
    _actionBar->raise();
    _actionBar->show();
    update();
}

void StreamChatMessageItem::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    syncActionBar();
}

void StreamChatMessageItem::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void StreamChatMessageItem::leaveEvent(QEvent *)
{
    setHovered(false);
}

void StreamChatMessageItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is outside the row's layout, so it has to be moved to the new right edge by hand.
    syncActionBar();
}

// The important tint comes before hover, so pointing at an important message in the timeline does
// not change its fill. A transparent result tells paintEvent() that there is nothing to fill.
QColor StreamChatMessageItem::fillColor() const
{
    LumoraThemeScope &theme = _context.theme;
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(theme.theme());
    if (!_inImportantPanel && _important)
        return streamBlend(theme.accent(), 0.08, palette.panelSurface);
    const qreal hoverOpacity = theme.workspaceTheme().chatRowHoverOpacity;
    if (_hovered && hoverOpacity > 0)
        return streamWithAlpha(palette.pressedSurface, hoverOpacity);
    return Qt::transparent;
}

void StreamChatMessageItem::paintEvent(QPaintEvent *)
{
    const QColor fill = fillColor();
    const bool border = !_inImportantPanel && _important;
    if (fill.alpha() == 0 && !border)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(streamMessageOuterMargins(_context.theme)));
    const qreal radius = std::max<qreal>(0, _context.theme.workspaceTheme().chatRowRadius);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill);
    if (border) {
        // Clipping to the rounded shape keeps the 2 px accent stripe from sticking out at the
        // corners.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()),
                         streamWithAlpha(_context.theme.accent(), 0.72));
    }
}

#include "moc_stream_chat_message_item.cpp"
