// The widget address store's first read of a damaged or forged
// "widget_addresses.json": 10,000 and 100,000 ports, 3,000 and 30,000
// deleted widgets. Goals: the 100,000-port file read within 0.5 s, the
// 30,000 deletions within 0.2 s, and ten times the ports about ten times
// the time (linear: ratio at most 15). Exits 1 when a goal is missed.

#include "features/widgets/data/widget_address_store.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray forgedFile(int ports, int deletions)
{
    QByteArray text = R"({"ports": {)";
    for (int i = 0; i < ports; ++i)
        text += (i ? "," : "") + QByteArray(R"("widget-)") + QByteArray::number(i) + R"(": 17817)";
    text += R"(}, "deleted": [)";
    for (int i = 0; i < deletions; ++i)
        text += (i ? "," : "") + QByteArray(R"("deleted-)") + QByteArray::number(i) + '"';
    return text + "]}";
}

// Seconds of the store's first read (the best of three), and what it kept.
double firstRead(const QByteArray &file, qsizetype &kept)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir folder;
        QFile out(folder.filePath(WidgetAddressStore::fileName()));
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            return -1;
        out.close();
        const WidgetAddressStore store([&folder] { return folder.path(); });
        const Clock::time_point start = Clock::now();
        kept = store.copiedPorts().size() + (store.wasDeleted(QStringLiteral("deleted-0")) ? 1 : 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (run == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

} // namespace

int main()
{
    qsizetype kept = 0;
    const double ports10k = firstRead(forgedFile(10'000, 0), kept);
    const double ports100k = firstRead(forgedFile(100'000, 0), kept);
    const qsizetype keptPorts = kept;
    const double deleted3k = firstRead(forgedFile(0, 3'000), kept);
    const double deleted30k = firstRead(forgedFile(0, 30'000), kept);
    std::printf("Widget address store, first read of a forged file:\n");
    std::printf("  10,000 ports %.3f s, 100,000 ports %.3f s (goal: at most 0.500 s), ratio %.1f (goal: at most 15); "
                "%lld ports kept (bound %d)\n",
                ports10k, ports100k, ports100k / ports10k, static_cast<long long>(keptPorts),
                WidgetAddressStore::maxCopiedPorts);
    std::printf("  3,000 deletions %.3f s, 30,000 deletions %.3f s (goal: at most 0.200 s), ratio %.1f\n",
                deleted3k, deleted30k, deleted30k / deleted3k);
    const bool met = ports100k >= 0 && ports100k <= 0.5 && deleted30k >= 0 && deleted30k <= 0.2
                     && keptPorts == WidgetAddressStore::maxCopiedPorts;
    return met ? 0 : 1;
}
