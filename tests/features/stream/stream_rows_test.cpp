/*
 * Drives the rows of the stream timeline as the streamer would, by hovering, clicking, dragging
 * and opening menus, and checks what they show and what reaches the controller facade. A test
 * usually puts names, moderation or importance into the facade first and builds the row
 * afterwards, because the row takes its look from there. Work that ends in the event loop is
 * followed by settle() before the result is read. Some tests compare a reused or recoloured widget
 * with a fresh one pixel by pixel, so both need the same geometry and the same hover state.
 */
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/stream/presentation/stream_blacklist_selection_area.h"
#include "features/stream/presentation/stream_chat_inline_image.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_message_body.h"
#include "features/stream/presentation/stream_message_content.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_timeline_event_rows.h"
#include "features/stream/presentation/stream_timeline_item.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_badges.h"
#include "features/stream/presentation/stream_user_profile_tap_region.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_user_status_icons.h"
#include "ui/localization/viewer_name_text.h"
#include "stream_rows_fixture.h"
#include "stream_ui_fixture.h"
#include "support/await_task.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

TEST_F(StreamRowsTest, AnImportantMessageShowsOnlyItsImportantButtonUntilHovered)
{
    facade.important.insert(chat.eventId());
    StreamChatMessageItem *row = message(chat);
    // The pointer is taken off explicitly, as the row may have been placed right under it and
    // would then show the whole bar.
    hover(row, false);
    EXPECT_EQ(tooltips(row->visibleActions()), QStringList({tr(QStringLiteral("ui.removeFromImportant_4d7e7c"))}));
    EXPECT_TRUE(row->importantButton()->isActive());
    hover(row);
    // The lists are compared in order, so this fixes the sequence of the buttons as well: pin,
    // spoiler, hide, and important last, where it already stood before the hover.
    EXPECT_EQ(tooltips(row->visibleActions()),
              QStringList({tr(QStringLiteral("ui.pinThisMessageAboveChat_39ab8a")),
                           tr(QStringLiteral("ui.markAsSpoiler_e75a84")), tr(QStringLiteral("ui.hideMessage_0d641a")),
                           tr(QStringLiteral("ui.removeFromImportant_4d7e7c"))}));
}

TEST_F(StreamRowsTest, InTheImportantPanelTheBarShowsOnHoverWithPinAndARemovingImportantButton)
{
    facade.liveEvents = {chat};
    facade.important.insert(chat.eventId());
    StreamChatMessageItem *row = message(chat, true);
    hover(row, false);
    // Here the bar is empty without the pointer, whereas the same important message in the chat
    // keeps its one button.
    EXPECT_TRUE(row->visibleActions().isEmpty());
    hover(row);
    EXPECT_EQ(tooltips(row->visibleActions()), QStringList({tr(QStringLiteral("ui.pinThisMessageAboveChat_39ab8a")),
                                                            tr(QStringLiteral("ui.removeFromImportant_4d7e7c"))}));
    // The message is important, yet the button is not drawn as active in this panel: it only
    // offers removal, and the click below takes the event out of the facade's set.
    EXPECT_FALSE(row->importantButton()->isActive());
    click(row->importantButton());
    EXPECT_FALSE(facade.important.contains(chat.eventId()));
}

TEST_F(StreamRowsTest, AHiddenMessageShowsItsTextTheMarkerAndAnActiveRestoreButton)
{
    // Hiding concerns the public widgets. The streamer's own row must go on showing the words,
    // both on screen and to a screen reader, and tell the state through the marker and the restore
    // button.
    facade.moderation.insert(chat.eventId(), MessageModerationDisposition::hidden);
    StreamChatMessageItem *row = message(chat);
    hover(row);
    // Stops the test here when the body has no text view, since the lines below go through the
    // pointer.
    ASSERT_NE(row->content()->body()->textView(), nullptr);
    EXPECT_EQ(row->content()->body()->textView()->toPlainText(), QStringLiteral("hello there"));
    EXPECT_EQ(row->content()->body()->textView()->accessibleName(), QStringLiteral("hello there"));
    EXPECT_EQ(row->content()->moderationMarkerTooltip(), tr(QStringLiteral("ui.messageHiddenFromPublicWidgets_8cbfb1")));
    EXPECT_TRUE(row->hideButton()->isActive());
    EXPECT_EQ(row->hideButton()->toolTipText(), tr(QStringLiteral("ui.restoreMessage_efce46")));
}

TEST_F(StreamRowsTest, ASpoilerShowsThePlaceholderUntilRevealedAndKeepsItsMarker)
{
    facade.liveEvents = {chat};
    facade.moderation.insert(chat.eventId(), MessageModerationDisposition::spoiler);
    StreamChatMessageItem *row = message(chat);
    EXPECT_TRUE(row->content()->body()->showsSpoilerPlaceholder());
    // Revealing changes the state in the facade; the row built after it is the one that must show
    // the text. The moderation entry itself stays a spoiler, which is why the marker is still
    // expected.
    facade.revealSpoilerForStreamer(chat.eventId());
    StreamChatMessageItem *revealed = message(chat);
    EXPECT_FALSE(revealed->content()->body()->showsSpoilerPlaceholder());
    EXPECT_EQ(revealed->content()->moderationMarkerTooltip(),
              tr(QStringLiteral("ui.spoilerContentHiddenUntilRevealedPublicOutputs_f53f63")));
}

TEST_F(StreamRowsTest, TheViewersOwnSpeechSwitchWinsOverTheMessagesSpeechBlock)
{
    // The flags are positional, so their order decides what the decision means. This combination
    // gives a message whose voiceover is blocked.
    const EventPolicyDecision blocked{true, false, true, false, false};
    const UnifiedEvent event = stream_events::chat(2, QStringLiteral("x"), StreamPlatform::kick, blocked);
    StreamChatMessageItem *speechOn = message(event);
    ASSERT_NE(speechOn->content()->statusIcons(), nullptr);
    // Looks at the first indicator, so the speech state has to come ahead of any other icon on the
    // row.
    EXPECT_EQ(speechOn->content()->statusIcons()->indicators().first().tooltipKey,
              QStringLiteral("ui.voiceoverBlockedForThisMessage_3d65ab"));
    // The override is stored under the viewer's key and its last value, false, switches the
    // viewer's speech off. The event keeps its own block, so both reasons apply to the second row
    // and the viewer's must be the one shown.
    facade.overrides.insert(event.user().key(), UserOverride(event.user().platform(), event.user().platformUserId(),
                                                             std::nullopt, false));
    StreamChatMessageItem *speechOff = message(event);
    EXPECT_EQ(speechOff->content()->statusIcons()->indicators().first().tooltipKey,
              QStringLiteral("ui.voiceoverDisabled_6dd846"));
}

TEST_F(StreamRowsTest, ABlacklistedMessageIsDrawnInTheWarningColourWithItsIcon)
{
    // Compared with the speech test above, the last flag is set and the third is not, which marks
    // the message as blacklisted.
    const EventPolicyDecision flagged{true, false, false, false, true};
    StreamChatMessageItem *row = message(stream_events::chat(3, QStringLiteral("bad words"), StreamPlatform::youtube, flagged));
    EXPECT_EQ(row->content()->body()->baseColor(), scope.palette().warning);
    // The whole indicator is compared, icon, tooltip key and flag together, but its place among
    // other indicators is left open.
    EXPECT_TRUE(row->content()->statusIcons()->indicators().contains(StreamStatusIndicator{
        QStringLiteral("assets/svg/blocked.svg"), QStringLiteral("ui.blacklistedMessage_9d2ef6"), false}));
}

// The foreground of every text piece of a row's document, in order.
QList<QColor> textColours(const QTextDocument *document)
{
    QList<QColor> colours;
    // Walks the blocks and, inside each, the fragments. A fragment is a run of characters with one
    // format, so text in a single format gives a single colour, while a name and a summary in
    // different formats give two. Pictures are skipped because their format says nothing about the
    // text colour.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().charFormat().isImageFormat())
                colours.append(it.fragment().charFormat().foreground().color());
    return colours;
}

TEST_F(StreamRowsTest, RowsAlreadyOnScreenTakeTheColoursOfANewThemeAtOnce)
{
    const EventPolicyDecision flagged{true, false, false, false, true};
    StreamChatMessageItem *plain = message(chat);
    // The rows are built at the same spot, so they are moved to 0, 80 and 170 to lie below one
    // another in the picture saved at the end.
    plain->setGeometry(0, 0, 700, 80);
    StreamChatMessageItem *warned =
        message(stream_events::chat(3, QStringLiteral("bad words"), StreamPlatform::youtube, flagged));
    warned->setGeometry(0, 80, 700, 80);
    auto *line = place(new StreamTimelineEventLine(context, chat, facade.resolveUser(chat.user())),
                       QRect(0, 170, 700, 60));
    // Copied before the switch, because the palette of the scope gives the new theme's colours
    // afterwards.
    const QColor darkText = scope.palette().textPrimary;

    scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    settle();
    const QColor lightText = scope.palette().textPrimary;
    // With equal colours the checks below would pass even for a row that never changed, so the
    // test stops here.
    ASSERT_NE(lightText, darkText);
    // Text alone is drawn without a document: it looks as a row built in
    // the new theme (before anything asks it for a document).
    StreamSelectableText *plainText = plain->content()->body()->textView();
    ASSERT_TRUE(plainText->drawsWithoutDocument());
    // Takes the geometry, font and words of the row's text and gets the new colour directly.
    // Whatever differs in the grabbed pictures must then come from the row not following the
    // theme.
    auto *fresh = place(new StreamSelectableText, plainText->geometry());
    fresh->setFont(plainText->font());
    fresh->setPlainText(plainText->toPlainText(), lightText);
    settle();
    EXPECT_EQ(plainText->grab().toImage(), fresh->grab().toImage());
    // Removed before the window is rendered below, or its words would appear in the saved picture
    // too.
    delete fresh;
    // Asking for the document comes after the pixel comparison, since from here on the text no
    // longer has to be drawn without one.
    EXPECT_EQ(textColours(plain->content()->body()->textView()->document()), QList<QColor>{lightText});
    EXPECT_EQ(plain->content()->body()->baseColor(), lightText);
    // The warning colour is taken from the palette after the switch, so a flagged row has to
    // follow the theme within its own role and not fall back to the plain text colour.
    EXPECT_EQ(textColours(warned->content()->body()->textView()->document()), QList<QColor>{scope.palette().warning});
    const QList<QColor> lineColours = textColours(line->findChild<StreamSelectableText *>()->document());
    ASSERT_FALSE(lineColours.isEmpty());
    // The viewer's name may have a colour of its own, so just the last piece is compared with the
    // text colour; the next check makes sure the old colour is left nowhere.
    EXPECT_EQ(lineColours.last(), lightText) << "the event's summary";
    EXPECT_FALSE(lineColours.contains(darkText));
    EXPECT_EQ(line->findChild<StreamSelectableText *>()->toPlainText(),
              viewerNameText(facade.resolveUser(chat.user()).displayName()) + QStringLiteral("  ") + facade.eventSummary(chat))
        << "the text is written once, not appended again";

    // Seen as the streamer sees it: the rows on the light page after the switch.
    QImage image(QSize(700, 240) * 2, QImage::Format_ARGB32_Premultiplied);
    // The image has twice the pixels in each direction, 1400 by 480, and a ratio of 2, so painting
    // still uses the window's 700 by 240 coordinates and comes out sharp.
    image.setDevicePixelRatio(2);
    image.fill(scope.theme().scaffoldBackground());
    QPainter painter(&image);
    // Draws the children without the window's own background, so that the page colour filled in
    // above stays visible behind the rows.
    window.render(&painter, QPoint(), QRegion(0, 0, 700, 240), QWidget::DrawChildren);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // The picture goes to the folder named by TEST_ARTIFACTS, or to the temporary folder when that
    // is not set. It is there to be looked at; the test itself checks no more than that it could
    // be saved.
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/stream");
    QDir().mkpath(output);
    ASSERT_TRUE(image.save(output + QStringLiteral("/rows_after_dark_to_light.png")));
}

TEST_F(StreamRowsTest, EmotesAndImagesAreSizedByTheirScaleAndResolvedThroughTheController)
{
    // The emote has a scale of 1.6, while the sticker is given none, so both ways of sizing a
    // picture are covered.
    const ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(QStringLiteral("hi ")),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("25"), QStringLiteral("Kappa"),
                                            QStringLiteral("https://static-cdn.jtvnw.net/emoticons/v2/25/1.0"), false, 1.6),
        std::make_shared<ChatImageFragment>(QStringLiteral("i1"), QStringLiteral("sticker"),
                                            QStringLiteral("https://cdn.example/sticker.png"))};
    const UnifiedEvent event = stream_events::event(
        4, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(QStringLiteral("hi Kappa"), fragments),
        stream_events::viewer(StreamPlatform::twitch, QStringLiteral("u"), QStringLiteral("u")));
    StreamChatMessageItem *row = message(event);
    const auto &shownImages = row->content()->body()->inlineImages();
    ASSERT_EQ(shownImages.size(), 2);
    // 38.4 is 24 times the emote's scale of 1.6. The sticker below, without a scale, gets 32.
    EXPECT_DOUBLE_EQ(shownImages[0].size, 38.4);
    // The key joins the kind, the id and, for an emote, its name.
    EXPECT_EQ(shownImages[0].key, QStringLiteral("emote-25-Kappa"));
    EXPECT_DOUBLE_EQ(shownImages[1].size, 32);
    EXPECT_EQ(shownImages[1].key, QStringLiteral("image-i1"));
    ASSERT_NE(shownImages[0].widget, nullptr);
    // The emote's address comes back from the controller under the API's media path, whereas the
    // sticker's address is used as it was sent.
    EXPECT_TRUE(shownImages[0].widget->picture()->url().startsWith(QStringLiteral("https://api.example.test/platform-media/")));
    EXPECT_EQ(shownImages[1].widget->picture()->url(), QStringLiteral("https://cdn.example/sticker.png"));
    // A screen reader reads each as one image by its name, not its picture inside.
    for (const auto &[shown, name] : {std::pair{shownImages[0].widget, QStringLiteral("Kappa")},
                                      std::pair{shownImages[1].widget, QStringLiteral("sticker")}}) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(shown);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Graphic);
        EXPECT_EQ(read->text(QAccessible::Name), name);
        // With no children, the picture widget inside is not announced a second time.
        EXPECT_EQ(read->childCount(), 0);
    }
}

TEST_F(StreamRowsTest, BadgesSwitchedOffHideTheBadgesAndTheSeparator)
{
    // The viewer needs at least one badge here, or the row would have nothing to hide.
    const PlatformUser user = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("b"), QStringLiteral("b"),
                                                    std::nullopt, {PlatformUserBadge(QStringLiteral("moderator"))});
    const EventPolicyDecision spam{true, true, true, true, false};
    const UnifiedEvent event = stream_events::event(5, UnifiedEventType::chatMessage,
                                                    std::make_shared<ChatMessagePayload>(QStringLiteral("x")), user, spam);
    StreamChatMessageItem *shown = message(event);
    ASSERT_NE(shown->content()->badges(), nullptr);
    EXPECT_TRUE(shown->content()->showsBadgeSeparator());
    // Switched after the first row was built, so the two rows differ in this setting alone.
    facade.platformBadgesInChat = false;
    StreamChatMessageItem *hidden = message(event);
    // Switched off, the badge widget is not created at all, so code that uses badges() must be
    // ready for null.
    EXPECT_EQ(hidden->content()->badges(), nullptr);
    EXPECT_FALSE(hidden->content()->showsBadgeSeparator());
}

// A left-button drag across a widget from one point to another.
void dragBetween(QWidget *widget, QPointF start, QPointF end)
{
    // Positions are given both in the widget and on the screen. For the press, the left button is
    // the one that changed and is also held from now on.
    QMouseEvent press(QEvent::MouseButtonPress, start, widget->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // A move is caused by no button, but the left one is still held; without that state the widget
    // would see a mere hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, end, widget->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    // On release the left button is the one that changed and none is held any more. The events are
    // delivered directly, so the whole drag has been handled when this function returns.
    QMouseEvent release(QEvent::MouseButtonRelease, end, widget->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A left-button drag across the body's text from one character to another.
void dragAcrossText(StreamSelectableText *text, int from, int to)
{
    // The line positions read below exist only once the text has been laid out, which may not have
    // happened yet for text drawn without a document.
    text->ensureLaidOut();
    const QTextBlock block = text->document()->firstBlock();
    const QTextLine line = block.layout()->lineForTextPosition(from);
    // Aims at the middle of the line's height, so that rounding can't move the pointer to a
    // neighbouring line.
    const qreal y = line.y() + line.height() / 2;
    // Half a pixel inside the selection at both ends keeps the nearest cursor position at the
    // wanted character.
    const QPointF start(line.cursorToX(from) + 0.5, y);
    // The end uses the height of the starting line, so both characters must lie on the same line
    // of the first block.
    const QPointF end(block.layout()->lineForTextPosition(to).cursorToX(to) - 0.5, y);
    dragBetween(text, start, end);
}

TEST_F(StreamRowsTest, DraggingOverTheBodySelectsTextThatTheMenuAddsToTheBlacklist)
{
    StreamChatMessageItem *row = message(chat);
    StreamSelectableText *text = row->content()->body()->textView();
    ASSERT_NE(text, nullptr);
    // In "hello there" the word "there" starts at 6, after five letters and a space, and ends
    // before 11.
    dragAcrossText(text, 6, 11);
    EXPECT_EQ(text->selectionText(), QStringLiteral("there"));

    // The caller owns the menu. It is built after the drag because its entries depend on the
    // selection at that moment.
    std::unique_ptr<QMenu> menu(row->content()->selectionArea()->buildMenu());
    QAction *copy = menu->findChild<QAction *>(QStringLiteral("edit-copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    QAction *blacklist = nullptr;
    // Entries carry their Entry value as data, so they can be found without relying on the
    // translated label.
    for (QAction *action : menu->actions())
        if (action->data().toInt() == static_cast<int>(StreamBlacklistSelectionArea::Entry::addToBlacklist))
            blacklist = action;
    ASSERT_NE(blacklist, nullptr);
    blacklist->trigger();
    // The addition finishes in the event loop, so the facade and the toast are read only after it
    // has run.
    settle();
    EXPECT_EQ(facade.blacklist, QStringList({QStringLiteral("there")}));
    EXPECT_EQ(toasts.entries().last().tone, LumoraToastTone::success);

    // A plain click drops the selection, and with it the blacklist entry.
    click(text);
    EXPECT_EQ(text->selectionText(), QString());
    std::unique_ptr<QMenu> plain(row->content()->selectionArea()->buildMenu());
    // Without a selection the copy entry stays in the menu but is disabled, while the blacklist
    // entry is missing altogether.
    EXPECT_FALSE(plain->findChild<QAction *>(QStringLiteral("edit-copy"))->isEnabled());
    for (QAction *action : plain->actions())
        EXPECT_NE(action->data().toInt(), static_cast<int>(StreamBlacklistSelectionArea::Entry::addToBlacklist));
}

TEST_F(StreamRowsTest, TheBodyWrapsToItsWidthAndKeepsItsPicturesOnTheirLines)
{
    const QString word = QStringLiteral("unbrokenwordwithoutanyspacesatall");
    const ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(word + QLatin1Char(' ')),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("25"), QStringLiteral("Kappa"),
                                            QStringLiteral("https://cdn.example/kappa.png"))};
    const UnifiedEvent event = stream_events::event(
        7, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(word + QStringLiteral(" Kappa"), fragments),
        stream_events::viewer(StreamPlatform::twitch, QStringLiteral("w"), QStringLiteral("w")));
    StreamChatMessageItem *row = message(event);
    StreamMessageBody *body = row->content()->body();
    StreamSelectableText *text = body->textView();
    // At 2000 pixels the word and its emote fit on one line, which makes this height the measure
    // for the narrow one.
    const int oneLine = text->heightForWidth(2000);
    EXPECT_GT(text->heightForWidth(80), 2 * oneLine); // the word itself breaks, it never overflows
    // Asked again after the narrow width: measuring at one width must leave nothing behind that
    // changes the answer for another.
    EXPECT_EQ(text->heightForWidth(2000), oneLine);

    // Gives the row the height it asks for at this width, as the timeline would, so that the text
    // inside is neither squeezed nor stretched.
    row->setGeometry(0, 0, 260, row->heightForWidth(260));
    settle();
    // The picture's position is compared with the text's own rectangle, so it has to lie fully
    // inside the text, wherever the wrapping has put it.
    const QRect picture = body->inlineImages().first().widget->geometry();
    EXPECT_TRUE(text->rect().contains(picture)) << picture.x() << "," << picture.y() << " in " << text->width() << "x"
                                                << text->height();
    // A lower text would cut off its last line and a higher one would leave a gap under it.
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
}

// A message with an emote between two pieces of text. Callers pass different sequence numbers so
// that the events don't count as the same message.
UnifiedEvent emoteMessage(qint64 sequence)
{
    const ChatFragmentList fragments{
        std::make_shared<ChatTextFragment>(QStringLiteral("hi ")),
        std::make_shared<ChatEmoteFragment>(QStringLiteral("25"), QStringLiteral("Kappa"),
                                            QStringLiteral("https://cdn.example/kappa.png"), false, 1.6),
        std::make_shared<ChatTextFragment>(QStringLiteral(" and a long line that goes on past one row's width")),
    };
    return stream_events::event(
        sequence, UnifiedEventType::chatMessage,
        std::make_shared<ChatMessagePayload>(QStringLiteral("hi Kappa and a long line"), fragments),
        stream_events::viewer(StreamPlatform::twitch, QStringLiteral("e"), QStringLiteral("emma")));
}

// A message of plain text without fragments. Whatever the row shows about the viewer, such as
// badges or a custom name, follows from the user given here.
UnifiedEvent messageBy(qint64 sequence, const PlatformUser &user, const QString &text)
{
    return stream_events::event(sequence, UnifiedEventType::chatMessage, std::make_shared<ChatMessagePayload>(text),
                                user);
}

// A row of the timeline shows the next message that comes into view (or a
// new look of its own) in its widgets: it must look as a row built for it.
TEST_F(StreamRowsTest, ARowShowingAnotherMessageLooksAsARowBuiltForIt)
{
    const PlatformUser moderator = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("m1"),
                                                         QStringLiteral("mod one"), std::nullopt,
                                                         {PlatformUserBadge(QStringLiteral("moderator"))});
    // Both moderators have the same badge, so the row's badge widgets fit either of them. A change
    // of badges is refused, as the next test shows.
    const PlatformUser otherModerator = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("m2"),
                                                              QStringLiteral("Mod two"), std::nullopt,
                                                              {PlatformUserBadge(QStringLiteral("moderator"))});
    const PlatformUser youtube = stream_events::viewer(StreamPlatform::youtube, QStringLiteral("y"),
                                                       QStringLiteral("Yuki"), QStringLiteral("https://cdn.example/y.png"));
    // Describes one change of message. The optional arrange step fills the facade for that case
    // and has to run before the first row is built.
    struct Case {
        const char *name;
        UnifiedEvent from;
        UnifiedEvent to;
        std::function<void()> arrange = {};
    };
    const QList<Case> cases{
        {"another viewer on another platform, with a picture", chat,
         messageBy(2, youtube, QStringLiteral("good evening everyone, how is the stream going tonight?"))},
        {"text to emotes", chat, emoteMessage(3)},
        {"emotes to text", emoteMessage(3), stream_events::chat(4, QStringLiteral("plain words"))},
        {"custom names", messageBy(5, moderator, QStringLiteral("a")), messageBy(6, otherModerator, QStringLiteral("b")),
         [&] {
             facade.customNames.insert(moderator.key(), QStringLiteral("Boss"));
             facade.customNames.insert(otherModerator.key(), QStringLiteral("Deputy"));
         }},
        {"important to plain", chat, stream_events::chat(7, QStringLiteral("next")),
         [&] { facade.important.insert(chat.eventId()); }},
        {"plain to important", stream_events::chat(8, QStringLiteral("x")), chat,
         [&] { facade.important.insert(chat.eventId()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one facade, so names and importance left from the previous case would
        // change how this one looks.
        facade.customNames.clear();
        facade.important.clear();
        if (c.arrange)
            c.arrange();
        StreamChatMessageItem *kept = message(c.from);
        // The old message is left with a selection and a hover on purpose: neither may pass over
        // to the next message.
        if (StreamSelectableText *text = kept->content()->body()->textView())
            text->selectAll();
        hover(kept);
        // A false result means the row can't take the message in its present widgets, and the
        // comparison below would be pointless.
        ASSERT_TRUE(kept->showMessage(c.to, facade.resolveUser(c.to.user())));
        settle();
        EXPECT_FALSE(kept->isHovered());
        // Built with the facade in the same state, so it shows how the reused row should look.
        StreamChatMessageItem *fresh = message(c.to);
        EXPECT_EQ(kept->event().eventId(), c.to.eventId());
        EXPECT_EQ(kept->isImportant(), fresh->isImportant());
        EXPECT_FALSE(kept->content()->body()->textView()->hasSelection());
        EXPECT_EQ(kept->content()->body()->inlineImages().size(), fresh->content()->body()->inlineImages().size());
        // Neither under the pointer, which a row placed over it may be.
        hover(kept, false);
        hover(fresh, false);
        // Each grab draws its own row and what is inside it, so it does no harm that both lie at
        // the same place in the window.
        EXPECT_EQ(kept->grab().toImage(), fresh->grab().toImage());
        // Both rows are removed so that those of the next case don't pile up on them.
        delete kept;
        delete fresh;
    }
}

TEST_F(StreamRowsTest, AMessageNeedingOtherWidgetsIsLeftToANewRow)
{
    const PlatformUser moderator = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("m1"),
                                                         QStringLiteral("mod"), std::nullopt,
                                                         {PlatformUserBadge(QStringLiteral("moderator"))});
    const UnifiedEvent spoiler = stream_events::chat(10, QStringLiteral("the end"));
    const UnifiedEvent hidden = stream_events::chat(11, QStringLiteral("rude"));
    facade.moderation.insert(spoiler.eventId(), MessageModerationDisposition::spoiler);
    facade.moderation.insert(hidden.eventId(), MessageModerationDisposition::hidden);
    // Each pair needs widgets that the first row lacks or has too many of: badges, the spoiler
    // placeholder in both directions, and the marker of a hidden message.
    const QList<std::pair<UnifiedEvent, UnifiedEvent>> declined{
        {chat, messageBy(12, moderator, QStringLiteral("other badges"))},
        {chat, spoiler},
        {spoiler, chat},
        {chat, hidden},
    };
    // The same hidden message in another language: its marker's tooltip.
    StreamChatMessageItem *hiddenRow = message(hidden);
    // The prefix stands before the translated texts and so acts as a change of language. The event
    // is the same, but the tooltip already set on the marker no longer fits, and the row has to
    // refuse.
    texts.marker = QStringLiteral("[de] ");
    EXPECT_FALSE(hiddenRow->showMessage(hidden, facade.resolveUser(hidden.user())));
    // Taken back before the next rows are built, or they would carry the prefix as well.
    texts.marker.clear();
    delete hiddenRow;
    for (const auto &[from, to] : declined) {
        SCOPED_TRACE(to.eventId().toStdString());
        StreamChatMessageItem *row = message(from);
        // The look before the attempt. A refusal must leave the row exactly as it was, not half
        // changed, because it goes on showing its old message.
        const QImage before = row->grab().toImage();
        EXPECT_FALSE(row->showMessage(to, facade.resolveUser(to.user())));
        // Gives any late update the chance to show itself before the picture is compared.
        settle();
        EXPECT_EQ(row->event().eventId(), from.eventId());
        EXPECT_EQ(row->grab().toImage(), before);
        delete row;
    }
}

TEST_F(StreamRowsTest, ARowShowingAnotherMessageActsOnIt)
{
    const UnifiedEvent next = stream_events::chat(2, QStringLiteral("second message"));
    // Both messages are known to the facade, so an action that still goes to the first one would
    // show up in the checks below.
    facade.liveEvents = {chat, next};
    StreamChatMessageItem *row = message(chat);
    ASSERT_TRUE(row->showMessage(next, facade.resolveUser(next.user())));
    settle();
    hover(row);
    click(row->importantButton());
    settle();
    // The button was created for the first message but must act on the one now shown.
    EXPECT_TRUE(facade.important.contains(next.eventId()));
    EXPECT_FALSE(facade.important.contains(chat.eventId()));
    // Its own new look keeps the pointer's hover.
    ASSERT_TRUE(row->showMessage(next, facade.resolveUser(next.user())));
    EXPECT_TRUE(row->isHovered());
    EXPECT_TRUE(row->isImportant());
    click(row->hideButton());
    settle();
    EXPECT_EQ(facade.moderation.value(next.eventId()), MessageModerationDisposition::hidden);
    EXPECT_FALSE(facade.moderation.contains(chat.eventId()));

    // The menu is a second way to the same action, with its own path to the event, so it is tried
    // apart from the buttons.
    std::unique_ptr<QMenu> menu(row->content()->selectionArea()->buildMenu());
    QAction *host = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toInt() == static_cast<int>(StreamBlacklistSelectionArea::Entry::host))
            host = action;
    ASSERT_NE(host, nullptr);
    // Clears what the button did, so that the hidden state found below can only come from the menu
    // entry.
    facade.moderation.clear();
    host->trigger();
    settle();
    EXPECT_EQ(facade.moderation.value(next.eventId()), MessageModerationDisposition::hidden);
    EXPECT_FALSE(facade.moderation.contains(chat.eventId()));
}

TEST_F(StreamRowsTest, AFailedHideShowsTheControllersMessage)
{
    facade.liveEvents = {chat};
    // Makes the next hideMessage call fail with this text, which the toast must repeat word for
    // word.
    facade.failNext.insert(QStringLiteral("hideMessage"), QStringLiteral("Message event-1 does not exist."));
    StreamChatMessageItem *row = message(chat);
    hover(row);
    click(row->hideButton());
    // Exactly one toast is expected, so the failure is neither swallowed nor reported twice. It
    // also guards the first() calls below.
    ASSERT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().first().message, QStringLiteral("Message event-1 does not exist."));
    EXPECT_EQ(toasts.entries().first().tone, LumoraToastTone::error);
}

TEST_F(StreamRowsTest, AddToNotesAppendsTheNamedStampedTextToTheChosenNote)
{
    // The picker is a function on the context, so the test can answer with a note id without any
    // dialog being opened.
    context.chooseNote = [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("note-1"); };
    facade.customNames.insert(chat.user().key(), QStringLiteral("Anna"));
    StreamChatMessageItem *row = message(chat);
    // addToNotes is a coroutine; waiting for it ensures that the append and its toast have
    // happened.
    awaitTask(row->addToNotes());
    ASSERT_EQ(facade.noteAppends.size(), 1);
    EXPECT_EQ(facade.noteAppends.first().first, QStringLiteral("note-1"));
    // The stamp is in local time, worked out here from the event's own time, so the test holds in
    // any time zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(chat.occurredAt().millis()).toLocalTime();
    // The first line has the custom name, the platform's name in brackets and the time to the
    // minute; the message follows on the second. Both values go into one arg() call, so a percent
    // sign with a digit in the name would not be taken for a placeholder.
    EXPECT_EQ(facade.noteAppends.first().second,
              QStringLiteral("Anna (%1) · %2\nhello there")
                  .arg(chat.user().displayName(), local.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    EXPECT_EQ(toasts.entries().last().message, tr(QStringLiteral("ui.messageAddedToNotes_e9a779")));
}

TEST_F(StreamRowsTest, CancellingTheNotePickerAppendsNothing)
{
    // No value is the picker's answer for a cancelled choice. It ends the task before anything is
    // written.
    context.chooseNote = [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    StreamChatMessageItem *row = message(chat);
    awaitTask(row->addToNotes());
    EXPECT_TRUE(facade.noteAppends.isEmpty());
}

TEST_F(StreamRowsTest, TheDispatcherPicksCardsByTypeAndPayloadAndALineForEverythingElse)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::kick, QStringLiteral("k"), QStringLiteral("k"));
    using Kind = StreamTimelineItem::Kind;
    EXPECT_EQ(StreamTimelineItem::kindOf(chat), Kind::chatMessage);
    EXPECT_EQ(StreamTimelineItem::kindOf(stream_events::event(
                  2, UnifiedEventType::gift, std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1), user)),
              Kind::gift);
    EXPECT_EQ(StreamTimelineItem::kindOf(
                  stream_events::event(3, UnifiedEventType::follow, std::make_shared<FollowPayload>(), user)),
              Kind::follow);
    EXPECT_EQ(StreamTimelineItem::kindOf(
                  stream_events::event(4, UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(), user)),
              Kind::subscription);
    // There is no card for a gifted subscription, so it becomes a line.
    EXPECT_EQ(StreamTimelineItem::kindOf(stream_events::event(
                  5, UnifiedEventType::giftSubscription, std::make_shared<GenericEventPayload>(QStringLiteral("gifted")), user)),
              Kind::eventLine);
    // The type alone is not enough: a follow with a generic payload also becomes a line, because a
    // card reads the payload class that belongs to its type.
    EXPECT_EQ(StreamTimelineItem::kindOf(stream_events::event(
                  6, UnifiedEventType::follow, std::make_shared<GenericEventPayload>(QStringLiteral("odd")), user)),
              Kind::eventLine);
}

TEST_F(StreamRowsTest, AGiftOfFiveShowsItsCountCoinsAndThePriceOfOne)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::tiktok, QStringLiteral("t"), QStringLiteral("t"));
    // The payload's numbers are 5 roses, 5 coins in total and 1 coin for one of them.
    auto *five = place(new StreamTimelineGiftItem(
        context,
        stream_events::event(1, UnifiedEventType::gift,
                             std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 5, 5, 1), user),
        user));
    EXPECT_EQ(five->countText(), QStringLiteral("×5"));
    EXPECT_EQ(five->coinsText(), QStringLiteral("5 coins"));
    // The wording follows the number: "5 coins" but "1 coin".
    EXPECT_EQ(five->priceEachText(), QStringLiteral("1 coin each"));
    auto *single = place(new StreamTimelineGiftItem(
        context,
        stream_events::event(2, UnifiedEventType::gift,
                             std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Lion"), 1), user),
        user));
    // Without coin data the texts have no value at all, so a card shows neither "0 coins" nor an
    // empty label.
    EXPECT_FALSE(single->priceEachText().has_value());
    EXPECT_FALSE(single->coinsText().has_value());
}

TEST_F(StreamRowsTest, CardsNameTheViewerWithThePlatformNameUnderACustomName)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::youtube, QStringLiteral("y"), QStringLiteral("anna_tv"));
    facade.customNames.insert(user.key(), QStringLiteral("Anna"));
    // The payload's text is a single space. It counts as blank, so the line falls back to the
    // plain wording checked below.
    auto *card = place(new StreamTimelineSubscriptionItem(
        context,
        stream_events::event(1, UnifiedEventType::subscription, std::make_shared<SubscriptionPayload>(QStringLiteral(" ")),
                             user),
        facade.resolveUser(user)));
    // Each name set apart for direction.
    EXPECT_EQ(card->nameLine(), QStringLiteral("\u2068Anna\u2069  \u2068anna_tv\u2069"));
    EXPECT_EQ(card->line(), QStringLiteral("Became a subscriber"));
    EXPECT_TRUE(card->avatar()->isTappable());
}

// A viewer's name on an event line is set apart from the summary after it
// (a right-to-left override in the name reorders nothing else) and stays on
// the line; what the platform sent is kept.
TEST_F(StreamRowsTest, TheEventLineKeepsAViewersNameApartAndOnOneLine)
{
    struct LineNameRow {
        const char *name;
        const char *viewerName;
        const char *shownName;
    };
    // The override stays in the name but has no effect beyond its isolate. Each of the three line
    // breaks turns into one space, so "Eve\nmaps" is shown as "Eve maps".
    const LineNameRow rows[] = {
        {"right-to-left override", "Eve\u202Emaps", "\u2068Eve\u202Emaps\u2069"},
        {"line feed", "Eve\nmaps", "\u2068Eve maps\u2069"},
        {"line separator", "Eve\u2028maps", "\u2068Eve maps\u2069"},
        {"carriage return", "Eve\rmaps", "\u2068Eve maps\u2069"},
    };
    for (const LineNameRow &row : rows) {
        SCOPED_TRACE(row.name);
        const PlatformUser user =
            stream_events::viewer(StreamPlatform::twitch, QStringLiteral("t"), QString::fromUtf8(row.viewerName));
        const UnifiedEvent follow = stream_events::event(1, UnifiedEventType::follow, FollowPayload::instance(), user);
        auto *line = place(new StreamTimelineEventLine(context, follow, user));
        const QString text = line->findChild<StreamSelectableText *>()->toPlainText();
        EXPECT_EQ(text, QString::fromUtf8(row.shownName) + QStringLiteral("  ") + facade.eventSummary(follow));
        // A text document starts a new block at a line feed, so a break that slipped through would
        // give two blocks.
        EXPECT_EQ(line->findChild<StreamSelectableText *>()->document()->blockCount(), 1);
        // The cleaning is for display; the name in the event must still be exactly what came in.
        EXPECT_EQ(follow.user().displayName(), QString::fromUtf8(row.viewerName));
        // What is copied is the line without the isolates that draw it.
        auto *selectable = line->findChild<StreamSelectableText *>();
        selectable->selectAll();
        selectable->copy();
        QString copied = text;
        // Just the two isolate characters are removed. An override that belongs to the name is
        // still expected in the copied text.
        copied.remove(QChar(0x2068)).remove(QChar(0x2069));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
        delete line;
    }
}

TEST_F(StreamRowsTest, TheEventLineShowsTheControllersSummary)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::kick, QStringLiteral("g"), QStringLiteral("gary"));
    auto *line = place(new StreamTimelineEventLine(
        context,
        stream_events::event(1, UnifiedEventType::giftSubscription,
                             std::make_shared<GenericEventPayload>(QStringLiteral("gifted 5 subscriptions")), user),
        user));
    // The text of a generic payload is itself the summary.
    EXPECT_EQ(line->summary(), QStringLiteral("gifted 5 subscriptions"));

    // Its text has the text's own menu: select all, then copy.
    auto *text = line->findChild<StreamSelectableText *>();
    ASSERT_NE(text, nullptr);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), text->mapToGlobal(QPoint(4, 4)));
    // The event is delivered directly and the call returns with the menu still open, so the menu
    // must not block. It is a child of the text, which is how it is found below.
    QCoreApplication::sendEvent(text, &menuEvent);
    auto *menu = text->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // The action is looked up by its object name, which does not change with the language.
    menu->findChild<QAction *>(QStringLiteral("select-all"))->trigger();
    // The comparison trims the line's text because the selection is expected without white space
    // at its ends.
    EXPECT_EQ(text->selectionText(), text->toPlainText().trimmed());
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("gifted 5 subscriptions")));
    menu->close();
}

TEST_F(StreamRowsTest, AnAvatarWithoutATapActionKeepsTheArrowAndHasItsInitial)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("a"), QString());
    // Without a callback the avatar is no button and keeps the arrow. An empty name has no first
    // letter, so the initial is a question mark, and a user without a picture address gets no
    // image widget.
    auto *plain = place(new StreamUserAvatar(context, user, QString(), 40));
    EXPECT_FALSE(plain->isTappable());
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(plain->initial(), QStringLiteral("?"));
    EXPECT_EQ(plain->picture(), nullptr);
    int taps = 0;
    // The counter is captured by reference, so it must outlive the avatar's clicks; here it lives
    // until the end of the test.
    auto *tappable = place(new StreamUserAvatar(context, user, QStringLiteral("zed"), 40, [&taps] { ++taps; }));
    click(tappable);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tappable->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StreamRowsTest, AViewerWithoutBadgesHasAnEmptyBadgeBox)
{
    // An empty list still gives a widget, but one of 0 by 0, so it takes no room in the row.
    auto *badges = place(new StreamUserBadges(context, {}, StreamPlatform::twitch));
    EXPECT_EQ(badges->size(), QSize(0, 0));
}

TEST_F(StreamRowsTest, AProfileWithABlankUserIdOpensNothing)
{
    // An id made of spaces counts as no id, even though the string is not empty.
    const PlatformUser blank = stream_events::viewer(StreamPlatform::tiktok, QStringLiteral("  "), QStringLiteral("x"));
    EXPECT_FALSE(StreamUserProfileTapRegion::hasIdentity(blank));
    StreamUserProfileTapRegion::open(&window, context, blank);
    // A dialog might appear only after a pass of the event loop, so that pass is awaited before
    // its absence is checked.
    settle();
    EXPECT_EQ(window.findChild<StreamUserSettingsDialog *>(), nullptr);
    const PlatformUser known = stream_events::viewer(StreamPlatform::tiktok, QStringLiteral("t1"), QStringLiteral("x"));
    EXPECT_TRUE(StreamUserProfileTapRegion::hasIdentity(known));
    // The same call with a real id does open the dialog, which proves that the blank id was what
    // stopped it above.
    StreamUserProfileTapRegion::open(&window, context, known);
    settle();
    EXPECT_NE(window.findChild<StreamUserSettingsDialog *>(), nullptr);
}

} // namespace
