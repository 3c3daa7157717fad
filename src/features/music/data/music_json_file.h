#pragma once

#include "core/common/json.h"

#include <QList>
#include <QString>

#include <algorithm>

#include <optional>

// Reading and atomically replacing the small JSON files of the music requests.
namespace MusicJsonFile {

// The file's JSON, or none when it is missing; throws on a file that cannot
// be read or is not JSON.
std::optional<Json> readIfPresent(const QString &path);
// Writes the compact JSON text to a sibling temporary file, flushes it and
// renames it over the file (QSaveFile), creating the folder when missing:
// a crash leaves the old or the new file, never a torn one. Fails with a
// StateError naming the file.
void writeAtomically(const QString &path, const Json &json);

// A request file: {"settings": {…}, "history": [requests, oldest first]}.
// Reading never fails: a missing or unreadable file gives the defaults,
// requests without an id are dropped and the first `historyLimit` kept.
template <typename State, typename Settings, typename Request>
State readRequestFile(const QString &path, qsizetype historyLimit)
{
    State state;
    try {
        const std::optional<Json> json = readIfPresent(path);
        if (!json || !json->is_object())
            return state;
        const auto settings = json->find("settings");
        if (settings != json->end() && settings->is_object())
            state.settings = Settings::fromJson(*settings);
        const auto history = json->find("history");
        if (history != json->end() && history->is_array()) {
            for (const Json &entry : *history) {
                if (!entry.is_object())
                    continue;
                Request request = Request::fromJson(entry);
                if (request.id().isEmpty())
                    continue;
                if (state.history.size() >= historyLimit)
                    break;
                state.history.append(std::move(request));
            }
        }
    } catch (const std::exception &) {
        state = State();
    }
    return state;
}

// Writes the settings and the newest `historyLimit` requests atomically.
template <typename Settings, typename Request>
void writeRequestFile(const QString &path, const Settings &settings, const QList<Request> &requests,
                      qsizetype historyLimit)
{
    Json history = Json::array();
    const qsizetype first = std::max<qsizetype>(0, requests.size() - historyLimit);
    for (qsizetype i = first; i < requests.size(); ++i)
        history.push_back(requests[i].toJson());
    Json json = Json::object();
    json["settings"] = settings.toJson();
    json["history"] = std::move(history);
    writeAtomically(path, json);
}

} // namespace MusicJsonFile
