/*
 * Reads and writes theme zips through libzip. Opening a reader walks the archive's directory and
 * refuses the whole archive at the first entry that breaks a rule; only then can read() unpack
 * entries, from the same open handle and with its own size cap. Writing goes through a staging
 * file that is filled, closed, given its mode and renamed, in that order. Failures leave as
 * exceptions: FormatException from the reader, StateError from the writer.
 */
#include "features/widgets/data/widget_theme_archive.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

constexpr zip_uint8_t zipOpsysUnix = ZIP_OPSYS_UNIX;

// The mode a file the user asked for gets: what open() would give a new
// file (0666 cut by the process's umask), not the staging file's private
// 0600. The umask is read from the kernel's status of this process, since
// umask() itself can only be read by changing it.
mode_t userFileMode()
{
    // Used when the status file cannot be opened or has no readable Umask line; it gives 0666 &
    // ~022 = 0644. A umask of 077 gives 0600.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    return static_cast<mode_t>(0666 & ~mask);
}

bool themeArchiveNameIsSafe(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)) || name.startsWith(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false; // a drive letter
    // Backslashes count as separators too, so "a\..\b" is caught. Whole parts are compared, so a
    // name such as "a..b" passes.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QStringLiteral(".."))
            return false;
    }
    return true;
}

QString themeArchiveSizeText(qint64 bytes)
{
    // Integer division rounds down: 32 * 1024 * 1024 bytes read as "32".
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

// Owns the libzip archive. The reader's constructor can throw after opening it; the reader's own
// destructor does not run then, but this member's does and closes the archive.
struct WidgetThemeArchiveReader::Handle {
    zip_t *archive = nullptr;
    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

WidgetThemeArchiveReader::WidgetThemeArchiveReader(const QString &path, WidgetThemeArchiveLimits limits)
    : _handle(std::make_unique<Handle>())
{
    int error = 0;
    _handle->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!_handle->archive)
        throw FormatException(QStringLiteral("Theme archive is not a readable zip file."));
    const zip_int64_t count = zip_get_num_entries(_handle->archive, 0);
    if (count < 0 || count > limits.maxEntries)
        throw FormatException(QStringLiteral("Theme archive has more than %1 entries.").arg(limits.maxEntries));
    qint64 total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_handle->archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throw FormatException(QStringLiteral("Theme archive is not a readable zip file."));
        const QString name = QString::fromUtf8(stat.name);
        if (!themeArchiveNameIsSafe(name))
            throw FormatException(QStringLiteral("Theme archive entry \"%1\" leaves the theme folder.").arg(name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For Unix entries the upper 16 bits hold the file mode, and the mask keeps its type bits:
        // 0120777 becomes 0120000, a symbolic link, while 0100644 becomes 0100000 and passes.
        if (zip_file_get_external_attributes(_handle->archive, zip_uint64_t(index), 0, &opsys, &attributes) == 0
            && opsys == zipOpsysUnix && ((attributes >> 16) & 0170000) == 0120000)
            throw FormatException(QStringLiteral("Theme archive entry \"%1\" is a link.").arg(name));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw FormatException(QStringLiteral("Theme archive entry \"%1\" is encrypted.").arg(name));
        // Sizes are cut to 2^62 before the cast, so a huge declared size cannot turn negative and
        // slip under the limits. An undeclared size counts as 0 here, which leaves the cap in
        // read() to bound that entry.
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62)) : 0;
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(qMin<zip_uint64_t>(stat.comp_size, zip_uint64_t(1) << 62)) : 0;
        if (size > limits.maxEntryBytes) {
            throw FormatException(QStringLiteral("Theme archive entry \"%1\" is larger than %2 MB.")
                                      .arg(name, themeArchiveSizeText(limits.maxEntryBytes)));
        }
        total += size;
        if (total > limits.maxTotalBytes) {
            throw FormatException(
                QStringLiteral("Theme archive unpacks to more than %1 MB.").arg(themeArchiveSizeText(limits.maxTotalBytes)));
        }
        // A packed size of 0 counts as 1 to avoid dividing by zero. With the default limits, 20
        // MiB packed into 100 KiB gives 204 and is refused; packed into 1 MiB it gives 20 and
        // passes.
        if (size > limits.ratioFloorBytes && size / qMax<qint64>(packed, 1) > limits.maxCompressionRatio)
            throw FormatException(QStringLiteral("Theme archive entry \"%1\" is compressed beyond any theme file.").arg(name));
        _names.append(name);
    }
}

// Defined here because unique_ptr needs the complete Handle to delete it, and the header only
// declares that type.
WidgetThemeArchiveReader::~WidgetThemeArchiveReader() = default;

bool WidgetThemeArchiveReader::hasRootFile(const QString &name) const
{
    // Entries in folders carry their path in the name, so "sub/a.json" does not answer for
    // "a.json".
    return _names.contains(name);
}

QByteArray WidgetThemeArchiveReader::read(const QString &name, qint64 maxBytes) const
{
    zip_file_t *file = zip_fopen(_handle->archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (!file)
        throw FormatException(QStringLiteral("Theme archive entry \"%1\" cannot be read.").arg(name));
    QByteArray bytes;
    char buffer[64 * 1024];
    bool failed = false;
    // Runs until one byte past the cap. With maxBytes 100000 and full buffers, the first pass adds
    // 65536 bytes and the second only 34465, which makes 100001 and ends the loop.
    while (bytes.size() <= maxBytes) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            // Only noted here, so that the entry is closed before the exception; the partial bytes
            // are never returned.
            failed = true;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer, qsizetype(qMin<qint64>(got, maxBytes + 1 - bytes.size())));
    }
    zip_fclose(file);
    if (failed)
        throw FormatException(QStringLiteral("Theme archive entry \"%1\" is damaged.").arg(name));
    return bytes;
}

void writeWidgetThemeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &files)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw StateError(QStringLiteral("Could not create theme archive."));
    // Lies in the target's own folder so that the rename stays within one file system. Until
    // auto-removal is switched off at the end, any throw deletes it.
    QTemporaryFile staging(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!staging.open())
        throw StateError(QStringLiteral("Could not create theme archive."));
    staging.close();
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(staging.fileName()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw StateError(QStringLiteral("Could not create theme archive."));
    for (const auto &[name, bytes] : files) {
        // libzip reads the buffer at zip_close, so it must live until then:
        // `files` does.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // libzip takes over the source only when the add succeeds, so a failed add must free it
        // here. If a name occurs twice in `files`, the later bytes replace the earlier ones.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            throw StateError(QStringLiteral("Could not create theme archive."));
        }
    }
    // The archive is written out here, so a full disk can first show at this point. A failed close
    // leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw StateError(QStringLiteral("Could not create theme archive."));
    }
    // Done before the rename, so the target never appears with the staging file's mode.
    if (::chmod(QFile::encodeName(staging.fileName()).constData(), userFileMode()) != 0)
        throw StateError(QStringLiteral("Could not create theme archive."));
    // rename() replaces the target in one step; the old file stays until then.
    if (std::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw StateError(QStringLiteral("Could not create theme archive."));
    // The staging name has moved to the target, so there is nothing left to remove.
    staging.setAutoRemove(false);
}
