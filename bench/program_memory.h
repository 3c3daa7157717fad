#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#include <cmath>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The memory of this process and every process below it (the web engine's
// helpers), from /proc/<pid>/smaps_rollup, in MiB. Resident pages summed
// over processes count what they share (libraries, the engine's shared
// memory) once for each of them; the proportional set size divides each
// shared page among the processes that map it; private pages are those no
// other process maps (what the system cannot take back without swapping).
struct ProgramMemory {
    double resident = 0;
    double proportional = 0;
    double privateMemory = 0;
    // This process's own proportional set size.
    double ownProportional = 0;
    int processes = 0;

    static ProgramMemory measure()
    {
        QHash<qint64, qint64> parents;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                parents.insert(pid, fields[1].toLongLong());
        }
        const qint64 self = QCoreApplication::applicationPid();
        ProgramMemory total;
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            bool mine = false;
            for (qint64 pid = it.key(); pid > 1 && !mine; pid = parents.value(pid, 0))
                mine = pid == self;
            if (mine)
                total.add(it.key());
        }
        return total;
    }

private:
    void add(qint64 pid)
    {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            return;
        ++processes;
        const bool own = pid == QCoreApplication::applicationPid();
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            const double mebibytes = fields[1].toDouble() / 1024.0;
            if (fields[0] == "Rss:")
                resident += mebibytes;
            else if (fields[0] == "Pss:") {
                proportional += mebibytes;
                if (own)
                    ownProportional += mebibytes;
            }
            else if (fields[0] == "Private_Clean:" || fields[0] == "Private_Dirty:")
                privateMemory += mebibytes;
        }
    }
};

// Where this process's own memory sits, from /proc/self/smaps and the C
// library's allocator: which kind of mapping holds its proportional share
// and the pages only it has written, and how much of the allocator's heap
// is in use or free but still held. Two readings show what an action left
// behind.
struct ProcessMappings {
    QHash<QString, double> proportionalByKind; // MiB
    QHash<QString, double> dirtyByKind; // MiB written only by this process
    double mallocInUse = 0; // MiB handed out by malloc
    double mallocFreeHeld = 0; // MiB malloc holds free (trimmable in part)

    static QString kindOf(const QByteArray &name)
    {
        if (name.isEmpty())
            return QStringLiteral("anonymous");
        if (name == "[heap]")
            return QStringLiteral("main heap");
        if (name.startsWith("[stack"))
            return QStringLiteral("stacks");
        if (name.contains("LLVM") || name.contains("/dri/") || name.contains("gallium") || name.contains("libGL")
            || name.contains("libEGL") || name.contains("glapi") || name.contains("libgbm") || name.contains("libdrm"))
            return QStringLiteral("OpenGL driver (Mesa, LLVM)");
        if (name.startsWith("/memfd:") || name.startsWith("/dev/shm") || name.startsWith("/SYSV"))
            return QStringLiteral("shared memory");
        if (name.contains("WebEngine"))
            return QStringLiteral("web engine library");
        if (name.contains(".so"))
            return QStringLiteral("other libraries");
        if (name.startsWith('['))
            return QString::fromLatin1(name);
        return QStringLiteral("other files");
    }

    static ProcessMappings measure()
    {
        ProcessMappings result;
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (smaps.open(QIODevice::ReadOnly)) {
            QString kind;
            for (const QByteArray &line : smaps.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.isEmpty() || fields[0].isEmpty())
                    continue;
                if (fields[0].contains('-') && !fields[0].endsWith(':')) {
                    kind = kindOf(fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray());
                } else if (fields[0] == "Pss:") {
                    result.proportionalByKind[kind] += fields.value(1).toDouble() / 1024.0;
                } else if (fields[0] == "Private_Dirty:") {
                    result.dirtyByKind[kind] += fields.value(1).toDouble() / 1024.0;
                }
            }
        }
#if defined(__GLIBC__)
        const struct mallinfo2 info = ::mallinfo2();
        result.mallocInUse = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
        result.mallocFreeHeld = double(info.fordblks) / (1024.0 * 1024.0);
#endif
        return result;
    }

    // Prints each kind whose share or private dirty memory moved by at
    // least `threshold` MiB between the readings, and the allocator's
    // figures. Library pages another process stopped mapping grow the
    // share of this one without costing anything new.
    static void printChange(const char *title, const ProcessMappings &before, const ProcessMappings &after,
                            double threshold = 1.0)
    {
        std::printf("  %s (this process, MiB)\n", title);
        std::printf("    %-30s %24s %24s\n", "", "PSS", "private dirty");
        QStringList kinds = before.proportionalByKind.keys() + after.proportionalByKind.keys();
        kinds.removeDuplicates();
        kinds.sort();
        for (const QString &kind : kinds) {
            const double from = before.proportionalByKind.value(kind), to = after.proportionalByKind.value(kind);
            const double dirtyFrom = before.dirtyByKind.value(kind), dirtyTo = after.dirtyByKind.value(kind);
            if (std::abs(to - from) >= threshold || std::abs(dirtyTo - dirtyFrom) >= threshold)
                std::printf("    %-30s %7.1f -> %7.1f (%+5.1f) %7.1f -> %7.1f (%+5.1f)\n", qPrintable(kind), from, to,
                            to - from, dirtyFrom, dirtyTo, dirtyTo - dirtyFrom);
        }
        std::printf("    %-30s %7.1f -> %7.1f (%+5.1f)\n", "malloc in use", before.mallocInUse, after.mallocInUse,
                    after.mallocInUse - before.mallocInUse);
        std::printf("    %-30s %7.1f -> %7.1f (%+5.1f)\n", "malloc free, held", before.mallocFreeHeld,
                    after.mallocFreeHeld, after.mallocFreeHeld - before.mallocFreeHeld);
    }
};
