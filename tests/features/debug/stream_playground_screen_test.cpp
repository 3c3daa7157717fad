/*
 * Drives the stream playground page by mouse and key, over a database file in a temporary
 * directory. The fixture builds the page with an environment whose callbacks read the fixture's
 * flags, so a test sets failOpen, accountActive or the language first and then calls open(). From
 * there connect() and press() work the control panel, and waitForCards() reads what arrives in the
 * timeline. Delays run on a virtual clock, so a connection or a live id rotation ends when the
 * test advances it. Further tests cover row widths, id shortening, card initials and saved
 * screenshots.
 */
#include "features/debug/presentation/stream_playground_screen.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"
#include "features/debug/presentation/widgets/debug_info_row.h"
#include "features/debug/presentation/widgets/stream_control_panel.h"
#include "features/debug/presentation/widgets/stream_event_card.h"
#include "features/debug/presentation/widgets/stream_platform_card.h"
#include "features/debug/presentation/widgets/stream_timeline.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"
#include "support/untranslated_texts.h"
#include "features/debug/presentation/widgets/stream_empty_timeline.h"

#include <QRegularExpression>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The playground page over a temporary database on a virtual clock.
class StreamPlaygroundScreenTest : public ::testing::Test {
protected:
    StreamPlaygroundScreenTest()
    {
        loadLumoraFonts();
        theme.setAnimationsEnabled(false);
        localization.initialize();
    }
    // The page goes first because it refers to the theme, the localization and the clock, which
    // are destroyed after this body. The condition is always false, so the wait runs to its limit
    // of 100 and gives work still under way time to finish while the directory exists.
    ~StreamPlaygroundScreenTest() override
    {
        screen.reset();
        waitUntil([] { return false; }, 100);
    }

    // The callbacks capture the fixture and read failOpen and accountActive when they are called,
    // not when the environment is built. The clock and the translator are passed as plain pointers
    // to members, so the page must not outlive the fixture.
    StreamPlaygroundEnvironment environment()
    {
        StreamPlaygroundEnvironment env;
        env.clock = &clock;
        const QString path = directory.filePath(QStringLiteral("lumora.sqlite"));
        // Not a coroutine, since it has no co_await or co_return: the StateError leaves the call
        // itself before any task exists, and otherwise the task of openAt() is handed on as it is.
        env.openDatabase = [path, this]() -> QCoro::Task<std::unique_ptr<LumoraDatabase>> {
            if (failOpen)
                throw StateError(QStringLiteral("disk on fire"));
            return LumoraDatabase::openAt(path);
        };
        env.accountActivePlatforms = [this] { return accountActive; };
        env.translator = &localization;
        return env;
    }

    // Waits for either outcome, a controller or a creation error, so tests of a failing start use
    // it too and must check which one they got. A failed ASSERT leaves this helper but not the
    // calling test.
    void open(int width = 1280)
    {
        screen = std::make_unique<StreamPlaygroundScreen>(
            StreamPlaygroundViewContext{theme, localization, clock}, environment(), [this] { ++backs; });
        screen->resize(width, 860);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->controller() || screen->creationError(); }));
        settle();
    }
    // processEvents() does not reliably carry out deleteLater() here, outside a running event
    // loop, so deferred deletions are sent by hand. Several rounds are needed because handling one
    // event can post others, such as a layout pass after a widget is replaced.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Expects a platform that is not connected yet. The toggle button is asked for anew at each
    // step because it disappears while dialling and comes back afterwards, so a pointer kept from
    // before the click must not be used.
    void connect(StreamPlatform platform)
    {
        StreamPlatformCard *card = panel()->platformCard(platform);
        ASSERT_NE(card->toggleButton(), nullptr);
        QTest::mouseClick(card->toggleButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(card->spinner()->isVisibleTo(card)) << "a spinner while dialling";
        EXPECT_EQ(card->toggleButton(), nullptr);
        // The dialling delay counts on the virtual clock, which does not move by itself; without
        // this step the wait below would run out.
        clock.advance(220ms);
        ASSERT_TRUE(waitUntil([&] { return card->toggleButton() != nullptr; }));
        settle();
    }
    StreamControlPanel *panel() const { return screen->controlPanel(); }
    // Finds the button by its text in the current language, so the same key works after
    // setLanguage(). A key whose text is on no button fails here, with the key in the message.
    void press(const char *key)
    {
        LumoraButton *button = panel()->button(localization.text(QString::fromLatin1(key)));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits for exactly this number of cards in the whole timeline, counting those of earlier
    // steps. A miss is recorded without stopping the test, so the returned list can then have
    // another length.
    QList<StreamEventCard *> waitForCards(int count)
    {
        EXPECT_TRUE(waitUntil([&] { return screen->timeline()->cards().size() == count; }))
            << screen->timeline()->cards().size();
        settle();
        return screen->timeline()->cards();
    }

    QTemporaryDir directory;
    VirtualClock clock;
    LumoraThemeScope theme{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    QTemporaryDir localeFolder;
    LumoraLocalization localization{localeFolder.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    std::unique_ptr<StreamPlaygroundScreen> screen;
    bool failOpen = false;
    // Platforms on which the signed-in account counts as live. A list that is not empty makes the
    // page refuse to start, and the refusal names them in this order.
    QList<StreamPlatform> accountActive;
    // Running total of calls to the back callback that open() passes in. The callback does nothing
    // else, so the page stays open and one test can try several ways back in turn.
    int backs = 0;
};

TEST_F(StreamPlaygroundScreenTest, AFailedStartShowsItsErrorWithAWayBack)
{
    failOpen = true;
    open();
    // The text given to StateError in openDatabase must arrive unchanged, although it was thrown
    // and not returned.
    EXPECT_EQ(screen->creationError(), QStringLiteral("disk on fire")) << "the message, not the error's class";
    EXPECT_EQ(screen->errorTitle(), localization.text(QStringLiteral("ui.failedToInitializeLocalCoreStorage_9a150d")));
    ASSERT_NE(screen->backButton(), nullptr);
    EXPECT_TRUE(screen->backButton()->isVisibleTo(screen.get()));
    ASSERT_NE(screen->errorBackButton(), nullptr);
    QTest::mouseClick(screen->errorBackButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

// Opening the playground while the account is live: the page says so in its
// title, shows the whole refusal and closes by every way back.
TEST_F(StreamPlaygroundScreenTest, TheRefusalBesideALiveAccountIsWholeAndClosesEveryWay)
{
    accountActive = {StreamPlatform::twitch, StreamPlatform::tiktok};
    // Narrow enough that the refusal takes more than two lines.
    open(500);
    EXPECT_EQ(screen->errorTitle(), localization.text(QStringLiteral("ui.playgroundWaitsWhileYouAreLive_c70bee")));
    EXPECT_TRUE(screen->errorText().contains(QStringLiteral("Disconnect Twitch, TikTok of the signed-in account")))
        << screen->errorText().toStdString();
    EXPECT_FALSE(screen->errorText().contains(QStringLiteral("Bad state")));
    EXPECT_EQ(screen->title(), localization.text(QStringLiteral("ui.corePlayground_b3742a")));
    // Every line of the text fits its label.
    const QList<QLabel *> labels = screen->findChildren<QLabel *>();
    // The label is found by its text. heightForWidth() is the height the wrapped text needs at the
    // label's present width, so a smaller height would cut lines off. The second check makes sure
    // that a width of 500 really forces more than two lines; with a short text the first check
    // would prove little.
    for (QLabel *label : labels) {
        if (label->text() != screen->errorText())
            continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
        EXPECT_GT(label->heightForWidth(label->width()), label->fontMetrics().height() * 2)
            << "the refusal takes more than two lines at this width";
    }

    screen->setFocus();
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    QTest::keyClick(screen.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(backs, 2);
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 3);
}

TEST_F(StreamPlaygroundScreenTest, ClosingWhileTheDatabaseOpensLeavesNoCoreRunning)
{
    // Built by hand because open() would wait until the controller exists, and here the page must
    // go while the database is still opening.
    screen = std::make_unique<StreamPlaygroundScreen>(StreamPlaygroundViewContext{theme, localization, clock},
                                                      environment(), [] {});
    screen.reset();
    // The controller that arrives later shuts down and closes its file: a
    // new playground opens the same file and finds no open session.
    open();
    ASSERT_NE(screen->controller(), nullptr);
    EXPECT_FALSE(screen->controller()->activeSession().has_value());
}

TEST_F(StreamPlaygroundScreenTest, ThePanelStandsBesideTheTimelineFrom1050Pixels)
{
    // One pixel below the limit, then exactly on it: 1049 keeps the panel out of the row and 1050
    // puts it beside the timeline. The resize happens on the open page, so the switch must work
    // without rebuilding the page, and the back button must still answer afterwards.
    open(1049);
    EXPECT_FALSE(screen->showsPanelBesideTimeline());
    screen->resize(1050, 860);
    settle();
    EXPECT_TRUE(screen->showsPanelBesideTimeline());
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST_F(StreamPlaygroundScreenTest, ConnectedPlatformsCountTheirViewersAndEventsShowAsCards)
{
    open();
    EXPECT_TRUE(screen->timeline()->showsEmptyTimeline());
    connect(StreamPlatform::youtube);
    connect(StreamPlatform::kick);
    EXPECT_EQ(screen->viewersText(), QStringLiteral("149 viewers"));

    panel()->setSelectedPlatform(StreamPlatform::youtube);
    panel()->chatInput()->setText(QStringLiteral("   "));
    press("ui.message_68f414");
    settle();
    // No card will come to wait for, so the controller's events are read directly. The later
    // waitForCards(1) would also fail if the blank message arrived late.
    EXPECT_TRUE(screen->controller()->events().isEmpty()) << "blanks send nothing";
    panel()->chatInput()->setText(QStringLiteral("  hello there  "));
    press("ui.message_68f414");
    QList<StreamEventCard *> cards = waitForCards(1);
    EXPECT_TRUE(cards[0]->texts().contains(QStringLiteral("hello there")));

    // The button adds a second event and also renames the user on the card that is already shown,
    // which is why the loop checks both cards. The name before the override stays visible in
    // brackets.
    press("ui.userOverride_608f1a");
    cards = waitForCards(2);
    for (StreamEventCard *card : cards) {
        EXPECT_TRUE(card->texts().contains(QStringLiteral("RenamedUser"))) << card->texts().join('|').toStdString();
        EXPECT_TRUE(card->texts().contains(QStringLiteral("(HappyViewer)")));
    }

    panel()->setSelectedPlatform(StreamPlatform::kick);
    press("ui.blocked_99613c");
    cards = waitForCards(3);
    // Cards stand oldest first, so the blocked message is the last one. It still gets a card,
    // marked as kept out of the widget, the speech output and the summary.
    const QStringList blocked = cards.last()->texts();
    EXPECT_TRUE(blocked.contains(localization.text(QStringLiteral("ui.blacklisted_ba6e2b"))));
    for (const char *flag : {"widget: no", "tts: no", "summary: no"})
        EXPECT_TRUE(blocked.contains(QString::fromLatin1(flag))) << flag;
    EXPECT_TRUE(panel()->blacklistLine().contains(QStringLiteral("spoiler")));
    EXPECT_TRUE(panel()->databaseLine().startsWith(QStringLiteral("DB: ")));

    // Twitch was not connected in this test, so the gift ends as a line in the panel's status and
    // not as a card.
    panel()->setSelectedPlatform(StreamPlatform::twitch);
    press("ui.gift_8d0a32");
    settle();
    EXPECT_EQ(panel()->statusLine(), QStringLiteral("Twitch is not connected."));
}

// In Russian the feed names each event's type and the empty feed's hint
// follows the platforms: connect one, then send a test event; a platform
// without a live id and a rotated live id read in Russian too.
TEST_F(StreamPlaygroundScreenTest, TheFeedItsHintAndTheLiveIdsReadInTheInterfaceLanguage)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    open();
    ASSERT_TRUE(screen->timeline()->showsEmptyTimeline());
    // Asks for the empty timeline on each call, so no pointer to it is held while the platforms
    // connect and the timeline may be rebuilt.
    const auto hint = [&] { return screen->timeline()->emptyTimeline()->hintText(); };
    EXPECT_EQ(hint(), localization.text(QStringLiteral("ui.connectOneOrMoreFakePlatformsThen_c09821")));
    EXPECT_EQ(englishWordsIn(panel()->platformCard(StreamPlatform::kick)->statusLine()), QStringList());
    for (StreamPlatform platform : enumValues<StreamPlatform>())
        connect(platform);
    ASSERT_TRUE(screen->timeline()->showsEmptyTimeline());
    EXPECT_EQ(hint(), localization.text(QStringLiteral("ui.playgroundEmptyConnectedHint")))
        << "every platform is connected: the hint asks for an event, not a connection";

    panel()->setSelectedPlatform(StreamPlatform::youtube);
    panel()->chatInput()->setText(QStringLiteral("привет"));
    press("ui.message_68f414");
    press("ui.follow_66587a");
    const QList<StreamEventCard *> cards = waitForCards(2);
    EXPECT_TRUE(cards[0]->texts().contains(localization.text(QStringLiteral("ui.eventTypeMessage"))))
        << cards[0]->texts().join('|').toStdString();
    EXPECT_FALSE(cards[0]->texts().contains(QStringLiteral("Message")));
    EXPECT_TRUE(cards[1]->texts().contains(localization.text(QStringLiteral("ui.eventTypeFollow"))));
    // The summaries of what the buttons make read in Russian too.
    for (const char *button : {"ui.gift_8d0a32", "ui.subscription_8fde48", "ui.fiftyLikes_f706e2", "ui.ban_bfa1bf"})
        press(button);
    // The message and the follow from before plus the four buttons just pressed make six cards.
    const QList<StreamEventCard *> all = waitForCards(6);
    QStringList shown;
    for (StreamEventCard *card : all)
        shown += card->texts();
    // The translated text is cut at its first brace, since a placeholder is filled in on the card:
    // "A {n} b" would be searched for as "A ". The text needs words before that brace, because an
    // empty piece is found in every shown text and the count would no longer be 1.
    for (const char *summary : {"ui.eventSummaryFollowed", "ui.eventSummaryLikes"})
        EXPECT_EQ(shown.filter(localization.text(QString::fromLatin1(summary)).section(QLatin1Char('{'), 0, 0)).size(), 1)
            << summary << ": " << shown.join('|').toStdString();
    static const QRegularExpression englishSummary(
        QStringLiteral(R"(\b(started following|subscribed|likes|coins|permanently|Banned|Tier)\b)"));
    EXPECT_EQ(shown.filter(englishSummary), QStringList()) << shown.join('|').toStdString();

    panel()->setSelectedPlatform(StreamPlatform::twitch);
    press("ui.rotateLiveID_d743f7");
    const QString rotated = localization.text(QStringLiteral("ui.endedTheSessionAndRotatedLiveId_5d9dff"),
                                              {{QStringLiteral("platform"), QStringLiteral("Twitch")}});
    clock.advance(220ms);
    ASSERT_TRUE(waitUntil([&] { return panel()->statusLine() == rotated; })) << panel()->statusLine().toStdString();
    EXPECT_EQ(englishWordsIn(rotated), QStringList()) << rotated.toStdString();
}

// A label of the developer tabs wraps between words only: a word wider than
// the 64 px column ("connector", "Авторизация") widens the column.
TEST_F(StreamPlaygroundScreenTest, InfoRowLabelsAreNeverBrokenInsideAWord)
{
    const QFontMetrics metrics(theme.font(theme.textTheme().bodySmall));
    DebugInfoRow shortLabel(theme, QStringLiteral("API"), QStringLiteral("x"));
    EXPECT_EQ(shortLabel.labelWidth(), DebugInfoRow::minimumLabelWidth);
    DebugInfoRow english(theme, QStringLiteral("TikTok connector"), QStringLiteral("x"));
    // This label may wrap at its space, so the column has to hold its longest word and not the
    // whole text.
    EXPECT_GT(english.labelWidth(), metrics.horizontalAdvance(QStringLiteral("connector")));
    DebugInfoRow russian(theme, QString::fromUtf8("Авторизация"), QStringLiteral("x"));
    EXPECT_GT(russian.labelWidth(), metrics.horizontalAdvance(QString::fromUtf8("Авторизация")));
    // Aligning gives the rows one common width. The short label stood at the minimum before, so it
    // has to grow to match the two others.
    DebugInfoRow::align({&shortLabel, &english, &russian});
    const int widest = std::max(english.labelWidth(), russian.labelWidth());
    for (const DebugInfoRow *row : {&shortLabel, &english, &russian})
        EXPECT_EQ(row->labelWidth(), widest) << "one column for the rows of a tab";
}

struct CompactIdCase {
    std::optional<QString> id;
    QString shown;
};

class StreamCompactSessionIdTest : public ::testing::TestWithParam<CompactIdCase> {};

TEST_P(StreamCompactSessionIdTest, ShortensOnlyLongIds)
{
    EXPECT_EQ(streamPlaygroundCompactSessionId(GetParam().id), GetParam().shown);
}

// A missing id reads "none" and 18 letters stay whole. Of 26 letters the first eight and the last
// six remain around an ellipsis, 15 characters in all.
INSTANTIATE_TEST_SUITE_P(
    Ids, StreamCompactSessionIdTest,
    ::testing::Values(CompactIdCase{std::nullopt, QStringLiteral("none")},
                      CompactIdCase{QStringLiteral("abcdefghijklmnopqr"), QStringLiteral("abcdefghijklmnopqr")},
                      CompactIdCase{QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                                    QStringLiteral("abcdefgh") + QChar(0x2026) + QStringLiteral("uvwxyz")}));

TEST(StreamEventCardInitial, TakesTheFirstCodePointInUpperCase)
{
    EXPECT_EQ(StreamEventCard::initialOf(QStringLiteral("  ada")), QStringLiteral("A"));
    EXPECT_EQ(StreamEventCard::initialOf(QStringLiteral("   ")), QStringLiteral("?"));
    // This letter lies outside the basic plane and takes two UTF-16 units in a QString. Taking the
    // first QChar would give half a character, so the initial has to be cut by code point.
    EXPECT_EQ(StreamEventCard::initialOf(QString::fromUcs4(U"\U0001D4D0x", 2)), QString::fromUcs4(U"\U0001D4D0", 1));
}

// The page with a few events, and the refusal beside a live account, in
// both themes and in English, Russian and Japanese, at 1280 x 720.
class StreamPlaygroundScreenshotTest : public StreamPlaygroundScreenTest,
                                       public ::testing::WithParamInterface<std::tuple<bool, const char *>> {
protected:
    // Has to run before the page is built, so that the page starts in the theme and language of
    // the test parameter.
    void prepare()
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        theme.setTheme(dark() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        localization.setLanguage(QString::fromLatin1(language()));
    }
    bool dark() const { return std::get<0>(GetParam()); }
    const char *language() const { return std::get<1>(GetParam()); }
    // Renders at twice the size: a page of 1280 x 720 fills 2560 x 1440 pixels, while the ratio of
    // 2 lets the painter keep the page's own coordinates. The picture is written and not compared
    // with another, so a test fails here only if saving fails.
    void save(const QString &name)
    {
        const QString directoryPath =
            qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/debug");
        QDir().mkpath(directoryPath);
        QImage image(screen->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        screen->render(&painter);
        painter.end();
        // One arg() call with all four values fills the markers in a single pass, so a percent
        // sign in the directory path is not taken for a marker. A result is
        // "stream_playground_ru_dark.png".
        const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                 .arg(directoryPath, name, QString::fromLatin1(language()),
                                      dark() ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }
};

TEST_P(StreamPlaygroundScreenshotTest, Refusal)
{
    prepare();
    accountActive = {StreamPlatform::youtube, StreamPlatform::tiktok};
    screen = std::make_unique<StreamPlaygroundScreen>(StreamPlaygroundViewContext{theme, localization, clock},
                                                      environment(), [] {});
    screen->resize(1280, 720);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->creationError().has_value(); }));
    settle();
    save(QStringLiteral("stream_playground_refusal"));
}

TEST_P(StreamPlaygroundScreenshotTest, MainView)
{
    prepare();
    open(1280);
    // open() sets a height of 860, so the page is brought to the screenshot size before anything
    // is connected.
    screen->resize(1280, 720);
    connect(StreamPlatform::youtube);
    connect(StreamPlatform::twitch);
    screen->controller()->emitBurst();
    panel()->setSelectedPlatform(StreamPlatform::twitch);
    press("ui.blocked_99613c");
    // The burst and the blocked message together have to make five cards before the picture is
    // taken.
    waitForCards(5);
    settle();
    save(QStringLiteral("stream_playground"));
}

INSTANTIATE_TEST_SUITE_P(
    ThemesAndLanguages, StreamPlaygroundScreenshotTest,
    ::testing::Combine(::testing::Bool(), ::testing::Values("en", "ru", "ja")),
    [](const ::testing::TestParamInfo<std::tuple<bool, const char *>> &row) {
        // Gives names such as "ru_dark". GoogleTest accepts letters, digits and underscores here,
        // and the names must differ within the suite.
        return std::string(std::get<1>(row.param)) + (std::get<0>(row.param) ? "_dark" : "_light");
    });

} // namespace
