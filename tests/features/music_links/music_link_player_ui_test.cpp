#include "features/music_links/presentation/music_link_artwork.h"
#include "features/music_links/presentation/music_link_player_surface.h"
#include "features/music_links/presentation/music_link_track_preview.h"
#include "features/music_links/presentation/vk_music_debug_console.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString uiKey(const QString &key) { return QStringLiteral("[") + key + QStringLiteral("]"); }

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

struct SurfaceCase {
    const char *name;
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
    const char *vkStatus;
};

void PrintTo(const SurfaceCase &c, std::ostream *out) { *out << c.name; }

class SurfaceFixture : public testing::Test {
protected:
    SurfaceFixture(bool dark = true)
        : scope(clock, dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)))
    {
        scope.setAnimationsEnabled(false);
    }
    VirtualClock clock;
    LumoraThemeScope scope;
};

class SurfaceLayers : public SurfaceFixture, public testing::WithParamInterface<SurfaceCase> {};

} // namespace

TEST_P(SurfaceLayers, DrawsWhatTheBindingNeeds)
{
    const SurfaceCase &c = GetParam();
    QWidget host;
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
    if (c.layer == MusicLinkPlayerSurface::Layer::emptyBox)
        EXPECT_EQ(surface.size(), QSize(1, 1));
    // The surface never owns the page: it survives a rebuild to nothing.
    surface.setModel({});
    EXPECT_EQ(surface.layer(), MusicLinkPlayerSurface::Layer::none);
    EXPECT_NE(webView->parentWidget(), &surface);
    delete webView;
}

const QString startingKey = uiKey(QStringLiteral("ui.startingVKMusic_1fa30f"));
const QString playingKey = uiKey(QStringLiteral("ui.playingThroughVKMusic_875d05"));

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
    [](const testing::TestParamInfo<SurfaceCase> &info) { return std::string(info.param.name); });

TEST_F(SurfaceFixture, TheTrackPreviewShowsTheAddressWithoutAnAuthorAndTheProvidersPlaceholder)
{
    MusicLinkTrack track = uiRequest(MusicLinkProvider::youtube).track();
    track.author = QStringLiteral("   ");
    int played = 0;
    MusicLinkTrackPreview preview(scope, nullptr, uiKey, track, [&played] { ++played; }, true);
    EXPECT_EQ(preview.subtitle(), track.canonicalUrl);
    EXPECT_EQ(preview.artwork()->placeholderIcon(), QStringLiteral("assets/svg/play.svg"));
    EXPECT_TRUE(preview.playButton()->isEnabled());
    EXPECT_EQ(preview.playButton()->label(), uiKey(QStringLiteral("ui.queuePlay_5fe884")));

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
    const QStringList trace{QStringLiteral("10:00:00.000 player vk bridge ready"),
                            QStringLiteral("10:00:00.100 PLAYER APPLY PAUSE request=x"),
                            QStringLiteral("10:00:00.200 player apply resume request=x"),
                            QStringLiteral("10:00:00.300 schedule enter qLink=1"),
                            QStringLiteral("10:00:00.400 [DazuzOror][Links] persistence failed")};
    EXPECT_EQ(VkMusicDebugConsole::consoleText(trace, QStringLiteral("empty")),
              QStringList({trace[0], trace[1], trace[2], trace[4]}).join(QLatin1Char('\n')));
    EXPECT_EQ(VkMusicDebugConsole::consoleText({trace[3]}, QStringLiteral("empty")), QStringLiteral("empty"));
}

// Pictures of the VK cover, a failure and the preview row, light and dark.
TEST(LinkPlayerScreenshots, DrawsTheCoverTheFailureAndThePreview)
{
    for (const bool dark : {false, true}) {
        VirtualClock clock;
        LumoraThemeScope scope(clock, dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))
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
        auto *cover = new MusicLinkPlayerSurface(scope, uiKey, nullptr);
        MusicLinkPlayerSurface::Model model;
        model.request = uiRequest(MusicLinkProvider::vk);
        model.visible = true;
        cover->setModel(model);
        column->addWidget(cover);
        auto *failed = new MusicLinkPlayerSurface(scope, uiKey, nullptr);
        model.request = uiRequest(MusicLinkProvider::youtube);
        model.errorText = QStringLiteral("Link player error 150.");
        failed->setModel(model);
        column->addWidget(failed);
        column->addWidget(new MusicLinkTrackPreview(scope, nullptr, uiKey, uiRequest(MusicLinkProvider::vk).track(), [] {}, true));
        page.resize(420, 560);
        page.show();
        QCoreApplication::processEvents();
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        page.render(&painter);
        painter.end();
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music_links");
        QDir().mkpath(directory);
        const QString file = QStringLiteral("%1/link_player_%2.png").arg(directory, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        EXPECT_GE(cover->height(), 200);
    }
}
