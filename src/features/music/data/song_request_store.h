#pragma once

#include "core/common/lumora_exception.h"
#include "features/music/data/music_json_file.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

// Keeps one provider's request settings and requests in its request file
// ({"settings", "history"}) in the given application data folder. At most
// `historyLimit` requests are kept. Copies share the file and its write
// queue.
template <typename Settings, typename Request>
class SongRequestStore {
public:
    using StoredState = SongRequestStoredState<Settings, Request>;
    static constexpr int historyLimit = 250;

    SongRequestStore(QString directory, const char *fileName, FileSaves *saves = nullptr)
        : _file(std::move(directory), QString::fromLatin1(fileName), saves)
    {
    }

    QString filePath() const { return _file.path(); }
    // Never fails: a missing or unreadable file gives the default settings
    // and no requests; an entry that cannot be read is skipped (and reported
    // once), the rest and the settings are kept. Entries with an empty id
    // are dropped; the first `historyLimit` are kept.
    QCoro::Task<StoredState> read() const
    {
        StoredState state = MusicRequestFile::read<Settings, Request>(_file, historyLimit);
        co_return state;
    }
    // Writes the settings and the newest `historyLimit` requests, replacing
    // the file atomically; writes land in call order. Fails with a
    // StateError naming the file.
    QCoro::Task<void> write(QList<Request> requests, Settings settings) const
    {
        Json json = MusicRequestFile::toJson(settings, requests, historyLimit);
        co_await _file.write(std::move(json));
    }
    // write() for a controller whose list in memory stays authoritative: a
    // failure is logged after `logTag` ("<tag>persistence failed: <error>")
    // and goes no further; the write after a failed one first logs
    // "<tag>previous persistence failed; recovering: <error>". The write
    // holds its own copy of the store, so it outlives the caller.
    QCoro::Task<void> writeLoggingFailure(QList<Request> requests, Settings settings, QString logTag) const
    {
        const SongRequestStore store = *this;
        std::optional<QString> failure;
        try {
            co_await store.write(std::move(requests), std::move(settings));
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        }
        // Writes end in call order, so the failure kept now is the previous
        // write's; the recovery line comes before this write's own outcome.
        if (const std::optional<QString> previous = std::exchange(*store._previousFailure, failure))
            qWarning().noquote() << logTag + QStringLiteral("previous persistence failed; recovering: ") + *previous;
        if (failure)
            qWarning().noquote() << logTag + QStringLiteral("persistence failed: ") + *failure;
    }
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _file.idle(); }
    // Where the last read() kept a damaged file, for telling the streamer.
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    MusicJsonFile _file;
    // The failure of the last logged write, shared by the copies.
    std::shared_ptr<std::optional<QString>> _previousFailure = std::make_shared<std::optional<QString>>();
};
