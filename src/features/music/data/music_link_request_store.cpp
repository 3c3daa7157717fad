/*
 * Loads and saves settings and request history as one JSON object. An exception while reading
 * gives up the whole content and returns defaults, while entries that are merely unusable are
 * passed over one by one.
 */
#include "features/music/data/music_link_request_store.h"

#include "features/music/data/music_json_file.h"

#include <QDir>

MusicLinkRequestStore::MusicLinkRequestStore(QString directory) : _directory(std::move(directory)) {}

QString MusicLinkRequestStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<MusicLinkStoredState> MusicLinkRequestStore::read() const
{
    MusicLinkStoredState state;
    try {
        const std::optional<Json> json = MusicJsonFile::readIfPresent(filePath());
        if (!json || !json->is_object())
            co_return state;
        const auto settings = json->find("settings");
        if (settings != json->end() && settings->is_object())
            state.settings = MusicLinkSettings::fromJson(*settings);
        const auto history = json->find("history");
        if (history != json->end() && history->is_array()) {
            for (const Json &entry : *history) {
                if (!entry.is_object())
                    continue;
                MusicLinkRequest request = MusicLinkRequest::fromJson(entry);
                if (request.id().isEmpty())
                    continue;
                // Checked after the id, so dropped entries do not use up places in the history.
                if (state.history.size() >= historyLimit)
                    break;
                state.history.append(std::move(request));
            }
        }
    } catch (const std::exception &) {
        // The exception may come after settings or requests were already filled in; the reset
        // keeps a half-read state from reaching the caller.
        state = MusicLinkStoredState();
    }
    co_return state;
}

QCoro::Task<void> MusicLinkRequestStore::write(MusicLinkStoredState state) const
{
    Json history = Json::array();
    // With a limit of 3 and 5 requests, first is 2 and the oldest two are left out; a shorter list
    // starts at 0.
    const qsizetype first = std::max<qsizetype>(0, state.history.size() - historyLimit);
    for (qsizetype i = first; i < state.history.size(); ++i)
        history.push_back(state.history[i].toJson());
    Json json = Json::object();
    json["settings"] = state.settings.toJson();
    json["history"] = std::move(history);
    MusicJsonFile::writeAtomically(filePath(), json);
    co_return;
}
