/*
 * Keeps a JSON-lines log on disk, switched on by a flag file in the same folder. initialize()
 * settles the folder and the switch once; record() and setEnabled() both run it first, so neither
 * depends on an earlier call. A record goes from record() to write(), which drops it quietly when
 * a step fails, while setEnabled(), exportText() and clear() report failures as StateError.
 * exportText() and clear() do not initialize: until that has happened they find no folder and do
 * nothing.
 */
#include "features/youtube/data/youtube_temporary_diagnostics.h"

#include "core/common/checked_file_save.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

// `error` must hold an exception: rethrowing a null pointer is undefined.
QString YouTubeTemporaryDiagnostics::errorTypeName(const std::exception_ptr &error)
{
    // An exception_ptr gives access to its exception only by rethrowing it. typeid on the caught
    // reference then yields the thrown class, not std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
        const QString name = status == 0 && demangled ? QString::fromLatin1(demangled)
                                                      : QString::fromLatin1(typeid(exception).name());
        // __cxa_demangle allocates its result with malloc, so it is released with free, which
        // accepts the null of a failed call.
        std::free(demangled);
        return name;
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

YouTubeTemporaryDiagnostics::YouTubeTemporaryDiagnostics(std::optional<QString> supportDirectory, Clock &clock,
                                                         QObject *parent)
    : QObject(parent), _supportDirectory(std::move(supportDirectory)), _clock(clock)
{
}

// Dereferences _folder unchecked: callers make sure first that it is set.
QString YouTubeTemporaryDiagnostics::path(const QString &name) const { return QDir(*_folder).filePath(name); }

void YouTubeTemporaryDiagnostics::initialize()
{
    if (_initialized)
        return;
    // Set before changed() is emitted, so a slot that calls record() or setEnabled() does not
    // start the load again.
    _initialized = true;
    if (_supportDirectory && !_supportDirectory->isEmpty()) {
        _folder = QDir(*_supportDirectory).filePath(folderName);
        _enabled = QFileInfo::exists(path(flagFileName));
    } else {
        _enabled = false;
    }
    _loaded = true;
    emit changed();
}

void YouTubeTemporaryDiagnostics::record(const QString &event, const Json &fields)
{
    try {
        write(event, fields);
    } catch (...) {
        // A diagnostics record never fails its producer.
    }
}

void YouTubeTemporaryDiagnostics::write(const QString &event, const Json &fields)
{
    initialize();
    if (!_enabled || !_loaded || !_folder)
        return;
    // The log quotes chat and API traffic: only the user may read it.
    ensurePrivateDirectory(*_folder, FolderPlace::usersOwn);
    const QString log = path(logFileName);
    const QFileInfo info(log);
    // The size is checked before appending, so a log of exactly 2,097,152 bytes still takes one
    // more record and the next one rotates it. QFile::rename does not overwrite, hence the older
    // log is removed first; if either step fails, this record is dropped and the log stays as it
    // was.
    if (info.exists() && info.size() > rotationBytes) {
        const QString previous = path(previousLogFileName);
        if (QFileInfo::exists(previous) && !QFile::remove(previous))
            return;
        if (!QFile::rename(log, previous))
            return;
    }
    Json line = Json::object();
    line["at"] = _clock.now();
    line["event"] = event;
    // Copied last, so a field named "at" or "event" replaces the value set above. Fields that are
    // no object are left out, but the line is still written.
    if (fields.is_object())
        for (const auto &[key, value] : fields.items())
            line[key] = value;
    QFile file(log);
    // The permissions given to open() count only when it creates the file; setPermissions() also
    // narrows a log that already existed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnlyFilePermissions)
        || !file.setPermissions(ownerOnlyFilePermissions))
        return;
    file.write(dumpJsonBytes(line) + '\n');
}

void YouTubeTemporaryDiagnostics::setEnabled(bool enabled)
{
    initialize();
    if (!_folder)
        throw StateError(QStringLiteral("Application storage unavailable"));
    try {
        ensurePrivateDirectory(*_folder, FolderPlace::usersOwn);
    } catch (const StateError &error) {
        throw StateError(QStringLiteral("Could not create the YouTube diagnostics folder: ") + error.message());
    }
    const QString flag = path(flagFileName);
    if (enabled) {
        saveFileChecked(flag, "temporary youtube diagnostics\n", ownerOnlyFilePermissions,
                        QStringLiteral("the YouTube diagnostics flag"));
    } else if (QFileInfo::exists(flag) && !QFile::remove(flag)) {
        throw StateError(QStringLiteral("Could not remove the YouTube diagnostics flag."));
    }
    // Changed only after the flag file: a throw above leaves the old value in place and emits
    // nothing.
    _enabled = enabled;
    emit changed();
    // write() looks at the new value, so switching on leaves this line in the log and switching
    // off does not.
    record(QStringLiteral("diagnostics_toggle"), Json{{"enabled", enabled}});
}

QString YouTubeTemporaryDiagnostics::exportText() const
{
    if (!_folder)
        return {};
    QFile file(path(logFileName));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read the YouTube diagnostics log."));
    return QString::fromUtf8(file.readAll());
}

void YouTubeTemporaryDiagnostics::clear()
{
    if (!_folder)
        return;
    // Stops at the first file that cannot be deleted, so the rotated log may remain after a throw.
    for (const QString &name : {logFileName, previousLogFileName}) {
        const QString file = path(name);
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw StateError(QStringLiteral("Could not delete the YouTube diagnostics log."));
    }
}
