/*
 * Converts a whole overlay snapshot to a JSON object and back. toJson() writes each list as an
 * array of flat objects and embeds the preferences in their own JSON form; fromJson() reads the
 * same keys through small tolerant readers, which answer with a plain default where a value is
 * missing. The key names are the only link between the two directions, so a key renamed or added
 * in one must be changed in the other too.
 */
#include "app/windowing/compact_overlay_snapshot.h"

#include "core/common/json_number.h"

#include <limits>

namespace {

// A missing or null value reads as "", any other as its text form (5 gives "5").
QString snapshotText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return QString();
    // Strings are taken out directly because dump() would keep the quotes and escapes: a
    // one-letter text would come back three characters long.
    if (found->is_string())
        return fromJsonString(found->get<std::string>());
    // Other types keep their JSON text, so true reads as "true" and an array as its bracketed
    // form.
    return fromJsonString(found->dump());
}

// True only for the JSON literal true.
bool snapshotFlag(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A number truncated toward zero; anything else 0.
int snapshotInteger(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    // Numbers too large for int are held at its limit instead of wrapping: 3000000000 reads as
    // 2147483647 with a 32-bit int.
    return jsonIntegerAs<int>(*found, OutOfRange::clamp).value_or(0);
}

// Each element of an array (a non-object read as an empty object); no array gives none.
template<typename Read>
auto snapshotList(const Json &object, const char *key, Read read)
{
    // The entry type is taken from what the reader returns; the call inside decltype is never run.
    QList<decltype(read(Json::object()))> entries;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return entries;
    const Json empty = Json::object();
    // An element that is not an object still yields an entry, so the count and positions match the
    // array: [7, {"id": "a"}] gives two entries, the first with empty texts and default values.
    for (const Json &element : *found)
        entries.append(read(element.is_object() ? element : empty));
    return entries;
}

} // namespace

Json CompactOverlaySnapshot::toJson() const
{
    Json json = Json::object();
    json["generation"] = generation;
    // The preferences bring their own schemaVersion, so the reading side does not treat them as an
    // old file and migrate them.
    json["preferences"] = preferences.toJson();
    // Starting from an array makes an empty list come out as [] and not as null. The same holds
    // for the three lists below, and entries keep their order.
    Json messageList = Json::array();
    for (const CompactOverlayMessageEntry &entry : messages)
        messageList.push_back(Json{{"id", entry.id},
                                   {"platform", entry.platform},
                                   {"user", entry.user},
                                   {"text", entry.text},
                                   {"spoiler", entry.spoiler},
                                   {"hidden", entry.hidden}});
    json["messages"] = std::move(messageList);
    Json importantList = Json::array();
    for (const CompactOverlayImportantEntry &entry : importantMessages)
        importantList.push_back(
            Json{{"id", entry.id}, {"platform", entry.platform}, {"user", entry.user}, {"text", entry.text}});
    json["importantMessages"] = std::move(importantList);
    Json eventList = Json::array();
    for (const CompactOverlayEventEntry &entry : events)
        eventList.push_back(
            Json{{"id", entry.id}, {"platform", entry.platform}, {"title", entry.title}, {"user", entry.user}});
    json["events"] = std::move(eventList);
    Json platformList = Json::array();
    for (const CompactOverlayPlatformEntry &entry : platforms)
        platformList.push_back(Json{{"platform", entry.platform},
                                    {"label", entry.label},
                                    {"status", entry.status},
                                    {"viewers", entry.viewers},
                                    {"viewersAvailable", entry.viewersAvailable}});
    json["platforms"] = std::move(platformList);
    return json;
}

CompactOverlaySnapshot CompactOverlaySnapshot::fromJson(const Json &object)
{
    CompactOverlaySnapshot snapshot;
    // A value that is not an object gives a default snapshot, not an error, so the caller cannot
    // tell the two apart from the result.
    if (!object.is_object())
        return snapshot;
    snapshot.generation = snapshotInteger(object, "generation");
    const auto preferences = object.find("preferences");
    // Anything but an object is replaced by an empty one, which gives the default preferences.
    // Numbers are clamped on this path too, so a fontScale of 9 arrives as 1.5.
    snapshot.preferences = CompactOverlayPreferences::fromJson(
        preferences != object.end() && preferences->is_object() ? *preferences : Json::object());
    snapshot.messages = snapshotList(object, "messages", [](const Json &entry) {
        // Designated initializers have to follow the order in which the struct declares its
        // fields, which differs from the key order in toJson(). A new field goes in at its
        // declared place, here and in the readers below.
        return CompactOverlayMessageEntry{.hidden = snapshotFlag(entry, "hidden"),
                                          .id = snapshotText(entry, "id"),
                                          .platform = snapshotText(entry, "platform"),
                                          .spoiler = snapshotFlag(entry, "spoiler"),
                                          .text = snapshotText(entry, "text"),
                                          .user = snapshotText(entry, "user")};
    });
    snapshot.importantMessages = snapshotList(object, "importantMessages", [](const Json &entry) {
        return CompactOverlayImportantEntry{.id = snapshotText(entry, "id"),
                                            .platform = snapshotText(entry, "platform"),
                                            .text = snapshotText(entry, "text"),
                                            .user = snapshotText(entry, "user")};
    });
    snapshot.events = snapshotList(object, "events", [](const Json &entry) {
        return CompactOverlayEventEntry{.id = snapshotText(entry, "id"),
                                        .platform = snapshotText(entry, "platform"),
                                        .title = snapshotText(entry, "title"),
                                        .user = snapshotText(entry, "user")};
    });
    snapshot.platforms = snapshotList(object, "platforms", [](const Json &entry) {
        // A missing viewersAvailable reads as false, so the chip shows the label without a number
        // and the 0 read for viewers is not taken for a real count. A missing status reads as
        // empty text, which gives the platform no chip.
        return CompactOverlayPlatformEntry{.label = snapshotText(entry, "label"),
                                           .platform = snapshotText(entry, "platform"),
                                           .status = snapshotText(entry, "status"),
                                           .viewers = snapshotInteger(entry, "viewers"),
                                           .viewersAvailable = snapshotFlag(entry, "viewersAvailable")};
    });
    return snapshot;
}
