// The link player's web view memory: what a bound YouTube page costs (this
// process plus the engine's helper processes) and what comes back a few
// seconds after the binding is released (the page and its renderer process
// go). Prints figures; never a timed test.
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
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
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 60'000);
    if (!WebviewEnvironmentBootstrap::profile()) {
        std::printf("the web engine cannot start here\n");
        return 0;
    }
    FakeMusicLinkPages pages;
    turnFor(500);
    std::printf("link player memory, MiB (this process and the web engine's processes)\n");
    std::printf("%-6s %-10s %10s %10s %10s %10s\n", "round", "when", "PSS", "private", "RSS", "processes");
    const auto print = [](int round, const char *when, const ProgramMemory &memory) {
        std::printf("%-6d %-10s %10.1f %10.1f %10.1f %10d\n", round, when, memory.proportional, memory.privateMemory,
                    memory.resident, memory.processes);
    };
    for (int round = 1; round <= 5; ++round) {
        print(round, "before", ProgramMemory::measure());
        auto *view = new WebEngineMusicLinkWebView(WebviewEnvironmentBootstrap::profile());
        awaitTask(view->initialize());
        view->setLayoutSize(QSize(960, 640));
        view->addDocumentScript(MusicLinkPageScripts::hostChannel(), true);
        awaitTask(view->load(pages.url(QStringLiteral("/youtube/player?mode=play&duration=600"))), 60'000);
        turnFor(1500);
        print(round, "bound", ProgramMemory::measure());
        awaitTask(view->runScript(MusicLinkPageScripts::stop()));
        awaitTask(view->dispose());
        view->deleteLater();
        turnFor(3000);
        print(round, "released", ProgramMemory::measure());
    }
    std::printf("this process alone: %.1f MiB\n", residentMiB());
    return 0;
}
