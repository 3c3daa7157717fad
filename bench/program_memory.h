#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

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
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            const double mebibytes = fields[1].toDouble() / 1024.0;
            if (fields[0] == "Rss:")
                resident += mebibytes;
            else if (fields[0] == "Pss:")
                proportional += mebibytes;
            else if (fields[0] == "Private_Clean:" || fields[0] == "Private_Dirty:")
                privateMemory += mebibytes;
        }
    }
};
