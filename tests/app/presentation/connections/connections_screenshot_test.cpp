/*
 * Renders the connections page and the TikTok details dialog to PNG files, checking layout,
 * language and controls along the way, and tests that connector errors worded in English reach the
 * cards translated. The fixtures join a live localization object to ConnectionsUiTest, whose
 * context, facade and devTools feed the screen under test. A test sets theme and language first,
 * then links platforms and puts their states on the facade, and only then builds the screen.
 * Sizes, texts and pixels are read after settle(), once the pending layout work has run.
 */
#include "ui/localization/lumora_localization.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "app/presentation/connections/connection_card.h"
#include "app/presentation/connections/connections_screen.h"
#include "app/presentation/connections/tiktok_connection_card.h"
#include "connections_fixture.h"
#include "support/untranslated_texts.h"
#include "ui/localization/core_message_text.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <tuple>

namespace {

// Held as a base class and not as a member because ConnectionsUiTest takes the address of
// localization in its constructor. Bases are built in the order they are listed, so the fixtures
// below must keep this one first.
struct ScreenshotTexts {
    ScreenshotTexts() { localization.initialize(); }
    // Must stay above localization, whose initializer asks this directory for its path. The
    // reverse order on destruction also keeps the folder in place until localization is gone.
    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("en")};
};

// The connections page at the three grid widths, light and dark, with each
// card in a different state; written to build/artifacts/shell/.
class ConnectionsScreenshotTest : private ScreenshotTexts,
                                  public ConnectionsUiTest,
                                  public ::testing::WithParamInterface<std::tuple<bool, int, const char *, bool>> {
protected:
    ConnectionsScreenshotTest() : ConnectionsUiTest(&localization) {}
    // ScreenshotTexts is a private base, so the test bodies, which are derived classes, cannot
    // reach localization themselves. This wrapper is their way to it.
    bool setLanguage(const char *code) { return localization.setLanguage(QString::fromLatin1(code)); }
};

TEST_P(ConnectionsScreenshotTest, WritesThePage)
{
    const auto [dark, columns, language, firstVisit] = GetParam();
    // A false result is accepted for "en" alone, the language localization was constructed with.
    // For the other languages it stops the test, since the checks for leftover English would
    // otherwise run on the wrong texts.
    ASSERT_TRUE(setLanguage(language) || QByteArray(language) == "en");
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    if (firstVisit) {
        // Nothing linked yet but Twitch, whose permissions need renewing: the
        // longest descriptions and the warnings.
        link(StreamPlatform::twitch, true);
    } else {
        link(StreamPlatform::twitch);
        link(StreamPlatform::youtube);
        link(StreamPlatform::tiktok);
        link(StreamPlatform::kick);
        // These states follow the link() calls and give the four cards four different statuses, so
        // that one picture shows waiting, connected, retry and ready side by side.
        facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::waitingForStream));
        facade.setConnection(PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                QStringLiteral("Streamer"), 128, true, QStringLiteral("stream-1")));
        // The last argument is the connection's error text. It is given in English, so the Russian
        // and Japanese runs also need it translated to pass the check for English words below.
        facade.setConnection(PlatformConnection(StreamPlatform::youtube, PlatformConnectionStatus::retryAvailable,
                                                QStringLiteral("Streamer"), 0, false, std::nullopt, std::nullopt,
                                                QStringLiteral("Not found")));
        facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::ready));
    }

    ConnectionsScreen screen(context, facade, devTools);
    // One window width for each column count: 1180 for three, 900 for two and 640 for one. The
    // grid picks its columns itself, and the assertion after the layout confirms that it picked
    // the expected number.
    const int width = columns == 3 ? 1180 : columns == 2 ? 900 : 640;
    screen.resize(width, 820);
    screen.show();
    settle();
    // Asks for the same size again once the window is shown and settled, so the column count is
    // judged at the requested width even if showing the window changed it.
    screen.resize(width, 820);
    settle();
    ASSERT_EQ(screen.grid()->columns(), columns) << "grid width " << screen.grid()->width();
    // Every card has the room its content asks for: nothing is cut or
    // hidden behind its buttons, in any language.
    for (QWidget *card : screen.grid()->findChildren<ConnectionCard *>(Qt::FindDirectChildrenOnly)) {
        // The lower bound for a card whatever its content; longer texts may make it taller. The
        // loop looks at direct children of the grid only, so nested widgets are not measured.
        EXPECT_GE(card->height(), 214);
        // Compares the real height with what the content needs at the real width, as wrapped text
        // grows taller when the card gets narrower. A widget without such a dependency reports -1
        // in Qt, which passes.
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->metaObject()->className();
    }
    // Grows the window to the page's preferred height, with 820 as the minimum, so that the
    // picture holds the whole page and not just the part that fits. It comes after the card
    // checks, which apply to the normal window height.
    screen.resize(width, std::max(820, screen.sizeHint().height()));
    settle();
    // Every text of the page comes from the tables: nothing English in Russian or Japanese.
    if (QByteArray(language) != "en") {
        // Collects the offending texts with their English words and checks the list once, so a
        // single failure names them all instead of stopping at the first.
        QStringList english;
        for (const QString &text : shownTexts(&screen))
            if (const QStringList words = englishWordsIn(text); !words.isEmpty())
                english.append(QStringLiteral("\"%1\" (%2)").arg(text.simplified(), words.join(QStringLiteral(", "))));
        EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
    }

    EXPECT_TRUE(everyClickableIsAControl(screen));
    // The home screen paints the page background behind its sections.
    QImage image = renderAtTwiceTheSize(screen, scope.theme().scaffoldBackground());
    // The pictures go to the folder named by TEST_ARTIFACTS, or to the system's temporary folder
    // when that variable is unset.
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(output);
    // The name carries all four parameters, so no run overwrites another's picture. Dark, three
    // columns, Russian and first visit give connections_new_3col_ru_dark.png.
    const QString file =
        QStringLiteral("%1/connections_%2%3col_%4_%5.png")
            .arg(output, QLatin1String(firstVisit ? "new_" : ""))
            .arg(columns)
            .arg(QLatin1String(language), QLatin1String(dark ? "dark" : "light"));
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    // Samples one pixel in 17 in both directions, which is enough to tell a drawn page from an
    // empty one at little cost. At least 13 different colours must turn up, while a plain
    // background would give one.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 17)
        for (int x = 0; x < image.width(); x += 17)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 12) << "the page looks blank";

    // Every confirmation and dialog the cards open (disconnect, unlink, the
    // details) reads the language too, the kit's own Cancel included.
    if (QByteArray(language) != "en" && columns == 3 && !dark) {
        QStringList english;
        // The callback receives each opened overlay together with a name for what opened it, which
        // goes in front of the text in the failure message. The second callback lets the page
        // settle between steps.
        const int dialogs = openEveryDialogUnder(
            &screen, &screen,
            [&](QWidget *overlay, const QString &opener) {
                for (const QString &text : shownTexts(overlay))
                    if (const QStringList words = englishWordsIn(text); !words.isEmpty())
                        english.append(QStringLiteral("%1: \"%2\" (%3)")
                                           .arg(opener, text.simplified(), words.join(QStringLiteral(", "))));
            },
            [this] { settle(); });
        // Guards against a pass with nothing opened, where the list of English texts would be
        // empty too. On a first visit only Twitch is linked, so one dialog is enough; with four
        // linked platforms at least three are expected.
        EXPECT_GE(dialogs, firstVisit ? 1 : 3) << "the cards' confirmations were opened";
        EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
    }
}

class ConnectionsDialogScreenshotTest : private ScreenshotTexts,
                                        public ConnectionsUiTest,
                                        public ::testing::WithParamInterface<bool> {
protected:
    ConnectionsDialogScreenshotTest() : ConnectionsUiTest(&localization) {}
};

// The TikTok details dialog in developer mode over the page.
TEST_P(ConnectionsDialogScreenshotTest, WritesTheTikTokDetails)
{
    const bool dark = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    // Developer mode is switched on before the screen is built, and the dialog is then expected to
    // hold the TikTokAutoConnectSetting looked up below.
    devTools.setEnabled(true);
    link(StreamPlatform::tiktok);
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::ready));

    // The screen sits inside a plain window because the dialog is looked up as an overlay of that
    // window. Rendering the window later puts page and dialog into the same picture.
    QWidget window;
    window.resize(1180, 820);
    ConnectionsScreen screen(context, facade, devTools, &window);
    screen.resize(window.size());
    window.show();
    settle();
    screen.tiktokCard()->panel()->openDetails();
    settle();
    // Has to stop the test on failure, because the next lines call first() on this list and an
    // empty list has no first element.
    ASSERT_EQ(LumoraOverlay::openOverlays(&window).size(), 1);
    EXPECT_NE(LumoraOverlay::openOverlays(&window).first()->findChild<TikTokAutoConnectSetting *>(), nullptr);
    for (ConnectionNotice *notice : LumoraOverlay::openOverlays(&window).first()->findChildren<ConnectionNotice *>())
        EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << "every line of the notice shows";

    QImage image = renderAtTwiceTheSize(window, scope.theme().scaffoldBackground());
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(output);
    const QString file = QStringLiteral("%1/connections_tiktok_details_%2.png").arg(output).arg(dark ? "dark" : "light");
    ASSERT_TRUE(image.save(file)) << file.toStdString();
}

// Protected inheritance, unlike in the fixtures above, because the test body itself calls
// localization.setLanguage().
class ConnectorErrorTextTest : protected ScreenshotTexts, public ConnectionsUiTest {
protected:
    ConnectorErrorTextTest() : ConnectionsUiTest(&localization) {}

    // The page shows the connection's `error` in the interface language.
    void expectTranslated(const QString &error)
    {
        // Built anew for every error, so the caller has to set the language and put the error on
        // the facade before calling.
        ConnectionsScreen screen(context, facade, devTools);
        screen.resize(1180, 820);
        screen.show();
        settle();
        const QStringList texts = shownTexts(&screen);
        // The two checks work as a pair. If coreMessageText() had no translation and gave the
        // English back, the text could not be both absent and present, so a missing table entry
        // fails the test whichever way the card behaves.
        EXPECT_FALSE(texts.contains(error)) << "the card shows the connector's English: " << error.toStdString();
        EXPECT_TRUE(texts.contains(coreMessageText(localization, error))) << "the card shows the error: " << error.toStdString();
        QStringList english;
        for (const QString &text : texts)
            if (const QStringList words = englishWordsIn(text); !words.isEmpty())
                english.append(QStringLiteral("\"%1\" (%2)").arg(text.simplified(), words.join(QStringLiteral(", "))));
        EXPECT_TRUE(english.isEmpty()) << error.toStdString() << ":\n" << english.join(QLatin1Char('\n')).toStdString();
    }
};

// A connector words its errors in English, and the stored connection state
// keeps them so; the card shows them in the streamer's language.
TEST_F(ConnectorErrorTextTest, TheCardShowsTheConnectorsErrorInTheStreamersLanguage)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    link(StreamPlatform::youtube);
    // Some of these end in a variable reason, such as "Service Unavailable", after a fixed
    // sentence. The check for English words covers that tail as well as the sentence.
    const QString errors[] = {
        QStringLiteral("YouTube live chat transport closed unexpectedly. Automatic reconnect attempts were exhausted."),
        QStringLiteral("YouTube has not made Live Chat available yet. Lumora will keep checking automatically. If it "
                       "remains unavailable, enable Live Chat in YouTube Studio."),
        QStringLiteral("YouTube API quota is temporarily unavailable. Lumora stopped all YouTube retries to avoid "
                       "spending more quota. Too Many Requests"),
        QStringLiteral("YouTube authorization needs to be renewed."),
        QStringLiteral("Could not switch YouTube broadcast: Service Unavailable"),
    };
    // The attempt counts and the delay, such as 3/5 and 4s, change from one message to the next,
    // so the translation has to carry them over instead of matching whole fixed texts.
    const QString tiktokErrors[] = {
        QStringLiteral("TikTok LIVE disconnected. Reconnecting 2/5…"),
        QStringLiteral("TikTok LIVE reconnect 3/5 failed. Retrying in 4s…"),
        QStringLiteral("TikTok LIVE reconnect 1/5 failed: Bad Gateway"),
    };
    for (const QString &error : errors) {
        facade.setConnection(PlatformConnection(StreamPlatform::youtube, PlatformConnectionStatus::retryAvailable,
                                                QStringLiteral("Streamer"), 0, false, std::nullopt, std::nullopt, error));
        expectTranslated(error);
    }
    link(StreamPlatform::twitch);
    // Here the status is connected and the error comes along with it: a working connection must
    // show its message translated too.
    for (const QString &error : {QStringLiteral("Twitch connected, but optional EventSub setup failed: Bad state: "
                                                "Service Unavailable")}) {
        facade.setConnection(PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                QStringLiteral("Streamer"), 3, true, QStringLiteral("stream-1"),
                                                std::nullopt, error));
        expectTranslated(error);
    }
    link(StreamPlatform::tiktok);
    for (const QString &error : tiktokErrors) {
        facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::reconnecting,
                                                QStringLiteral("Streamer"), 0, false, std::nullopt, std::nullopt, error));
        expectTranslated(error);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ConnectionsDialogScreenshotTest, ::testing::Bool(),
                         [](const auto &row) { return std::string(row.param ? "dark" : "light"); });

// Gives 2 x 3 x 3 x 2 = 36 runs over theme, column count, language and first visit.
INSTANTIATE_TEST_SUITE_P(Themes, ConnectionsScreenshotTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(3, 2, 1),
                                            ::testing::Values("en", "ru", "ja"), ::testing::Bool()),
                         [](const auto &row) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, so all four values go in, for example
                             // dark_3columns_ru_firstVisit.
                             return std::string(std::get<0>(row.param) ? "dark" : "light") + "_"
                                    + std::to_string(std::get<1>(row.param)) + "columns_" + std::get<2>(row.param)
                                    + (std::get<3>(row.param) ? "_firstVisit" : "");
                         });

} // namespace
