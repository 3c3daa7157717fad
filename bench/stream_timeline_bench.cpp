// The chat timeline at a quiet and a busy chat's rate: 10 and then 200
// messages a second for 60 s of virtual time each, one 16 ms frame at a
// time, following the newest rows, then at 200 a second scrolled up while
// chat pours in. Prints the frame times (p50, p99, max), the processor time
// spent per second of chat (ms, a tenth of it is the share of one core),
// the row widgets alive, the rows kept while scrolled up and the resident
// memory at the middle and the end of each phase (after 30 s the kept rows
// have reached their limit, so the difference is growth).
//
// A frame is: the messages handed over as the application does it (each
// joins the workspace's live list, which goes to the facade), with a
// notification for each (the worst case: the application tells its
// listeners once for all the messages of one turn of its event loop), one
// turn of the event loop (the timeline's rebuild: its rows patched or
// projected, the list given the new items),
// the list's animation step on the virtual clock (rows built, measured and
// placed), a layout pass and painting what the frame changed on the
// offscreen platform.
// Compare figures of optimised builds (build-release): the Test build's
// are higher.
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_view_context.h"
#include "app/runtime/live_workspace_events.h"
#include "resident_memory.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/virtual_clock.h"
#include "stream_view_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace std::chrono_literals;

namespace {

// LUMORA_BENCH_SECONDS shortens a phase for a quick look;
// LUMORA_BENCH_QUIET_ONLY runs the 10/s phase alone (for a profile of it).
const int phaseSeconds = qEnvironmentVariableIsSet("LUMORA_BENCH_SECONDS") ? qEnvironmentVariableIntValue("LUMORA_BENCH_SECONDS") : 60;
constexpr auto frame = 16ms;

UnifiedEvent benchMessage(qint64 sequence)
{
    static const QStringList texts{
        QStringLiteral("gg"),
        QStringLiteral("that was a clean play, how did you even see him coming around the corner"),
        QStringLiteral("hello from the other stream! "),
        QStringLiteral("can you play the song from yesterday again? it was stuck in my head all day long"),
    };
    static const StreamPlatform platforms[] = {StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::tiktok,
                                               StreamPlatform::kick};
    const StreamPlatform platform = platforms[sequence % 4];
    ChatFragmentList fragments{std::make_shared<ChatTextFragment>(texts[sequence % texts.size()])};
    if (sequence % 3 == 0) // an emote whose picture is not there: the placeholder shows
        fragments.append(std::make_shared<ChatEmoteFragment>(QStringLiteral("e%1").arg(sequence % 11),
                                                             QStringLiteral("Kappa"), QString()));
    QList<PlatformUserBadge> badges;
    if (sequence % 5 == 0)
        badges.append(PlatformUserBadge(QStringLiteral("subscriber"), QStringLiteral("Subscriber")));
    const PlatformUser user(platform, QStringLiteral("u%1").arg(sequence % 500), QStringLiteral("viewer%1").arg(sequence % 500),
                            std::nullopt, {}, badges);
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage, platform,
                        std::nullopt, std::nullopt, QStringLiteral("session-1"), UtcTime::fromMicros(sequence),
                        UtcTime::fromMicros(sequence), sequence, user,
                        std::make_shared<ChatMessagePayload>(texts[sequence % texts.size()], fragments),
                        EventPolicyDecision{});
}

// Processor time of the whole process (every thread), in ms.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Figures {
    std::vector<double> frameMs;
    double cpuMsPerSecond = 0;
    int rowsAliveMax = 0;
    qsizetype keptMax = 0;
    double residentBefore = 0;
    double residentAfter = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

struct Bench : StreamViewBench {
    std::unique_ptr<StreamTimelinePanel> panel;
    qint64 next = 1;
    LiveWorkspaceEvents live;
    int messagesPerSecond = 200;

    Bench()
    {
        loadLumoraFonts();
        facade.session = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1));
        for (; next <= 300; ++next)
            live.append(benchMessage(next));
        facade.liveEvents = live.events();
        panel = std::make_unique<StreamTimelinePanel>(context, StreamTimelinePanel::Options{});
        panel->resize(420, 720);
        panel->show();
        settle();
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One frame: the messages due, a notification each, the list's step,
    // layout and painting.
    // Time spent per part over a phase (ms): notifications, the event loop
    // turn after them (the rebuild), the clock's frame (animations), layout,
    // painting.
    double notifyMs = 0;
    double rebuildMs = 0;
    double animateMs = 0;
    double layoutMs = 0;
    double paintMs = 0;

    double runFrame(double &owed)
    {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer part;
        part.start();
        owed += messagesPerSecond * std::chrono::duration<double>(frame).count();
        for (; owed >= 1; owed -= 1) {
            live.append(benchMessage(next++));
            facade.liveEvents = live.events();
            facade.notify();
        }
        notifyMs += static_cast<double>(part.nsecsElapsed()) / 1e6;
        part.restart();
        QCoreApplication::processEvents();
        rebuildMs += static_cast<double>(part.nsecsElapsed()) / 1e6;
        part.restart();
        clock.advance(frame);
        animateMs += static_cast<double>(part.nsecsElapsed()) / 1e6;
        part.restart();
        panel->list()->layoutRows();
        layoutMs += static_cast<double>(part.nsecsElapsed()) / 1e6;
        part.restart();
        // The window paints what the frame changed, as it does on screen
        // (the offscreen platform's backing store): the list's moves and
        // the strips they uncover, not the whole window.
        settle();
        paintMs += static_cast<double>(part.nsecsElapsed()) / 1e6;
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }

    Figures phase()
    {
        Figures figures;
        double owed = 0;
        notifyMs = rebuildMs = animateMs = layoutMs = paintMs = 0;
        const int frames = static_cast<int>(std::chrono::seconds(phaseSeconds) / frame);
        const double cpuStart = processCpuMs();
        for (int i = 0; i < frames; ++i) {
            // After 30 s: caches and pools are warm and, scrolled up at 200
            // messages a second, the kept rows have reached their limit.
            if (i == frames / 2)
                figures.residentBefore = residentMiB();
            figures.frameMs.push_back(runFrame(owed));
            figures.rowsAliveMax = std::max(figures.rowsAliveMax, panel->list()->builtRowCount());
            figures.keptMax = std::max(figures.keptMax, panel->model().keptRowCount());
        }
        figures.residentAfter = residentMiB();
        figures.cpuMsPerSecond = (processCpuMs() - cpuStart) / (frames * std::chrono::duration<double>(frame).count());
        std::printf("  per frame: notifications %.2f ms, rebuild %.2f ms, animation step %.2f ms, layout %.2f ms, "
                    "painting %.2f ms\n",
                    notifyMs / frames, rebuildMs / frames, animateMs / frames, layoutMs / frames, paintMs / frames);
        return figures;
    }

    void scrollUp()
    {
        QWidget *viewport = panel->list()->viewport();
        for (int i = 0; i < 3; ++i) {
            QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        }
        panel->list()->layoutRows();
    }
};

void print(const char *name, const Figures &figures, const StreamTimelinePanel &panel)
{
    std::printf("%-22s CPU %.1f ms per second of chat (%.1f %% of one core)\n", name, figures.cpuMsPerSecond,
                figures.cpuMsPerSecond / 10);
    std::printf("%-22s frames %zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms  rows alive max %d  rows kept max %lld  "
                "rows shown %lld  resident %.1f -> %.1f MiB (%+.1f)\n",
                name, figures.frameMs.size(), percentile(figures.frameMs, 0.5), percentile(figures.frameMs, 0.99),
                percentile(figures.frameMs, 1.0), figures.rowsAliveMax, static_cast<long long>(figures.keptMax),
                static_cast<long long>(panel.rows().size()), figures.residentBefore, figures.residentAfter,
                figures.residentAfter - figures.residentBefore);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    std::printf("chat timeline, %d s of virtual time per phase, 16 ms frames, 420 x 720\n", phaseSeconds);
    bench.messagesPerSecond = 10;
    const Figures quiet = bench.phase();
    print("following, 10/s", quiet, *bench.panel);
    if (qEnvironmentVariableIsSet("LUMORA_BENCH_QUIET_ONLY"))
        return 0;
    bench.messagesPerSecond = 200;
    const Figures following = bench.phase();
    print("following, 200/s", following, *bench.panel);
    bench.scrollUp();
    std::printf("scrolled up: following %s\n", bench.panel->followingLiveEdge() ? "yes" : "no");
    const Figures reading = bench.phase();
    print("scrolled up, 200/s", reading, *bench.panel);
    std::printf("kept-row limit %lld\n", static_cast<long long>(StreamTimelineModel::defaultRetentionLimit));
    return 0;
}
