/*
 * Decides whether a chat item has been seen before, using a set for lookup and a queue for age.
 * Both must hold the same keys, so each insertion and removal touches the two together. A repeat
 * does not move its key to the newest end.
 */
#include "features/youtube/data/youtube_event_deduplicator.h"

#include "features/youtube/domain/youtube_json_reading.h"

using namespace youtube_json;

bool YouTubeEventDeduplicator::remember(const Json &item)
{
    const std::optional<QString> id = optionalText(item, "id");
    // Without an id there is nothing to compare, so such an item passes every time and leaves no
    // key.
    if (!id || id->isEmpty())
        return true;
    const Json &snippet = object(item, "snippet");
    const QString type = text(snippet, "type", {});
    QString key;
    if (type == QStringLiteral("giftEvent")) {
        key = QStringLiteral("giftEvent:") + *id;
        const Json &metadata = object(object(snippet, "giftEventDetails"), "giftMetadata");
        const Json &combo = field(metadata, "comboCount");
        // The same gift id with a combo count of 2 and later 3 gives two keys, so each step of the
        // combo counts as new.
        if (!combo.is_null())
            key += QStringLiteral(":combo:") + (combo.is_string() ? fromJsonString(combo.get_ref<const std::string &>())
                                                                  : dumpJsonText(combo));
    } else {
        key = type + QLatin1Char(':') + *id;
    }
    if (_keys.contains(key))
        return false;
    _keys.insert(key);
    _order.push_back(key);
    // Trimming works in bulk: the 5001st key removes the oldest 2001, and an item whose key was
    // dropped counts as new again.
    if (_order.size() > maxKeys) {
        while (_order.size() > keptKeys) {
            _keys.remove(_order.front());
            _order.pop_front();
        }
    }
    return true;
}

void YouTubeEventDeduplicator::reset()
{
    _order.clear();
    _keys.clear();
}
