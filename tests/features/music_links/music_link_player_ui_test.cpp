/*
 * Builds the link player's widgets and the VK session card in code and reads back what they chose
 * to show. The surface tests push a model into MusicLinkPlayerSurface and compare its layer,
 * overlays and status text with a table row. The card tests run a real session controller over
 * cookies held in memory: change the cookies, await refresh(), then read the card. Two further
 * tests render the widgets in both themes and save PNG files. Texts are checked by key in the
 * surface and preview tests and by English localization in the card tests.
 */
#include "features/music_links/presentation/music_link_artwork.h"
#include "features/music_links/presentation/music_link_player_surface.h"
#include "features/music_links/presentation/music_link_track_preview.h"
#include "features/music_links/presentation/vk_music_debug_console.h"
#include "features/music_links/presentation/vk_music_session_card.h"
#include "features/music_links/application/vk_browser_cookies.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "core/common/lumora_exception.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/localization/lumora_localization.h"
#include "support/table_texts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Translates a key to itself in brackets, so "ui.x" becomes "[ui.x]". An expectation then proves
// which key a widget asked for, without depending on the wording in a language.
QString uiKey(const QString &key) { return QStringLiteral("[") + key + QStringLiteral("]"); }

// Gives every provider the same title, author and address, a VK one even for YouTube. Differences
// between two results therefore come from the provider or the interaction flag, not from the
// track's texts.
MusicLinkRequest uiRequest(MusicLinkProvider provider, bool requiresInteraction = false)
{
    MusicLinkTrack track;
    track.provider = provider;
    track.canonicalUrl = QStringLiteral("https://vk.com/audio-1_2");
    track.title = QStringLiteral("Night Drive");
    track.author = QStringLiteral("Neon Coast");
    track.requiresInteraction = requiresInteraction;
    return MusicLinkRequest(QStringLiteral("r1"), track,
                            SpotifySongRequester{QStringLiteral("twitch:ann"), QStringLiteral("Ann"), StreamPlatform::twitch,
                                                 std::nullopt},
                            UtcTime::fromMicros(1'700'000'000'000'000), SpotifySongRequestStatus::playing);
}

// One table row: the fields down to requiresInteraction feed the model, those from layer on are
// the expected results. Rows are filled by position and have several bools side by side, so
// reordering fields can change a row's meaning and still compile.
struct SurfaceCase {
    const char *name;
    // Without a provider the model gets no request at all, which is the case where nothing plays.
    std::optional<MusicLinkProvider> provider;
    bool visible;
    bool webViewReady;
    bool vkPlaying;
    std::optional<QString> error;
    bool requiresInteraction;
    MusicLinkPlayerSurface::Layer layer;
    bool cover;
    bool errorLayer;
    bool spinner;
    bool banner;
    // Compared with vkStatusText() for every row; an empty string means that no VK status is
    // expected.
    const char *vkStatus;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails,
// not the raw bytes of the struct.
void PrintTo(const SurfaceCase &c, std::ostream *out) { *out << c.name; }

class SurfaceFixture : public testing::Test {
protected:
    // GoogleTest creates fixtures without arguments, so these tests run on the dark theme by
    // default. The scope is built from clock and texts and must stay declared after them, because
    // members are initialized in declaration order.
    SurfaceFixture(bool dark = true)
        : scope(clock, texts, dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)))
    {
        // The tests read a widget right after changing its model and do not advance the clock, so
        // no transition may stand between the two.
        scope.setAnimationsEnabled(false);
    }
    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope;
};

class SurfaceLayers : public SurfaceFixture, public testing::WithParamInterface<SurfaceCase> {};

} // namespace

TEST_P(SurfaceLayers, DrawsWhatTheBindingNeeds)
{
    const SurfaceCase &c = GetParam();
    QWidget host;
    // A plain widget is enough as the page, since only its parent and size are checked. It starts
    // as a child of host, not of the surface.
    auto *webView = new QWidget(&host);
    MusicLinkPlayerSurface surface(scope, uiKey, nullptr);
    MusicLinkPlayerSurface::Model model;
    if (c.provider)
        model.request = uiRequest(*c.provider, c.requiresInteraction);
    model.webView = webView;
    model.webViewReady = c.webViewReady;
    model.visible = c.visible;
    model.errorText = c.error;
    model.vkPlaying = c.vkPlaying;
    surface.setModel(model);
    // The size is requested after the model is set. The hidden and emptyBox rows still expect 1 x
    // 1 below, which proves that the surface holds that size against a resize to 400 x 200.
    surface.resize(400, 200);
    EXPECT_EQ(surface.layer(), c.layer);
    EXPECT_EQ(surface.showsVkCover(), c.cover);
    EXPECT_EQ(surface.showsErrorLayer(), c.errorLayer);
    EXPECT_EQ(surface.showsSpinner(), c.spinner);
    EXPECT_EQ(surface.showsInteractionBanner(), c.banner);
    EXPECT_EQ(surface.vkStatusText(), QString::fromUtf8(c.vkStatus));
    if (c.layer == MusicLinkPlayerSurface::Layer::hidden) {
        // One pixel on screen; the page keeps its full layout size.
        EXPECT_EQ(surface.size(), QSize(1, 1));
        EXPECT_EQ(webView->size(), QSize(960, 640));
    }
    if (c.layer == MusicLinkPlayerSurface::Layer::emptyBox) {
        EXPECT_EQ(surface.size(), QSize(1, 1));
    }
    // The surface never owns the page: it survives a rebuild to nothing.
    surface.setModel({});
    EXPECT_EQ(surface.layer(), MusicLinkPlayerSurface::Layer::none);
    EXPECT_NE(webView->parentWidget(), &surface);
    // Deleting the page here, while host still exists, also removes it from its parent's children,
    // so host does not delete it a second time.
    delete webView;
}

const QString startingKey = uiKey(QStringLiteral("ui.startingVKMusic_1fa30f"));
const QString playingKey = uiKey(QStringLiteral("ui.playingThroughVKMusic_875d05"));

// Neighbouring rows differ in few inputs, to show what decides. hidden_page and
// hidden_before_ready differ only in webViewReady, which turns the layer from hidden into
// emptyBox. For VK, starting shows cover and spinner, playing drops the spinner, and an error
// replaces the cover with the error layer. The lambda at the end makes each row's name part of its
// test name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layers, SurfaceLayers,
    testing::Values(
        SurfaceCase{"nothing_plays", std::nullopt, true, true, false, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::none, false, false, false, false, ""},
        SurfaceCase{"yandex_visible", MusicLinkProvider::yandex, true, false, false, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::emptyBox, false, false, false, false, ""},
        SurfaceCase{"hidden_page", MusicLinkProvider::youtube, false, true, false, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::hidden, false, false, false, false, ""},
        SurfaceCase{"hidden_before_ready", MusicLinkProvider::youtube, false, false, false, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::emptyBox, false, false, false, false, ""},
        SurfaceCase{"vk_starting", MusicLinkProvider::vk, true, false, false, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::framed, true, false, true, false, "[ui.startingVKMusic_1fa30f]"},
        SurfaceCase{"vk_playing", MusicLinkProvider::vk, true, true, true, std::nullopt, false,
                    MusicLinkPlayerSurface::Layer::framed, true, false, false, false, "[ui.playingThroughVKMusic_875d05]"},
        SurfaceCase{"vk_failed", MusicLinkProvider::vk, true, true, false, QStringLiteral("<b>VK</b> failed"), false,
                    MusicLinkPlayerSurface::Layer::framed, false, true, false, false, ""},
        SurfaceCase{"youtube_needs_interaction", MusicLinkProvider::youtube, true, true, false, std::nullopt, true,
                    MusicLinkPlayerSurface::Layer::framed, false, false, false, true, ""}),
    [](const testing::TestParamInfo<SurfaceCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(SurfaceFixture, TheTrackPreviewShowsTheAddressWithoutAnAuthorAndTheProvidersPlaceholder)
{
    MusicLinkTrack track = uiRequest(MusicLinkProvider::youtube).track();
    // An author of spaces only must count as no author; the subtitle then falls back to the
    // track's address.
    track.author = QStringLiteral("   ");
    int played = 0;
    MusicLinkTrackPreview preview(scope, nullptr, uiKey, track, [&played] { ++played; }, true);
    EXPECT_EQ(preview.subtitle(), track.canonicalUrl);
    EXPECT_EQ(preview.artwork()->placeholderIcon(), QStringLiteral("assets/svg/play.svg"));
    EXPECT_TRUE(preview.playButton()->isEnabled());
    EXPECT_EQ(preview.playButton()->label(), uiKey(QStringLiteral("ui.queuePlay_5fe884")));

    // VK and Yandex share the music icon where YouTube has the play icon. With a real author the
    // subtitle is that author, and the last constructor argument, false here, disables the play
    // button.
    for (const MusicLinkProvider provider : {MusicLinkProvider::vk, MusicLinkProvider::yandex}) {
        MusicLinkTrack other = uiRequest(provider).track();
        MusicLinkTrackPreview disabled(scope, nullptr, uiKey, other, [] {}, false);
        EXPECT_EQ(disabled.subtitle(), QStringLiteral("Neon Coast"));
        EXPECT_EQ(disabled.artwork()->placeholderIcon(), QStringLiteral("assets/svg/music.svg"));
        EXPECT_FALSE(disabled.playButton()->isEnabled());
    }
}

TEST(VkDebugConsoleText, KeepsOnlyVkAndPauseResumeLines)
{
    // The samples cover a VK line, an upper-case PAUSE, a lower-case resume, a scheduling line and
    // a persistence failure. Only the scheduling line, trace[3], is dropped; the failure stays
    // although it mentions neither VK nor pausing.
    const QStringList trace{QStringLiteral("10:00:00.000 player vk bridge ready"),
                            QStringLiteral("10:00:00.100 PLAYER APPLY PAUSE request=x"),
                            QStringLiteral("10:00:00.200 player apply resume request=x"),
                            QStringLiteral("10:00:00.300 schedule enter qLink=1"),
                            QStringLiteral("10:00:00.400 [DazuzOror][Links] persistence failed")};
    EXPECT_EQ(VkMusicDebugConsole::consoleText(trace, QStringLiteral("empty")),
              QStringList({trace[0], trace[1], trace[2], trace[4]}).join(QLatin1Char('\n')));
    // When the filter leaves no line, the caller's fallback text is returned in place of an empty
    // string.
    EXPECT_EQ(VkMusicDebugConsole::consoleText({trace[3]}, QStringLiteral("empty")), QStringLiteral("empty"));
}

// Pictures of the VK cover, a failure and the preview row, light and dark.
TEST(LinkPlayerScreenshots, DrawsTheCoverTheFailureAndThePreview)
{
    for (const bool dark : {false, true}) {
        VirtualClock clock;
        TableTexts texts;
        LumoraThemeScope scope(clock, texts, dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))
                                           : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        scope.setAnimationsEnabled(false);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x11, 0x14, 0x1C) : QColor(0xF6, 0xF7, 0xFB));
        page.setPalette(palette);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(12);
        // The raw pointers need no delete: adding a widget to the page's layout makes the page its
        // parent. The page is declared after the scope and so is destroyed, with its children,
        // before it.
        auto *cover = new MusicLinkPlayerSurface(scope, uiKey, nullptr);
        MusicLinkPlayerSurface::Model model;
        model.request = uiRequest(MusicLinkProvider::vk);
        model.visible = true;
        cover->setModel(model);
        column->addWidget(cover);
        auto *failed = new MusicLinkPlayerSurface(scope, uiKey, nullptr);
        // The same model is reused, so visible stays true from the cover above; only the request
        // and the error text change.
        model.request = uiRequest(MusicLinkProvider::youtube);
        model.errorText = QStringLiteral("Link player error 150.");
        failed->setModel(model);
        column->addWidget(failed);
        auto *preview =
            new MusicLinkTrackPreview(scope, nullptr, uiKey, uiRequest(MusicLinkProvider::vk).track(), [] {}, true);
        column->addWidget(preview);
        page.resize(420, 560);
        page.show();
        QCoreApplication::processEvents();
        // Twice the pixels with a device pixel ratio of 2 gives a sharp picture at the same
        // logical size: a 420 x 560 page becomes 840 x 1120 pixels.
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // A new QImage holds uninitialized memory, so it is cleared before anything is painted on
        // it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        page.render(&painter);
        painter.end();
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music_links");
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(directory);
        const QString file = QStringLiteral("%1/link_player_%2.png").arg(directory, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        EXPECT_GE(cover->height(), 200);
        // On a 420 px page the preview's title is shown whole.
        const auto *title = preview->findChild<LumoraText *>(QStringLiteral("musicLinkPreviewTitle"));
        // The lookup goes by object name; renaming that object in the preview makes this null, and
        // the assertion stops before the dereference below.
        ASSERT_NE(title, nullptr);
        // shownText() is compared, not the text that was set, so a shortened title would fail
        // here.
        EXPECT_EQ(title->shownText(), QStringLiteral("Night Drive"));
    }
}

namespace {

// The profile's cookies by origin; listing fails with `failure` when set.
class ScriptedVkCookies final : public VkBrowserCookies {
public:
    QCoro::Task<void> ensureReady() override { co_return; }
    QCoro::Task<QStringList> cookieNames(QUrl origin) override
    {
        // Thrown inside a coroutine, the error is kept in the task and reaches whoever awaits it,
        // not the plain call.
        if (failure)
            throw StateError(*failure);
        // An origin without an entry yields an empty list, which the session reads as not
        // connected.
        co_return names.value(origin.toString());
    }
    // Removes by exact name and ignores `failure`, which affects listing only.
    QCoro::Task<void> deleteCookie(QString name, QUrl origin) override
    {
        names[origin.toString()].removeAll(name);
        co_return;
    }

    QHash<QString, QStringList> names;
    std::optional<QString> failure;
};

// The session card over a real session controller on scripted cookies, in
// English.
class VkSessionCardTest : public testing::Test {
protected:
    VkSessionCardTest()
    {
        loadLumoraFonts();
        localization.initialize();
        scope.setAnimationsEnabled(false);
        // The cookie table is keyed by origin.toString(), so signIn() and the checks must spell
        // this origin identically, without a trailing slash.
        site.sessionOrigins = {QUrl(QStringLiteral("https://vk.test"))};
        site.signOutOrigins = site.sessionOrigins;
    }

    // The callbacks count the clicks. Disconnecting also awaits the session's own disconnect, so
    // the new state is there as soon as the click returns. The session is captured by reference
    // and must outlive the card.
    std::unique_ptr<VkMusicSessionCard> card(VkMusicBrowserSessionController &session)
    {
        return std::make_unique<VkMusicSessionCard>(
            scope, [this](const QString &key) { return localization.text(key); }, session, [this] { ++connects; },
            [this, &session] {
                ++disconnects;
                awaitTask(session.disconnect());
            });
    }
    // Stores two cookies, the first in upper case with a suffix. The test later expects an empty
    // list after disconnecting, so the second cookie has to go as well.
    void signIn() { cookies.names[QStringLiteral("https://vk.test")] = {QStringLiteral("REMIXSID_a1"), QStringLiteral("remixlang")}; }
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    // A failed ASSERT leaves only this helper, not the calling test; the caller's counter checks
    // then fail too, since no click was sent.
    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget->isVisibleTo(widget->window()));
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }

    QTemporaryDir textsFolder;
    // Declaration order matters here: the localization needs the folder's path, and the scope
    // needs both the clock and the localization.
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    VkMusicSite site;
    ScriptedVkCookies cookies;
    int connects = 0;
    int disconnects = 0;
};

} // namespace

TEST_F(VkSessionCardTest, FollowsTheSessionAndRunsItsActions)
{
    VkMusicBrowserSessionController session(cookies, site);
    QWidget window;
    auto shown = card(session);
    // Both the window and the unique_ptr now refer to the card. The unique_ptr is declared later,
    // so it deletes the card first, and that detaches it from the window.
    shown->setParent(&window);
    window.resize(720, 160);
    shown->resize(720, 160);
    window.show();

    // Checking: nothing can be done yet.
    EXPECT_EQ(shown->stateChip()->label(), text("ui.checking_97876b"));
    EXPECT_FALSE(shown->connectButton()->isEnabled());
    EXPECT_FALSE(shown->disconnectButton()->isVisible());

    // Signed out: "Connect VK" starts the sign-in.
    awaitTask(session.refresh());
    EXPECT_EQ(shown->stateChip()->label(), text("ui.notConnected_8b02f3"));
    EXPECT_EQ(shown->stateChip()->tone(), LumoraChipTone::neutral);
    EXPECT_EQ(shown->hintText(), text("ui.connectOnceSoVKMusicLinksDo_c1b51c"));
    EXPECT_EQ(shown->connectButton()->label(), text("ui.connectVK_8f1e9b"));
    EXPECT_FALSE(shown->disconnectButton()->isVisible());
    click(shown->connectButton());
    EXPECT_EQ(connects, 1);

    // Signed in: "Open VK" and "Disconnect", which signs out.
    signIn();
    awaitTask(session.refresh());
    EXPECT_EQ(shown->stateChip()->label(), text("ui.connected_c2f9b7"));
    EXPECT_EQ(shown->stateChip()->tone(), LumoraChipTone::success);
    EXPECT_EQ(shown->hintText(), text("ui.vkLoginIsStoredOnlyInThe_15815c"));
    EXPECT_EQ(shown->connectButton()->label(), text("ui.openVK_7333ff"));
    click(shown->connectButton());
    // The same button calls the same callback in both states; only its label changes, so the count
    // goes from 1 to 2.
    EXPECT_EQ(connects, 2);
    click(shown->disconnectButton());
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(session.state(), VkMusicBrowserSessionState::disconnected);
    // Checks the cookie table itself: signing out must delete the cookies, not merely change the
    // reported state.
    EXPECT_TRUE(cookies.names.value(QStringLiteral("https://vk.test")).isEmpty());
    EXPECT_EQ(shown->connectButton()->label(), text("ui.connectVK_8f1e9b"));
    EXPECT_FALSE(shown->disconnectButton()->isVisible());

    // Failed: the failure shows as plain text and the sign-in can be tried again.
    cookies.failure = QStringLiteral("<b>cookies</b> unavailable");
    awaitTask(session.refresh());
    EXPECT_EQ(shown->stateChip()->label(), text("ui.notConnected_8b02f3"));
    // The error's own "Bad state: " prefix is part of the shown text, and the tags come back
    // literally.
    EXPECT_EQ(shown->errorText(), QStringLiteral("Bad state: <b>cookies</b> unavailable"));
    EXPECT_TRUE(shown->connectButton()->isEnabled());
    cookies.failure.reset();
    awaitTask(session.refresh());
    // A refresh that succeeds must also clear the error left by the previous one.
    EXPECT_TRUE(shown->errorText().isEmpty());
}

// The card in each state, light and dark, in build/artifacts/music/.
TEST_F(VkSessionCardTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        // Checking, signed out, signed in and failed; the sessions outlive the page.
        std::vector<std::unique_ptr<ScriptedVkCookies>> stores;
        // Sessions refer to their stores, so the stores sit behind unique_ptr and keep their
        // addresses while the vector grows. Destruction runs in reverse: page with its cards, then
        // sessions, then stores.
        std::vector<std::unique_ptr<VkMusicBrowserSessionController>> sessions;
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, scope.theme().scaffoldBackground());
        page.setPalette(palette);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        for (int state = 0; state < 4; ++state) {
            stores.push_back(std::make_unique<ScriptedVkCookies>());
            if (state == 2)
                stores.back()->names[QStringLiteral("https://vk.test")] = {QStringLiteral("remixsid")};
            if (state == 3)
                stores.back()->failure = QStringLiteral("The browser profile could not list its cookies.");
            sessions.push_back(std::make_unique<VkMusicBrowserSessionController>(*stores.back(), site));
            // State 0 is never refreshed, which leaves its card at "checking"; the other three are
            // refreshed after their cookies or failure are in place.
            if (state > 0)
                awaitTask(sessions.back()->refresh());
            // The layout gives the card to the page, so the unique_ptr must let go of it or it
            // would be deleted twice.
            column->addWidget(card(*sessions.back()).release());
        }
        column->addStretch(1);
        page.resize(800, 560);
        page.show();
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        // Every text shows all its lines.
        for (LumoraText *text : page.findChildren<LumoraText *>()) {
            if (text->isVisible()) {
                // A label lower than the height its text needs at the current width would cut off
                // lines; the text is printed to identify it.
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            }
        }
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        page.render(&image);
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music");
        QDir().mkpath(directory);
        const QString file =
            QStringLiteral("%1/vk_session_card_%2.png").arg(directory, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }
}
