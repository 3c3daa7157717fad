// The link player's web view memory: what a bound YouTube page costs (this
// process plus the engine's helper processes) and what comes back a few
// seconds after the binding is released (the page and its renderer process
// go, the heap is trimmed). Prints figures; never a timed test.
#include "core/common/clock.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "ui/webview/web_engine_memory_trim.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include "program_memory.h"
#include "resident_memory.h"
#include "support/await_task.h"
#include "support/fake_music_link_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <cstdio>

namespace {

// Turns the event loop (deferred deletes included, as the program's own
// loop does) for a while.
void turnFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&timer, ms] { return timer.elapsed() >= ms; }, ms + 1000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    QTemporaryDir storage;
    WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
    // As in the program: memory is trimmed once a closed view is gone
    // and the engine has settled.
    SystemClock trimClock;
    WebviewEnvironmentBootstrap::memoryTrim().setClock(&trimClock);
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
    if (!WebviewEnvironmentBootstrap::profile()) {
        std::printf("the web engine cannot start here\n");
        return 0;
    }
    FakeMusicLinkPages pages;
    turnFor(500);
    std::printf("link player memory, MiB (this process and the web engine's processes)\n");
    std::printf("%-6s %-10s %10s %10s %10s %10s %10s\n", "round", "when", "PSS", "private", "RSS", "processes",
                "own PSS");
    const auto print = [](int round, const char *when, const ProgramMemory &memory) {
        std::printf("%-6d %-10s %10.1f %10.1f %10.1f %10d %10.1f\n", round, when, memory.proportional,
                    memory.privateMemory, memory.resident, memory.processes, memory.ownProportional);
    };
    const ProgramMemory first = ProgramMemory::measure();
    const ProcessMappings firstMappings = ProcessMappings::measure();
    ProcessMappings boundMappings;
    ProgramMemory firstReleased;
    ProgramMemory last;
    for (int round = 1; round <= 5; ++round) {
        print(round, "before", round == 1 ? first : ProgramMemory::measure());
        auto *view = new WebEngineMusicLinkWebView(WebviewEnvironmentBootstrap::profile());
        awaitTask(view->initialize());
        view->setLayoutSize(QSize(960, 640));
        const QUrl player = pages.url(QStringLiteral("/youtube/player?mode=play&duration=600"));
        view->addDocumentScript(MusicLinkPageScripts::hostChannel(QStringLiteral("bench"), MusicLinkOwnPages::page(player),
                                                                  MusicLinkPageScripts::hostedPageChannel()),
                                false);
        awaitTask(view->load(player), 60'000);
        turnFor(1500);
        print(round, "bound", ProgramMemory::measure());
        boundMappings = ProcessMappings::measure();
        awaitTask(view->runScript(MusicLinkPageScripts::stop()));
        awaitTask(view->dispose());
        view->deleteLater();
        turnFor(4000);
        last = ProgramMemory::measure();
        if (round == 1)
            firstReleased = last;
        print(round, "released", last);
    }
    std::printf("4 s after the last release: PSS %+.0f %% of before the first binding (goal: within 10 %%)\n",
                100.0 * (last.proportional - first.proportional) / first.proportional);
    // What the first binding leaves for good (the engine's code paged in)
    // apart from what each binding leaves.
    std::printf("4 s after the last release: PSS %+.1f %% of after the first release\n",
                100.0 * (last.proportional - firstReleased.proportional) / firstReleased.proportional);
    ProcessMappings::printChange("before -> bound", firstMappings, boundMappings);
    ProcessMappings::printChange("before -> 4 s after the last release", firstMappings, ProcessMappings::measure());
    std::printf("this process alone: %.1f MiB\n", residentMiB());
    WebviewEnvironmentBootstrap::memoryTrim().setClock(nullptr);
    return 0;
}
