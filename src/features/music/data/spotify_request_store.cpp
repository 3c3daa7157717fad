#include "features/music/data/spotify_request_store.h"

#include "features/music/data/music_json_file.h"

#include <QDir>

SpotifyRequestStore::SpotifyRequestStore(QString directory) : _directory(std::move(directory)) {}

QString SpotifyRequestStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<SpotifyRequestStoredState> SpotifyRequestStore::read() const
{
    SpotifyRequestStoredState state;
    try {
        const std::optional<Json> json = MusicJsonFile::readIfPresent(filePath());
        if (!json || !json->is_object())
            co_return state;
        const auto settings = json->find("settings");
        if (settings != json->end() && settings->is_object())
            state.settings = SpotifyRequestSettings::fromJson(*settings);
        const auto history = json->find("history");
        if (history != json->end() && history->is_array()) {
            for (const Json &entry : *history) {
                if (!entry.is_object())
                    continue;
                SpotifySongRequest request = SpotifySongRequest::fromJson(entry);
                if (request.id().isEmpty())
                    continue;
                if (state.history.size() >= historyLimit)
                    break;
                state.history.append(std::move(request));
            }
        }
    } catch (const std::exception &) {
        state = SpotifyRequestStoredState();
    }
    co_return state;
}

QCoro::Task<void> SpotifyRequestStore::write(QList<SpotifySongRequest> requests, SpotifyRequestSettings settings) const
{
    Json history = Json::array();
    const qsizetype first = std::max<qsizetype>(0, requests.size() - historyLimit);
    for (qsizetype i = first; i < requests.size(); ++i)
        history.push_back(requests[i].toJson());
    Json json = Json::object();
    json["settings"] = settings.toJson();
    json["history"] = std::move(history);
    MusicJsonFile::writeAtomically(filePath(), json);
    co_return;
}
