#pragma once

#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <memory>
#include <optional>

// One music preference file (the shared settings, or a request file) in the
// application data folder. Reading and writing go through JsonPreferenceFile:
// writes run one after another in call order and replace the file
// atomically, so the later of two writes is the one left on disk. Copies
// share the file and its write queue, and a write that was started keeps the
// file alive until it has ended.
class MusicJsonFile {
public:
    // Given the program's FileSaves, a refused write is kept and told (see
    // JsonPreferenceFile).
    MusicJsonFile(QString directory, QString fileName, FileSaves *saves = nullptr);

    QString path() const { return _file->path(); }
    // The file's JSON object; none when missing, unreadable or not an object.
    std::optional<Json> readObject() const { return _file->readObject(); }
    // Fails with the write's own failure (a StateError naming the file).
    QCoro::Task<void> write(Json json) const;
    QCoro::Task<void> idle() const;

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file->setAside(); }

private:
    std::shared_ptr<JsonPreferenceFile> _file;
};

// What reading a request file found: its settings and requests.
template <typename Settings, typename Request>
struct SongRequestStoredState {
    Settings settings;
    QList<Request> history; // oldest first
    int skippedEntries = 0;  // stored entries that could not be read
};

namespace MusicRequestFile {

// Reports skipped entries of a request file once, naming the file.
void reportSkippedEntries(const QString &path, int count);

// A request file: {"settings": {…}, "history": [requests, oldest first]}.
// Reading never fails and loses nothing it can read: a missing or unreadable
// file gives the defaults; an entry that cannot be read (not an object, a
// field of the wrong type, a number no integer holds) is skipped and counted,
// the rest and the settings are kept; requests without an id are dropped and
// the first `historyLimit` kept.
template <typename Settings, typename Request>
SongRequestStoredState<Settings, Request> read(const MusicJsonFile &file, qsizetype historyLimit)
{
    SongRequestStoredState<Settings, Request> content;
    const std::optional<Json> json = file.readObject();
    if (!json)
        return content;
    const auto settings = json->find("settings");
    if (settings != json->end() && settings->is_object())
        content.settings = Settings::fromJson(*settings);
    const auto history = json->find("history");
    if (history != json->end() && history->is_array()) {
        for (const Json &entry : *history) {
            if (content.history.size() >= historyLimit)
                break;
            try {
                if (!entry.is_object())
                    throw std::invalid_argument("not an object");
                Request request = Request::fromJson(entry);
                if (!request.id().isEmpty())
                    content.history.append(std::move(request));
            } catch (const std::exception &) {
                ++content.skippedEntries;
            }
        }
    }
    reportSkippedEntries(file.path(), content.skippedEntries);
    return content;
}

// {"settings", "history"} with the newest `historyLimit` requests.
template <typename Settings, typename Request>
Json toJson(const Settings &settings, const QList<Request> &requests, qsizetype historyLimit)
{
    Json history = Json::array();
    const qsizetype first = std::max<qsizetype>(0, requests.size() - historyLimit);
    for (qsizetype i = first; i < requests.size(); ++i)
        history.push_back(requests[i].toJson());
    Json json = Json::object();
    json["settings"] = settings.toJson();
    json["history"] = std::move(history);
    return json;
}

} // namespace MusicRequestFile
