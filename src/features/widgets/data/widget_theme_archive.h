#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// What a theme archive from outside may hold. The zip is hostile until
// proven otherwise: too many entries, one huge entry, a large total or a
// compression ratio of a zip bomb refuse it before anything is unpacked.
struct WidgetThemeArchiveLimits {
    int maxEntries = 1000;
    qint64 maxEntryBytes = 32LL * 1024 * 1024;
    qint64 maxTotalBytes = 128LL * 1024 * 1024;
    // Entries larger than `ratioFloorBytes` must not unpack to more than
    // `maxCompressionRatio` times their packed size.
    qint64 maxCompressionRatio = 100;
    qint64 ratioFloorBytes = 1024 * 1024;
};

// A theme zip opened for reading (libzip). Opening checks every entry: its
// name must stay inside the package (no absolute path, drive, "..", NUL),
// it must not be a link or encrypted, and the limits must hold. Entries are
// read into memory on demand, never past the asked size, so an entry that
// lies about its size cannot grow without bound. FormatException for every
// refusal.
class WidgetThemeArchiveReader {
public:
    explicit WidgetThemeArchiveReader(const QString &path, WidgetThemeArchiveLimits limits = {});
    ~WidgetThemeArchiveReader();
    WidgetThemeArchiveReader(const WidgetThemeArchiveReader &) = delete;
    WidgetThemeArchiveReader &operator=(const WidgetThemeArchiveReader &) = delete;

    const QStringList &entryNames() const { return _names; }
    // Whether a file of that exact name lies at the archive's root.
    bool hasRootFile(const QString &name) const;
    // The entry's bytes; at most `maxBytes` + 1 bytes are unpacked, so a
    // caller sees an oversized entry without unpacking all of it.
    QByteArray read(const QString &name, qint64 maxBytes) const;

private:
    struct Handle;
    std::unique_ptr<Handle> _handle;
    QStringList _names;
};

// Writes a zip of in-memory files (relative paths with "/") to `path`. The
// archive is built in a temporary file beside the target and moved over it
// only once complete, so an existing file at `path` survives a failure.
// StateError "Could not create theme archive." when writing fails.
void writeWidgetThemeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &files);
