/*
 * Reads the music queue's JSON state into typed values and derives row identities and reorder
 * requests from it. The musicState helpers check the type before each read, so malformed state
 * gives absent or empty values rather than an exception from a wrong-typed access.
 * fromWidgetState() builds the panel's state with them, while the row and reorder functions work
 * on single entries or the queue list. Nothing is shared between calls.
 */
#include "features/stream/domain/stream_music_queue_state.h"

#include <cmath>

std::optional<QString> musicStateText(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    const Json &value = *found;
    if (value.is_string())
        return fromJsonString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // The number keeps its JSON spelling, so an id of 7 becomes "7" and can be compared with text
    // ids.
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

QString musicStateTrimmedText(const Json &map, const char *key)
{
    return musicStateText(map, key).value_or(QString()).trimmed();
}

Json musicStateMap(const Json &map, const char *key)
{
    if (map.is_object()) {
        const auto found = map.find(key);
        if (found != map.end() && found->is_object())
            return *found;
    }
    return Json::object();
}

namespace {

QList<Json> musicStateMapList(const Json &state, const char *key, qsizetype limit)
{
    QList<Json> entries;
    if (!state.is_object())
        return entries;
    const auto found = state.find(key);
    if (found == state.end() || !found->is_array())
        return entries;
    for (const Json &element : *found) {
        // The limit counts kept maps, not elements looked at, and the first ones win; history
        // therefore has to arrive newest first for the newest to be kept.
        if (entries.size() >= limit)
            break;
        if (element.is_object())
            entries.append(element);
    }
    return entries;
}

bool musicStateFlag(const Json &state, const char *key)
{
    if (!state.is_object())
        return false;
    const auto found = state.find(key);
    // The text "true" or the number 1 reads as false here, unlike in musicStateText, which turns
    // booleans into text.
    return found != state.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

StreamMusicQueueState StreamMusicQueueState::fromWidgetState(const Json &state)
{
    StreamMusicQueueState result;
    if (state.is_object()) {
        const auto playing = state.find("nowPlaying");
        if (playing != state.end() && playing->is_object())
            result.nowPlaying = *playing;
    }
    result.queue = musicStateMapList(state, "queue", std::numeric_limits<qsizetype>::max());
    result.history = musicStateMapList(state, "history", shownHistory);
    result.spotifyDeviceUnavailable = musicStateFlag(state, "spotifyDeviceUnavailable");
    result.spotifyDeviceWarningVisible = musicStateFlag(state, "spotifyDeviceWarningVisible");
    return result;
}

bool StreamMusicQueueState::deviceWarningShown() const
{
    return spotifyDeviceWarningVisible && spotifyDeviceUnavailable && nowPlaying
           && musicStateText(*nowPlaying, "provider") == QStringLiteral("spotify");
}

MusicQueueItemRef streamMusicQueueRowIdentity(const Json &entry, qsizetype index)
{
    const std::optional<QString> id = musicStateText(entry, "id");
    const std::optional<QString> provider = musicStateText(entry, "provider");
    // Only an absent value is replaced; an empty string is kept. A key built from the index
    // changes when its row moves.
    return {id ? *id : QStringLiteral("item-%1").arg(index), provider ? *provider : QStringLiteral("music")};
}

QString streamMusicQueueRowKey(const Json &entry, qsizetype index)
{
    const MusicQueueItemRef identity = streamMusicQueueRowIdentity(entry, index);
    return QStringLiteral("music-queue-%1-%2").arg(identity.provider, identity.id);
}

std::optional<QList<MusicQueueItemRef>> streamMusicQueueReorder(const QList<Json> &queue, qsizetype startIndex,
                                                                qsizetype insertionIndex)
{
    // Taking the row out shifts later gaps down by one: row 1 dropped at gap 3 lands at index 2.
    // Gaps 1 and 2 both give target 1, which is no move.
    const qsizetype target = insertionIndex > startIndex ? insertionIndex - 1 : insertionIndex;
    const qsizetype count = queue.size();
    if (target == startIndex || startIndex < 0 || startIndex >= count || target < 0 || target >= count)
        return std::nullopt;
    QList<Json> moved = queue;
    moved.move(startIndex, target);
    QList<MusicQueueItemRef> pairs;
    for (const Json &entry : moved) {
        // No placeholders here, unlike the row identity, as a made-up id would name no queued
        // request. If no entry qualifies, the result is an empty list, not none.
        MusicQueueItemRef ref{musicStateTrimmedText(entry, "id"), musicStateTrimmedText(entry, "provider")};
        if (!ref.id.isEmpty() && !ref.provider.isEmpty())
            pairs.append(ref);
    }
    return pairs;
}

double streamMusicSliderVolume(double value)
{
    // 0.499 and 0.501 both become 0.5, which lets StreamMusicVolumeThrottle compare values for
    // equality. The range is not limited here.
    return std::round(value * 100) / 100;
}
