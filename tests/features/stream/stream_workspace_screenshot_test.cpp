#include "stream_workspace_fixture.h"

#include "features/stream/presentation/stream_music_queue_panel.h"

#include <QDir>
#include <QPainter>
#include <QSet>

namespace {

struct WorkspaceShot {
    int width;
    bool dark;
};

} // namespace

// The whole workspace with realistic content at three window widths, in
// both brightnesses: narrow (chat alone), medium (both side columns) and
// wide (columns and the music queue). A window narrower than what the
// columns need is widened by the window controller in the program.
class WorkspaceScreenshot : public WorkspaceFixture, public ::testing::WithParamInterface<WorkspaceShot> {
protected:
    void SetUp() override
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(GetParam().dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        const DemoWorkspaceData sample = DemoWorkspaceData::build(clock.now());
        core.liveEvents = sample.events;
        core.likers = sample.topLikers;
        core.donators = sample.topDonators;
        core.liveViewers = sample.liveViewers;
        core.platformConnections = sample.connections;
        core.active = LumoraSession(QStringLiteral("session-shot"), clock.now());
        core.newSessionAllowed = true;
        core.clearAllowed = true;
        core.rankingsWidth = 280;
        core.liveColumnWidth = 280;
        core.musicWidth = 340;
        core.topDonatorsPanel = false;
        core.leftTopHeight = 300;
        music.panelShown = true;
        music.state = Json{{"nowPlaying", sample.music.nowPlaying},
                           {"queue", Json(sample.music.queue)},
                           {"history", Json(sample.music.history)}};
        music.queued = static_cast<int>(sample.music.queue.size());
        music.volume = sample.music.volume;
    }
};

TEST_P(WorkspaceScreenshot, DrawsTheWholeWorkspace)
{
    const WorkspaceShot shot = GetParam();
    window.resize(shot.width, 860);
    build();
    resize(shot.width, 860);
    if (shot.width >= 1600) {
        ASSERT_NE(workspace->musicPanel(), nullptr) << "the wide window shows the music queue";
    }

    QImage image(workspace->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    workspace->render(&painter);
    painter.end();
    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/workspace");
    QDir().mkpath(directory);
    const QString file =
        QStringLiteral("%1/stream_workspace_%2_%3.png").arg(directory).arg(shot.width).arg(shot.dark ? "dark" : "light");
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 17)
        for (int x = 0; x < image.width(); x += 17)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 24) << "the workspace looks blank";
}

INSTANTIATE_TEST_SUITE_P(Widths, WorkspaceScreenshot,
                         ::testing::Values(WorkspaceShot{780, false}, WorkspaceShot{780, true},
                                           WorkspaceShot{1180, false}, WorkspaceShot{1180, true},
                                           WorkspaceShot{1880, false}, WorkspaceShot{1880, true}),
                         [](const auto &testCase) {
                             return std::to_string(testCase.param.width) + (testCase.param.dark ? "_dark" : "_light");
                         });
