#include "core/common/json_preference_file.h"

#include "core/common/async_write_queue.h"
#include "core/common/checked_file_save.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "core/common/unreadable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QFile>

#include <algorithm>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(jsonPreferenceFileLog, "lumora.preferences")
}

struct JsonPreferenceFile::Kept {
    JsonPreferenceFile::DirectoryProvider directory;
    QString fileName;
    FileSaves *saves = nullptr;
    // Expires with `saves`: a copy that outlives them touches them no more.
    std::weak_ptr<const void> savesAlive;
    // The last state asked for, its number and the number of the newest
    // state on disk.
    Json latest;
    quint64 asked = 0;
    quint64 stored = 0;
    int lastTryId = 0;
    // A refusal was told since the file was last written: a newer change
    // refused meanwhile is not told again.
    bool told = false;

    FileSaves *livingSaves() const { return savesAlive.expired() ? nullptr : saves; }

    // Writes state `number` (throws FileSaveError when refused).
    void write(const Json &json, quint64 number)
    {
        try {
            JsonPreferenceFile(directory, fileName).writeNow(json);
        } catch (...) {
            if (FileSaves *living = livingSaves())
                living->refused(fileName, fileSaveRefusalOf(std::current_exception()));
            throw;
        }
        stored = std::max(stored, number);
        if (stored < asked)
            return;
        told = false;
        if (FileSaves *living = livingSaves())
            living->written(fileName);
    }

    // Writes the last state asked for now, when it is not on disk yet.
    void lastTry()
    {
        if (stored >= asked)
            return;
        try {
            write(latest, asked);
        } catch (const std::exception &error) {
            qCWarning(jsonPreferenceFileLog).noquote() << exceptionText(error);
        }
    }
};

struct JsonPreferenceFile::LastTry {
    std::shared_ptr<Kept> kept;
    std::shared_ptr<AsyncWriteQueue> writes;
    // The file's path, under which the program's FileSaves know its writer.
    QString path;
    LastTry(const LastTry &) = delete;
    LastTry &operator=(const LastTry &) = delete;
    LastTry(std::shared_ptr<Kept> keeps, std::shared_ptr<AsyncWriteQueue> queue, QString file)
        : kept(std::move(keeps)), writes(std::move(queue)), path(std::move(file))
    {
    }
    // What was last asked for and is not on disk (refused, or still queued)
    // gets its last try before the queue drops it. Still refused, the queue
    // and its state go to the program's FileSaves, which hold them (trying
    // on the clock, and at exit) until the file is written.
    ~LastTry()
    {
        kept->lastTry();
        FileSaves *living = kept->livingSaves();
        if (living && kept->stored < kept->asked && writes) {
            auto heir = std::make_shared<LastTry>(kept, std::move(writes), path);
            living->addWriter(heir->path, heir);
            living->holdUntilWritten(kept->fileName, std::move(heir));
            return;
        }
        // Written now: the queue has nothing left to drop.
        if (writes && kept->stored >= kept->asked)
            writes->dropFailedWrite();
        if (living)
            living->removeLastTry(kept->lastTryId);
    }
};

namespace {

// One queued write of a kept file: the queue keeps the action (and so its
// captures) alive while its task runs, and again while it waits for room.
AsyncWriteQueue::Action keptPreferenceWrite(std::shared_ptr<JsonPreferenceFile::Kept> kept, Json json,
                                            quint64 number, Completion firstTry)
{
    return [kept = std::move(kept), json = std::move(json), number, firstTry]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            kept->write(json, number);
        } catch (...) {
            failure = std::current_exception();
        }
        firstTry.complete();
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    };
}

} // namespace

JsonPreferenceFile::JsonPreferenceFile(DirectoryProvider directory, QString fileName, FileSaves *saves)
    : _directory(std::move(directory)), _fileName(std::move(fileName))
{
    _tail.complete();
    if (!saves)
        return;
    // A writer of this file still in use (another store's, or one held
    // until it is written): this one shares its queue and what it keeps,
    // so the newest change is the one written and a read gives it.
    const QString file = path();
    if (const std::shared_ptr<LastTry> shared = std::static_pointer_cast<LastTry>(saves->writer(file))) {
        _kept = shared->kept;
        _writes = shared->writes;
        _lastTry = shared;
        return;
    }
    _kept = std::make_shared<Kept>();
    _kept->directory = _directory;
    _kept->fileName = _fileName;
    _kept->saves = saves;
    _kept->savesAlive = saves->alive();
    const std::weak_ptr<Kept> told = _kept;
    _writes = std::make_shared<AsyncWriteQueue>(
        [saves, alive = saves->alive(), told](const std::exception_ptr &error) {
            const std::shared_ptr<Kept> kept = told.lock();
            if (alive.expired() || !kept || std::exchange(kept->told, true))
                return;
            saves->tell(failureMessage(error));
        });
    _writes->retryFailedWrites(saves->clock());
    const std::weak_ptr<Kept> weak = _kept;
    _kept->lastTryId = saves->addLastTry([weak] {
        if (const std::shared_ptr<Kept> kept = weak.lock())
            kept->lastTry();
    });
    _lastTry = std::make_shared<LastTry>(_kept, _writes, file);
    saves->addWriter(file, _lastTry);
}


bool JsonPreferenceFile::isWaitingForRoom() const { return _kept && _kept->stored < _kept->asked && _writes->hasFailedWrite(); }

QString JsonPreferenceFile::path() const { return QDir(_directory()).filePath(_fileName); }

namespace {

UtcTime preferenceFileNow() { return UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

std::optional<Json> JsonPreferenceFile::readObject() const
{
    if (_kept && _kept->stored < _kept->asked)
        return _kept->latest;
    const QString file = path();
    removeStraySaveFiles(file);
    _setAside.reset();
    QString problem;
    bool openFailedNow = false;
    std::optional<Json> json = readStored(problem, openFailedNow);
    if (problem.isEmpty())
        return json;
    if (openFailedNow) {
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 could not be opened (%2); the defaults are used and the file is left as it is.")
                   .arg(file, problem);
        return std::nullopt;
    }
    const QString aside = setUnreadableFileAside(file, preferenceFileNow());
    if (aside.isEmpty()) {
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 could not be read (%2); the defaults are used.").arg(file, problem);
    } else {
        _setAside = QFileInfo(aside).fileName();
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 could not be read (%2); the defaults are used and the file is kept as %3.")
                   .arg(file, problem, aside);
    }
    return json;
}

std::optional<Json> JsonPreferenceFile::readStored(QString &problem, bool &openFailedNow) const
{
    openFailedNow = false;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that is there but may not be read (mode 000, another
        // owner's) holds settings as much as a broken one: it is no missing
        // file, so it is set aside, never written over unseen. One this user
        // may read that did not open now (no file handle left, an I/O
        // error) is most likely sound: it is left as it is. (Anything else
        // in its place, a folder, is no file of ours: the write that meets
        // it fails and is told.)
        const QFileInfo info(file.fileName());
        if (info.isFile()) {
            problem = QStringLiteral("it cannot be opened: %1").arg(file.errorString());
            openFailedNow = info.isReadable();
        }
        return std::nullopt;
    }
    try {
        Json json = parseJson(file.readAll());
        if (json.is_object())
            return json;
        problem = QStringLiteral("it holds no JSON object");
    } catch (const std::exception &error) {
        problem = exceptionText(error);
    }
    return std::nullopt;
}

void JsonPreferenceFile::keepBrokenFile() const
{
    QString problem;
    bool openFailedNow = false;
    if (readStored(problem, openFailedNow) || problem.isEmpty())
        return;
    if (openFailedNow)
        throw StateError(QStringLiteral("Could not write %1: %2, so it is left as it is").arg(_fileName, problem));
    // Every broken version keeps a name of its own.
    const QString copy = unreadableFileName(path(), preferenceFileNow());
    if (QFile::copy(path(), copy)) {
        QFile::setPermissions(copy, ownerOnlyFilePermissions);
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 is replaced; what it held (%2) is kept as %3.").arg(path(), problem, copy);
    } else if (!QFile(path()).open(QIODevice::ReadOnly)) {
        // A file that may not be opened cannot be copied: it is moved aside
        // whole, and when even that fails it is left as it is and the write
        // is refused, told as any refused save is.
        const QString aside = setUnreadableFileAside(path(), preferenceFileNow());
        if (aside.isEmpty())
            throw StateError(QStringLiteral("Could not write %1: it is there but cannot be read, so it is left as it is")
                                 .arg(_fileName));
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 is replaced; what it held (%2) is kept as %3.").arg(path(), problem, aside);
    } else {
        qCWarning(jsonPreferenceFileLog).noquote()
            << QStringLiteral("%1 is replaced; what it held (%2) could not be kept.").arg(path(), problem);
    }
}

QCoro::Task<void> JsonPreferenceFile::write(Json json)
{
    if (!_writes)
        return writeInTurn(std::move(json));
    const Completion firstTry;
    _kept->latest = json;
    const quint64 number = ++_kept->asked;
    _writes->add(keptPreferenceWrite(_kept, std::move(json), number, firstTry));
    return tailSettled(firstTry);
}

QCoro::Task<void> JsonPreferenceFile::writeInTurn(Json json)
{
    // Take our turn before the first suspension, so turns follow call order.
    const Completion previous = _tail;
    const Completion mine;
    _tail = mine;
    try {
        co_await previous.wait();
    } catch (...) {
        // An earlier write's failure belongs to its own caller.
    }
    std::exception_ptr failure;
    try {
        writeNow(json);
    } catch (...) {
        failure = std::current_exception();
    }
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> JsonPreferenceFile::idle() const
{
    if (_writes)
        return _writes->idle();
    return tailSettled(_tail);
}

QCoro::Task<void> JsonPreferenceFile::tailSettled(Completion tail)
{
    try {
        co_await tail.wait();
    } catch (...) {
    }
}

void JsonPreferenceFile::writeNow(const Json &json) const
{
    const QString directory = _directory();
    // Preferences sit next to the chat history in the user's data folder,
    // which only they may enter; the file itself is 0600 whatever the umask.
    try {
        ensurePrivateDirectory(directory, FolderPlace::usersOwn);
    } catch (const StateError &error) {
        throw StateError(QStringLiteral("Could not write %1: %2").arg(_fileName, error.message()));
    }
    keepBrokenFile();
    saveFileChecked(QDir(directory).filePath(_fileName), dumpJsonBytes(json), ownerOnlyFilePermissions, _fileName);
}
