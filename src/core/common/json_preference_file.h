#pragma once

#include "core/common/completion.h"
#include "core/common/json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AsyncWriteQueue;
class FileSaves;

// One small JSON preference file in the application support directory.
// Writes run one after another in the order of the calls, each after the
// previous one has ended (failed or not), so two quick changes always leave
// the later one on disk; each write replaces the file atomically (a
// temporary sibling, checked on disk, then renamed over: CheckedFileSave),
// so a crash or a full disk leaves either the old or the new file, never a
// torn or empty one.
//
// Given the program's FileSaves, the file keeps what the disk refused: a
// refused write is told once (FileSaves::tell), its state is written again
// every AsyncWriteQueue::settingsRetryInterval on the clock until it fits or
// a newer write replaces it, and the last state asked for is tried once more
// at exit (FileSaves::finish) and when the file object goes (still refused,
// it goes on waiting for room, held by the FileSaves); its task then ends
// without throwing. Without one, each write's own task reports its own
// failure.
class JsonPreferenceFile {
public:
    using DirectoryProvider = std::function<QString()>;

    // Copies share the file's write queue and what it keeps. Given the
    // program's FileSaves, so do files made for the same path while one is
    // in use, and a refused state outlives its last copy: it is held by the
    // FileSaves until it is written (see FileSaves::holdUntilWritten).
    JsonPreferenceFile(DirectoryProvider directory, QString fileName, FileSaves *saves = nullptr);

    QString path() const;
    // The file's JSON object; none when the file is missing, unreadable or
    // holds no JSON object. A file that is there but broken (not JSON,
    // nested too deep, not an object, or one that may not be opened) is
    // moved aside under a name of its own (see unreadable_file.h), reported
    // with a warning and named by setAside(), so what it held is never lost
    // to a write; when it cannot be moved, the write that replaces it keeps
    // a copy under such a name, and one that can be neither moved nor
    // copied (it may not be opened) is left as it is: the write is refused.
    // Temporary files a killed save left beside the file are removed.
    // A kept file whose last state asked for is not on disk yet (queued, or
    // refused and waiting for room) reads as that state.
    std::optional<Json> readObject() const;
    // The name (in the folder) the broken file was kept under by the last
    // readObject() that found one, for telling the streamer; none otherwise.
    const std::optional<QString> &setAside() const { return _setAside; }
    QCoro::Task<void> write(Json json);
    // Writes at once, outside the queue of write(), throwing StateError when
    // the file cannot be written: for a store whose writes are all
    // synchronous, so none can be pending.
    void writeNow(const Json &json) const;
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const;
    // A refused state waits for room (with FileSaves only).
    bool isWaitingForRoom() const;
    // Given the program's FileSaves: write() keeps what the disk refused.
    bool keepsRefusedWrites() const { return _kept != nullptr; }

    // The state a kept file's writes share with its queued actions, and
    // the last try when the last copy goes.
    struct Kept;
    struct LastTry;

private:
    QCoro::Task<void> writeInTurn(Json json);
    // Completes once `done` is settled, whichever way.
    static QCoro::Task<void> tailSettled(Completion done);

    // The stored object; none, with the reason in `problem` when the file is
    // there but broken. `openFailedNow` is set when the file is one this
    // user may read that could not be opened this time (no file handle
    // left, an I/O error): it may well be sound, so it is left alone.
    std::optional<Json> readStored(QString &problem, bool &openFailedNow) const;
    // Copies a broken file beside itself before it is replaced.
    void keepBrokenFile() const;

    DirectoryProvider _directory;
    QString _fileName;
    Completion _tail;
    mutable std::optional<QString> _setAside;
    // With FileSaves: the serial queue that keeps a refused write, and the
    // state its actions share.
    std::shared_ptr<AsyncWriteQueue> _writes;
    std::shared_ptr<Kept> _kept;
    // Last, so it goes first: the last state asked for is tried before the
    // queue drops it.
    std::shared_ptr<LastTry> _lastTry;
};
