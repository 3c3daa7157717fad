#include "stream_workspace_fixture.h"

#include "ui/design_system/controls/lumora_text.h"
#include "features/settings/domain/chat_behavior_settings.h"
#include "features/stream/presentation/stream_music_queue_panel.h"
#include "features/stream/presentation/stream_workspace_panel_column.h"
#include "support/clickable_controls.h"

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
class WorkspaceSampleFixture : public WorkspaceFixture {
protected:
    // The sample content of the screenshots.
    void fillSample(bool dark)
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        // Events read in the screenshot's language, as the program words them.
        core.translator = &localization;
        const DemoWorkspaceData sample = DemoWorkspaceData::build(clock.now());
        core.liveEvents = sample.events;
        core.likers = sample.topLikers;
        core.donators = sample.topDonators;
        core.liveViewers = sample.liveViewers;
        core.platformConnections = sample.connections;
        core.active = LumoraSession(QStringLiteral("session-shot"), clock.now());
        core.newSessionAllowed = true;
        core.clearAllowed = true;
        core.topDonatorsPanel = false;
        core.leftTopHeight = 300;
        music.panelShown = true;
        music.state = Json{{"nowPlaying", sample.music.nowPlaying},
                           {"queue", Json(sample.music.queue)},
                           {"history", Json(sample.music.history)}};
        music.queued = static_cast<int>(sample.music.queue.size());
        music.volume = sample.music.volume;
    }

    // Renders the workspace at twice its size into the artifacts folder; what
    // takes a click in it is a control to a screen reader.
    QImage capture(const QString &name)
    {
        EXPECT_TRUE(everyClickableIsAControl(*workspace->window())) << name.toStdString();
        QImage image(workspace->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        workspace->render(&painter);
        painter.end();
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/workspace");
        QDir().mkpath(directory);
        const QString file = QStringLiteral("%1/%2.png").arg(directory, name);
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return image;
    }
};

class WorkspaceScreenshot : public WorkspaceSampleFixture, public ::testing::WithParamInterface<WorkspaceShot> {
protected:
    void SetUp() override
    {
        fillSample(GetParam().dark);
        core.rankingsWidth = 280;
        core.liveColumnWidth = 280;
        core.musicWidth = 340;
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

    const QImage image =
        capture(QStringLiteral("stream_workspace_%1_%2").arg(shot.width).arg(shot.dark ? "dark" : "light"));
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

struct ScreenSizeShot {
    int width;
    int height;
    const char *language;
    bool dark;
    // Every side panel, or only what a new profile shows (events and music).
    bool everyPanel;
};

// The workspace beside the home screen's rail in a window of a common
// screen size (1280 x 720 and 1920 x 1080), in English, Russian and
// Japanese, at the program's own panel widths: every text outside the chat
// is shown whole (a wrapped one within its lines), and each side element is
// as wide as its width or its own words, whatever the window.
class WorkspaceScreenSizeShot : public WorkspaceSampleFixture, public ::testing::WithParamInterface<ScreenSizeShot> {
protected:
    void SetUp() override
    {
        const QString language = QString::fromLatin1(GetParam().language);
        if (localization.languageCode() != language) {
            ASSERT_TRUE(localization.setLanguage(language));
        }
        fillSample(GetParam().dark);
        // The program's own widths, every side panel shown.
        const ChatBehaviorSettings defaults;
        core.rankingsWidth = defaults.streamRankingsWidth();
        core.liveColumnWidth = defaults.streamLiveColumnWidth();
        core.musicWidth = defaults.streamMusicWidth();
        core.notesWidth = defaults.streamNotesWidth();
        core.importantWidth = defaults.streamImportantWidth();
        core.topLikersPanel = GetParam().everyPanel;
        core.topDonatorsPanel = GetParam().everyPanel;
        core.liveViewersPanel = GetParam().everyPanel;
        core.leftTopHeight.reset();
    }
};

TEST_P(WorkspaceScreenSizeShot, EveryPanelTextFits)
{
    const ScreenSizeShot shot = GetParam();
    // The home screen's navigation rail stands beside the workspace.
    const int width = shot.width - qRound(scope.theme().navigationTheme().railWidth);
    window.resize(width, shot.height);
    build();
    resize(width, shot.height);
    if (shot.width >= 1920) {
        ASSERT_NE(workspace->musicPanel(), nullptr) << "the music queue has room beside both columns";
    }
    // A panel is widened only as far as its own words need, not by the
    // window: a wide window gives its room to the chat.
    using Panel = StreamWorkspacePanel;
    if (StreamWorkspacePanelColumn *column = workspace->column(0)) {
        EXPECT_EQ(column->width(), workspaceColumnFloor(*workspace, {Panel::topLikers, Panel::topDonators}));
    }
    if (StreamWorkspacePanelColumn *column = workspace->column(1)) {
        EXPECT_EQ(column->width(), workspaceColumnFloor(*workspace, {Panel::liveViewers, Panel::events}));
    }
    if (StreamMusicQueuePanel *panel = workspace->musicPanel()) {
        EXPECT_EQ(panel->width(), std::max<double>(ChatBehaviorSettings::defaultPanelWidth,
                                                   StreamMusicQueuePanel::minimumContentWidth(context())));
    }
    capture(QStringLiteral("stream_workspace_%1x%2_%3_%4_%5")
                .arg(shot.width)
                .arg(shot.height)
                .arg(QString::fromLatin1(shot.language), QLatin1String(shot.everyPanel ? "all" : "default"),
                     QLatin1String(shot.dark ? "dark" : "light")));
    // The chat's rows carry the viewers' own words, cut on purpose.
    const QStringList cut = workspaceCutTexts(*workspace, workspace->chatArea());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, WorkspaceScreenSizeShot,
                         ::testing::ValuesIn([] {
                             std::vector<ScreenSizeShot> shots;
                             for (const auto &[width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}})
                                 for (const char *language : {"en", "ru", "ja"})
                                     for (const bool dark : {false, true})
                                         for (const bool everyPanel : {true, false})
                                             shots.push_back({width, height, language, dark, everyPanel});
                             return shots;
                         }()),
                         [](const auto &testCase) {
                             return std::to_string(testCase.param.width) + "x" + std::to_string(testCase.param.height)
                                    + "_" + testCase.param.language + (testCase.param.everyPanel ? "_all" : "_default")
                                    + (testCase.param.dark ? "_dark" : "_light");
                         });
