// The link player's web view memory: what a bound YouTube or VK page costs
// (this process plus the engine's helper processes) and what comes back
// once the binding is released. Prints figures; never a timed test.
#include "features/music_links/application/music_link_page_scripts.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "ui/webview/webview_environment.h"

#include "resident_memory.h"
#include "support/await_task.h"
#include "support/fake_music_link_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <cstdio>

#include <unistd.h>

namespace {

// Resident MiB of this process and every process below it.
double treeResidentMiB()
{
    QHash<int, int> parents;
    QHash<int, double> resident;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !statm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toInt());
        const QList<QByteArray> pages = statm.readAll().split(' ');
        if (pages.size() > 1)
            resident.insert(pid, pages[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0));
    }
    const int self = static_cast<int>(getpid());
    double total = 0;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it) {
        for (int pid = it.key(); pid > 1; pid = parents.value(pid, 0)) {
            if (pid == self) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

void turnFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebviewEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTemporaryDir storage;
    WebviewEnvironment::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironment::ensureReady(), 60'000);
    if (!WebviewEnvironment::profile()) {
        std::printf("the web engine cannot start here\n");
        return 0;
    }
    FakeMusicLinkPages pages;
    turnFor(500);
    std::printf("%-8s %14s %14s %14s\n", "binding", "before MiB", "bound MiB", "released MiB");
    for (int round = 1; round <= 5; ++round) {
        const double before = treeResidentMiB();
        auto *view = new WebEngineMusicLinkWebView(WebviewEnvironment::profile());
        awaitTask(view->initialize());
        view->setLayoutSize(QSize(960, 640));
        view->addDocumentScript(MusicLinkPageScripts::hostChannel(), true);
        awaitTask(view->load(pages.url(QStringLiteral("/youtube/player?mode=play&duration=600"))), 60'000);
        turnFor(1500);
        const double bound = treeResidentMiB();
        awaitTask(view->runScript(MusicLinkPageScripts::stop()));
        awaitTask(view->dispose());
        view->deleteLater();
        turnFor(3000);
        std::printf("%-8d %14.1f %14.1f %14.1f\n", round, before, bound, treeResidentMiB());
    }
    std::printf("this process alone: %.1f MiB\n", residentMiB());
    return 0;
}
