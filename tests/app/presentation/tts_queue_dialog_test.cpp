/*
 * Drives the dialog that lists waiting speech messages and checks what it shows and which calls
 * its buttons make. The tests share one pattern: change the fake core's queue, call notify so the
 * open dialog hears of it, let the event loop settle, then read the dialog's parts. Queues set
 * before the dialog opens need no notify. Card identity matters as much as content here, because
 * cards are expected to outlive changes of the queue. The last test checks no content and writes
 * pictures of the dialog for people to look at.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/home/tts_queue_dialog.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/widget_artifact.h"

#include <QAccessible>
#include <QDir>
#include <QTest>

namespace {

// One index feeds the ids, the viewer and the text, so expected values follow from it: index 13
// gives "item-13", "Viewer 13" and "Message number 13 from the chat".
TtsQueueItem queuedMessage(int index, StreamPlatform platform = StreamPlatform::twitch,
                           TtsQueueItemState state = TtsQueueItemState::waiting)
{
    const QString text = QStringLiteral("Message number %1 from the chat").arg(index);
    return TtsQueueItem(QStringLiteral("item-%1").arg(index), QStringLiteral("event-%1").arg(index), index,
                        PlatformUser(platform, QStringLiteral("viewer-%1").arg(index), QStringLiteral("Viewer %1").arg(index)),
                        text, text, TtsTextSettings(), state);
}

class TtsQueueDialogTest : public ShellTest {
protected:
    void SetUp() override
    {
        host.resize(900, 800);
        host.show();
    }

    // Replaces the whole queue and numbers it from 1, so queue(20) holds item-1 to item-20 and the
    // next unused index is 21.
    void queue(int count)
    {
        core.tts.items.clear();
        for (int i = 0; i < count; ++i)
            core.tts.items << queuedMessage(i + 1);
        core.notify();
        settle();
    }

    // Settles before returning, so a test can check visibility and sizes at once.
    TtsQueueDialog::Parts open()
    {
        TtsQueueDialog::Parts parts = TtsQueueDialog::show(&host, context, core);
        settle();
        return parts;
    }

    QWidget host;
    FakeDesktopCore core;
};

} // namespace

TEST_F(TtsQueueDialogTest, ShowsTwelveItemsAndCountsTheRest)
{
    struct Row {
        int queued;
        int cards;
        bool more;
    };
    const TtsQueueDialog::Parts parts = open();
    // One dialog stays open through all five sizes, so the rows also test the change from each
    // size to the next. 12 and 13 sit on both sides of the limit: 13 queued gives 12 cards, a
    // count of "13" and a line for 1 more, while 30 leaves 18.
    for (const Row &row : {Row{0, 0, false}, Row{1, 1, false}, Row{12, 12, false}, Row{13, 12, true}, Row{30, 12, true}}) {
        SCOPED_TRACE(row.queued);
        queue(row.queued);
        EXPECT_EQ(parts.view->cards().size(), row.cards);
        EXPECT_EQ(parts.view->countText()->text(), QString::number(row.queued));
        EXPECT_EQ(parts.view->emptyBox()->isVisible(), row.queued == 0);
        EXPECT_EQ(parts.view->moreLine()->isVisible(), row.more);
        if (row.more) {
            EXPECT_EQ(parts.view->moreLine()->text(),
                      localization.text(QStringLiteral("ui.compactNoteMore"),
                                        {{QStringLiteral("count"), QString::number(row.queued - 12)}}));
        }
    }
}

TEST_F(TtsQueueDialogTest, TheHeadKeepsTheAccentAndEachItemNamesItsPlatform)
{
    core.tts.items = {queuedMessage(1, StreamPlatform::youtube, TtsQueueItemState::playing),
                         queuedMessage(2, StreamPlatform::kick)};
    const TtsQueueDialog::Parts parts = open();
    const QList<TtsQueueItemCard *> cards = parts.view->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0]->isHead());
    EXPECT_FALSE(cards[1]->isHead());
    // The codes are checked directly for all four platforms, since the queue above holds only two
    // of them.
    EXPECT_EQ(TtsQueueItemCard::platformCode(StreamPlatform::youtube), QStringLiteral("YT"));
    EXPECT_EQ(TtsQueueItemCard::platformCode(StreamPlatform::twitch), QStringLiteral("TW"));
    EXPECT_EQ(TtsQueueItemCard::platformCode(StreamPlatform::tiktok), QStringLiteral("TT"));
    EXPECT_EQ(TtsQueueItemCard::platformCode(StreamPlatform::kick), QStringLiteral("KI"));
}

TEST_F(TtsQueueDialogTest, AChatBurstKeepsEveryCardAndAQueueStepMakesOnlyTheNewOnes)
{
    // Twelve of the twenty get cards, which leaves eight behind the limit to move up when the head
    // goes.
    queue(20);
    const TtsQueueDialog::Parts parts = open();
    // A QPointer turns null when its widget is deleted. A rebuilt card therefore differs from the
    // old entry even if the new widget lands at the same address, which plain pointers would miss.
    const auto tracked = [&parts] {
        QList<QPointer<TtsQueueItemCard>> pointers;
        for (TtsQueueItemCard *card : parts.view->cards())
            pointers << card;
        return pointers;
    };
    const QList<QPointer<TtsQueueItemCard>> before = tracked();
    ASSERT_EQ(before.size(), 12);

    // Chat moves the workspace every frame; the speech queue stays as it is.
    const UtcTime at = UtcTime::fromMillis(1'700'000'000'000);
    // The 200 notifications run without settling in between, as a burst would; the check comes
    // once the pending work is done.
    for (int i = 0; i < 200; ++i) {
        core.liveEvents.append(UnifiedEvent(QStringLiteral("chat-%1").arg(i), 1, UnifiedEventType::chatMessage,
                                            StreamPlatform::twitch, std::nullopt, std::nullopt, QStringLiteral("s1"), at,
                                            at, i + 1, PlatformUser(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Ann")),
                                            std::make_shared<ChatMessagePayload>(QStringLiteral("hello %1").arg(i)),
                                            EventPolicyDecision{}, SharedJson(Json::object())));
        core.notify();
    }
    settle();
    EXPECT_EQ(tracked(), before) << "no card is rebuilt while the queue is unchanged";

    // The head is spoken and a message joins at the end: the eleven behind
    // keep their cards (the new head takes the accent in its own), and the
    // card of the spoken one shows the newly shown last message.
    core.tts.items.removeFirst();
    // The queue now runs from item-2 to item-21. Its length is still 20, and the twelve shown are
    // item-2 to item-13.
    core.tts.items << queuedMessage(21);
    core.notify();
    settle();
    const QList<TtsQueueItemCard *> after = parts.view->cards();
    ASSERT_EQ(after.size(), 12);
    // Every kept card moves up one place: after[0] must be the old before[1], and after[10] the
    // old before[11]. Place 11 is checked apart, because its card comes from the spoken message.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(after[i], before[i + 1].data()) << i;
    EXPECT_TRUE(after[0]->isHead());
    EXPECT_EQ(after[0]->item().id(), QStringLiteral("item-2"));
    EXPECT_EQ(after[11], before[0].data()) << "no card is made while one left the list";
    EXPECT_FALSE(after[11]->isHead());
    EXPECT_EQ(after[11]->item().id(), QStringLiteral("item-13"));
    EXPECT_EQ(parts.view->countText()->text(), QStringLiteral("20"));
    // A screen reader reads the message the card shows now.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(after[11]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Viewer 13 · TW"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Message number 13 from the chat"));

    // A card showing another message draws as a card made for it (what the
    // card paints itself, without the dialog beneath).
    const auto drawing = [](QWidget &card) {
        // A new QImage holds undefined pixels. Without the transparent fill, places the card
        // leaves unpainted could differ between two equal drawings.
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, both of which
        // render would draw by default.
        card.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    // The fresh card uses the same theme scope and takes the size of the one in the list, since
    // images of different sizes never compare equal.
    TtsQueueItemCard fresh(scope, queuedMessage(13), false);
    fresh.resize(after[11]->size());
    EXPECT_EQ(drawing(*after[11]), drawing(fresh));
    TtsQueueItemCard freshHead(scope, queuedMessage(2), true);
    freshHead.resize(after[0]->size());
    EXPECT_EQ(drawing(*after[0]), drawing(freshHead));
    EXPECT_NE(drawing(*after[0]), drawing(*after[1])) << "the head is drawn in the accent";

    // A longer message in a card that left makes it as tall as its lines.
    const int shortHeight = after[11]->height();
    // The height was stored as a number above because the card itself may be resized by the next
    // change.
    const QString longText = QStringLiteral("a much longer message ").repeated(12);
    // Removing index 1 takes item-3 out, which moves item-13 up to index 10. The long message then
    // goes in at index 11, the last place shown, so one card falls free just as one is needed.
    core.tts.items.removeAt(1);
    core.tts.items.insert(11, TtsQueueItem(QStringLiteral("item-long"), QStringLiteral("event-long"), 99,
                                           core.tts.items[0].user(), longText, longText, TtsTextSettings()));
    core.notify();
    settle();
    const QList<TtsQueueItemCard *> last = parts.view->cards();
    ASSERT_EQ(last.size(), 12);
    EXPECT_EQ(last[11]->item().id(), QStringLiteral("item-long"));
    EXPECT_EQ(last[11]->messageLines(last[11]->width() - 24).size(), 3);
    EXPECT_GT(last[11]->height(), shortHeight);
    // Being taller is not enough: the height must be the one the card asks for at its actual
    // width, or lines would be cut or space left over.
    EXPECT_EQ(last[11]->height(), last[11]->heightForWidth(last[11]->width()));
}

TEST_F(TtsQueueDialogTest, ALongMessageIsCutAfterThreeLines)
{
    TtsQueueItem item = queuedMessage(1);
    // 200 words of five characters make 1000, far more than three lines of 240 pixels can hold.
    const QString text = QStringLiteral("word ").repeated(200);
    item = TtsQueueItem(item.id(), item.eventId(), 1, item.user(), text, text, TtsTextSettings());
    TtsQueueItemCard card(scope, item, false);
    const QStringList lines = card.messageLines(240);
    ASSERT_EQ(lines.size(), 3);
    // The cut is marked by the single ellipsis character, not by three dots.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
}

// A card keeps its drawing between repaints; a new theme or size draws it anew.
TEST_F(TtsQueueDialogTest, ACardDrawsAgainInANewThemeAndAtANewSize)
{
    // Both themes share this accent, so a difference between the pictures comes from light against
    // dark.
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(LumoraTheme::light(accent));
    TtsQueueItemCard card(scope, queuedMessage(1), true);
    card.resize(320, card.heightForWidth(320));
    card.show();
    settle();
    const QImage light = card.grab().toImage();
    scope.setTheme(LumoraTheme::dark(accent));
    // Nothing settles between the theme change and this grab, so the card must already draw in the
    // new theme here.
    const QImage dark = card.grab().toImage();
    EXPECT_NE(light, dark);

    TtsQueueItemCard fresh(scope, queuedMessage(1), true);
    fresh.resize(card.size());
    // Differing from the light picture would also be true of a wrong drawing; matching a card made
    // under the dark theme shows it is the right one.
    EXPECT_EQ(dark, fresh.grab().toImage());

    // The height depends on the width, so it is worked out again for 480.
    card.resize(480, card.heightForWidth(480));
    settle();
    fresh.resize(card.size());
    EXPECT_EQ(card.grab().toImage(), fresh.grab().toImage());
}

TEST_F(TtsQueueDialogTest, ButtonsActOnlyOnAQueueAndTheSwitchAlwaysWorks)
{
    const TtsQueueDialog::Parts parts = open();
    EXPECT_FALSE(parts.skip->isEnabled());
    EXPECT_FALSE(parts.clear->isEnabled());
    ASSERT_TRUE(parts.enabled->isEnabled());
    click(parts.enabled);
    settle();
    // The whole list is compared, not just its last entry, so any other recorded call up to this
    // point fails the test.
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("setTtsEnabled 1")});
    EXPECT_TRUE(parts.enabled->value());

    // The dialog was opened over an empty queue, so its buttons have to follow the notification.
    // Two messages are needed: skipping takes one and leaves one for the clear button to act on.
    queue(2);
    EXPECT_TRUE(parts.skip->isEnabled());
    EXPECT_TRUE(parts.clear->isEnabled());
    click(parts.skip);
    settle();
    EXPECT_EQ(core.calls.last(), QStringLiteral("skipCurrentTts"));
    EXPECT_EQ(parts.view->cards().size(), 1);
    click(parts.clear);
    settle();
    EXPECT_EQ(core.calls.last(), QStringLiteral("clearTtsQueue"));
    EXPECT_TRUE(parts.view->emptyBox()->isVisible());
    EXPECT_FALSE(parts.skip->isEnabled());
}

// The header's close button and the footer's Close each close the dialog.
TEST_F(TtsQueueDialogTest, TheHeadersCloseButtonAndTheFootersCloseEachCloseIt)
{
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "header" : "footer");
        const TtsQueueDialog::Parts parts = open();
        // The cast gives both branches one pointer type.
        QWidget *close = header ? parts.route->surface()->closeButton() : static_cast<QWidget *>(parts.close);
        ASSERT_NE(close, nullptr) << "the dialog has no close button in its header";
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        settle();
        // No overlay may remain, which also gives the second pass a bare host to open on.
        EXPECT_TRUE(LumoraOverlay::openOverlays(&host).isEmpty());
    }
}

TEST_F(TtsQueueDialogTest, AFailedActionBecomesAToastAndTheErrorStaysBelowTheList)
{
    // Skip is disabled on an empty queue, so one message has to wait before the click can reach
    // the core and fail.
    queue(1);
    const TtsQueueDialog::Parts parts = open();
    core.failNext.insert(QStringLiteral("skipCurrentTts"), QStringLiteral("Speech is busy."));
    click(parts.skip);
    settle();
    // Stops the test here when there is no toast, because back() on an empty list is undefined.
    ASSERT_FALSE(toasts.entries().isEmpty());
    EXPECT_EQ(toasts.entries().back().message, QStringLiteral("Speech is busy.")) << "the failure's words, no class prefix";

    // This error is part of the core's state and arrives through notify, whereas the one above
    // came from a failed call.
    core.tts.lastError = QStringLiteral("The voice could not be played.");
    core.notify();
    settle();
    EXPECT_TRUE(parts.view->errorLine()->isVisible());
    EXPECT_EQ(parts.view->errorLine()->text(), QStringLiteral("The voice could not be played."));
}

TEST_F(TtsQueueDialogTest, WritesScreenshots)
{
    core.tts.enabled = true;
    core.tts.items = {queuedMessage(1, StreamPlatform::youtube, TtsQueueItemState::playing),
                         queuedMessage(2, StreamPlatform::twitch), queuedMessage(3, StreamPlatform::tiktok),
                         queuedMessage(4, StreamPlatform::kick)};
    // Ten more messages make fourteen, two over the limit, so the pictures also show the line that
    // counts the rest.
    for (int i = 5; i <= 14; ++i)
        core.tts.items << queuedMessage(i);
    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    // Saving an image does not create missing directories; mkpath does, and it also succeeds when
    // the path already exists.
    QDir().mkpath(directory);
    host.resize(1280, 720);
    for (const char *language : {"en", "ru", "ja"}) {
        if (localization.languageCode() != QLatin1String(language)) {
            ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
        }
        // Three languages in two themes give six files, each with its language and theme in the
        // name.
        for (const bool dark : {false, true}) {
            scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))
                                : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
            // The dialog dims what it covers: the theme's backdrop, as the
            // program's window paints it, not the platform's window grey.
            QPalette backdrop = host.palette();
            // Set again on each pass, because the colour comes from the theme just chosen.
            backdrop.setColor(QPalette::Window, scope.theme().scaffoldBackground());
            host.setPalette(backdrop);
            host.setAutoFillBackground(true);
            const TtsQueueDialog::Parts parts = open();
            const QImage image = renderAtTwiceTheSize(host, scope.theme().scaffoldBackground());
            const QString file =
                QStringLiteral("%1/tts_queue_1280x720_%2_%3.png").arg(directory, language, dark ? "dark" : "light");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
            // Without closing, the next pass would open its dialog over this one and both would be
            // in the picture.
            parts.route->close();
            settle();
        }
    }
}
