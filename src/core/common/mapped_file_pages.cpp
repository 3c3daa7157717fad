/*
 * Reads the process's own mapping list from /proc as text, turns it into Mapping records and has
 * the kernel drop the resident pages of chosen files. Callers name the files by address or by
 * path; both ways end in releaseIn, which takes a mapping only if releasable() agrees. The page
 * counts this rests on come from smaps; a list read from maps leaves them at 0, so nothing could
 * be released from it. Off Linux the release calls return 0 and mappedFiles() an empty list.
 */
#include "core/common/mapped_file_pages.h"

#include <QFile>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Tells a mapping's header line from the count lines below it: "Rss: 132 kB" has only three
// fields, and a longer line such as "VmFlags: rd ex mr mw me" has no dash in its first field. On
// false, mapping may be partly filled and must be ignored.
bool isMappingLine(const QByteArray &line, MappedFilePages::Mapping &mapping)
{
    // "start-end perms offset device inode [path]"
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5)
        return false;
    const qsizetype dash = fields[0].indexOf('-');
    if (dash <= 0 || fields[1].size() != 4)
        return false;
    bool startRead = false;
    bool endRead = false;
    mapping = {};
    mapping.start = std::uintptr_t(fields[0].left(dash).toULongLong(&startRead, 16));
    mapping.end = std::uintptr_t(fields[0].mid(dash + 1).toULongLong(&endRead, 16));
    if (!startRead || !endRead || mapping.end <= mapping.start)
        return false;
    mapping.permissions = fields[1];
    if (fields.size() > 5) {
        // A path may hold spaces: it is the rest of the line.
        const qsizetype pathStart = line.indexOf(fields[5], line.indexOf(fields[4]) + fields[4].size());
        mapping.path = line.mid(pathStart).trimmed();
    }
    return true;
}

std::int64_t fieldKb(const QByteArray &line, const char *name)
{
    // "Rss:   132 kB" becomes "132 kB", then 132; text that is not a number gives 0.
    return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
}

} // namespace

QList<MappedFilePages::Mapping> MappedFilePages::parse(const QByteArray &smaps)
{
    QList<Mapping> mappings;
    for (const QByteArray &line : smaps.split('\n')) {
        Mapping mapping;
        if (isMappingLine(line, mapping)) {
            mappings.append(mapping);
        } else if (!mappings.isEmpty()) {
            // A count belongs to the last mapping line above it.
            if (line.startsWith("Rss:"))
                mappings.last().residentKb = fieldKb(line, "Rss:");
            else if (line.startsWith("Anonymous:"))
                mappings.last().anonymousKb = fieldKb(line, "Anonymous:");
        }
    }
    return mappings;
}

bool MappedFilePages::releasable(const Mapping &mapping)
{
    // A private mapping's written pages (relocations) exist only in memory:
    // dropped, the next read would see the file's bytes instead.
    return mapping.path.startsWith('/') && !mapping.permissions.contains('w') && mapping.anonymousKb == 0;
}

namespace {

#if defined(__linux__)
QList<MappedFilePages::Mapping> readOwnMappings(const QString &file)
{
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly))
        return {};
    return MappedFilePages::parse(proc.readAll());
}

std::int64_t releaseIn(const QList<MappedFilePages::Mapping> &mappings, const QList<QByteArray> &paths)
{
    std::int64_t released = 0;
    for (const MappedFilePages::Mapping &mapping : mappings) {
        if (!paths.contains(mapping.path) || !MappedFilePages::releasable(mapping) || mapping.residentKb == 0)
            continue;
        // The range comes from the kernel's own list, so its start is page-aligned, as madvise
        // requires. The sum uses the counts read before the call, and a refused call adds nothing.
        if (::madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
            released += mapping.residentKb;
    }
    return released;
}
#endif

} // namespace

std::int64_t MappedFilePages::releaseFilesAt(const QList<const void *> &addresses)
{
#if defined(__linux__)
    const QList<Mapping> mappings = readOwnMappings(QStringLiteral("/proc/self/smaps"));
    QList<QByteArray> paths;
    for (const void *address : addresses) {
        const auto at = std::uintptr_t(address);
        for (const Mapping &mapping : mappings) {
            // The end address is exclusive. One address selects the whole file: releaseIn then
            // goes over the mappings of that path, not just the one holding the address.
            if (mapping.start <= at && at < mapping.end && mapping.path.startsWith('/') &&
                !paths.contains(mapping.path))
                paths.append(mapping.path);
        }
    }
    return releaseIn(mappings, paths);
#else
    Q_UNUSED(addresses);
    return 0;
#endif
}

std::int64_t MappedFilePages::releaseFiles(const QList<QByteArray> &paths)
{
#if defined(__linux__)
    if (paths.isEmpty())
        return 0;
    return releaseIn(readOwnMappings(QStringLiteral("/proc/self/smaps")), paths);
#else
    Q_UNUSED(paths);
    return 0;
#endif
}

QList<QByteArray> MappedFilePages::mappedFiles()
{
    QList<QByteArray> paths;
#if defined(__linux__)
    // The short list: the same lines without each mapping's page counts.
    for (const Mapping &mapping : readOwnMappings(QStringLiteral("/proc/self/maps"))) {
        if (mapping.path.startsWith('/') && !paths.contains(mapping.path))
            paths.append(mapping.path);
    }
#endif
    return paths;
}
