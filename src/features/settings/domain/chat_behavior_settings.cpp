/*
 * Converts chat behaviour settings to and from JSON, derives changed copies and hashes them.
 * Reading is lenient: each field is checked by itself, and a missing or mistyped one falls back
 * without spoiling the others. Changing is strict about the panel order: copyWith() throws unless
 * it is complete, so both paths yield an order that holds every panel once. The keys in toJson()
 * and fromJson() must stay the same, because a key that differs is silently read as its fallback.
 */
#include "features/settings/domain/chat_behavior_settings.h"

#include "core/common/lumora_exception.h"

#include <QHashFunctions>

#include <cmath>

namespace {

// True only for the JSON value true: a text "true", a number or null is false.
bool chatBehaviorStrictTrue(const Json &json, const char *key)
{
    const auto it = json.find(key);
    // The order of the tests matters: the iterator may only be dereferenced once it is known not
    // to be end(), and the value only taken once it is known to be a boolean.
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

// A stored boolean as it is; anything else shows the option.
bool chatBehaviorBoolDefaultTrue(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : true;
}

// Gives no value for a missing key, a non-number or a number that is not finite, and leaves the
// fallback to the caller. Integers count as numbers, so a stored 320 is read as 320.0.
std::optional<double> chatBehaviorFiniteNumber(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Rebuilds the order from stored names, dropping non-strings, unknown names and repeats, and keeps
// it only if all panels remain. With panels A to D, the list A, B, B, C, D is read as A, B, C, D,
// while A, B, A, X shrinks to A, B and gives the default order.
StreamPanelOrder chatBehaviorPanelOrder(const Json &json)
{
    const auto it = json.find("streamWorkspacePanelOrder");
    if (it == json.end() || !it->is_array())
        return defaultStreamPanelOrder();
    StreamPanelOrder order;
    for (const Json &element : *it) {
        if (!element.is_string())
            continue;
        const auto panel = fromName<StreamWorkspacePanel>(std::string_view(element.get_ref<const std::string &>()));
        if (panel && !order.contains(*panel))
            order.append(*panel);
    }
    // Repeats were skipped above, so a matching size alone proves that each panel is present.
    return order.size() == static_cast<qsizetype>(enumCount<StreamWorkspacePanel>) ? order : defaultStreamPanelOrder();
}

// An unset height is written as null, which chatBehaviorFiniteNumber() reads back as no value, so
// the unset state survives a save and a load.
Json chatBehaviorHeightJson(const std::optional<double> &height)
{
    return height ? Json(*height) : Json(nullptr);
}

} // namespace

bool isCompleteStreamPanelOrder(const StreamPanelOrder &order)
{
    if (order.size() != static_cast<qsizetype>(enumCount<StreamWorkspacePanel>))
        return false;
    // The size alone would accept A, A, C, D, which has four entries but repeats one panel and
    // lacks another; counting each panel rejects it.
    for (const StreamWorkspacePanel panel : enumValues<StreamWorkspacePanel>()) {
        if (order.count(panel) != 1)
            return false;
    }
    return true;
}

// Returns a new object and leaves this one untouched; a change without a value keeps the current
// setting. Widths and heights are copied without a range check, so a limit has to be applied
// before the call.
ChatBehaviorSettings ChatBehaviorSettings::copyWith(const Changes &changes) const
{
    // Checked before anything is copied, so a bad order rejects the whole set of changes, not just
    // the order.
    if (changes.streamWorkspacePanelOrder && !isCompleteStreamPanelOrder(*changes.streamWorkspacePanelOrder))
        throw ArgumentError(QStringLiteral("A panel order must hold each of the four panels exactly once."));
    ChatBehaviorSettings next = *this;
    next._showModerationEventsInChat = changes.showModerationEventsInChat.value_or(_showModerationEventsInChat);
    next._speakModerationEvents = changes.speakModerationEvents.value_or(_speakModerationEvents);
    next._showEventsPanel = changes.showEventsPanel.value_or(_showEventsPanel);
    next._showNotesPanel = changes.showNotesPanel.value_or(_showNotesPanel);
    next._showTwitchSharedChatMessages = changes.showTwitchSharedChatMessages.value_or(_showTwitchSharedChatMessages);
    next._showPlatformBadgesInChat = changes.showPlatformBadgesInChat.value_or(_showPlatformBadgesInChat);
    next._showTopLikersPanel = changes.showTopLikersPanel.value_or(_showTopLikersPanel);
    next._showTopDonatorsPanel = changes.showTopDonatorsPanel.value_or(_showTopDonatorsPanel);
    next._showLiveViewersPanel = changes.showLiveViewersPanel.value_or(_showLiveViewersPanel);
    next._tiktokPanelVisibilityConfigured =
        changes.tiktokPanelVisibilityConfigured.value_or(_tiktokPanelVisibilityConfigured);
    next._streamRankingsWidth = changes.streamRankingsWidth.value_or(_streamRankingsWidth);
    next._streamLiveColumnWidth = changes.streamLiveColumnWidth.value_or(_streamLiveColumnWidth);
    next._streamMusicWidth = changes.streamMusicWidth.value_or(_streamMusicWidth);
    next._streamNotesWidth = changes.streamNotesWidth.value_or(_streamNotesWidth);
    next._streamImportantWidth = changes.streamImportantWidth.value_or(_streamImportantWidth);
    // An absent height means "keep", so a height can be set or replaced here but not cleared back
    // to unset.
    if (changes.streamTopLikersHeight)
        next._streamTopLikersHeight = changes.streamTopLikersHeight;
    if (changes.streamLiveViewersHeight)
        next._streamLiveViewersHeight = changes.streamLiveViewersHeight;
    if (changes.streamWorkspacePanelOrder)
        next._streamWorkspacePanelOrder = *changes.streamWorkspacePanelOrder;
    return next;
}

Json ChatBehaviorSettings::toJson() const
{
    Json order = Json::array();
    // The reader skips elements that are not strings, so a panel must convert to the very name
    // that fromName() accepts; otherwise the saved order would be lost to the default on the next
    // read.
    for (const StreamWorkspacePanel panel : _streamWorkspacePanelOrder)
        order.push_back(panel);
    Json json = Json::object();
    json["showModerationEventsInChat"] = _showModerationEventsInChat;
    json["speakModerationEvents"] = _speakModerationEvents;
    json["showEventsPanel"] = _showEventsPanel;
    json["showNotesPanel"] = _showNotesPanel;
    json["showTwitchSharedChatMessages"] = _showTwitchSharedChatMessages;
    json["showPlatformBadgesInChat"] = _showPlatformBadgesInChat;
    json["showTopLikersPanel"] = _showTopLikersPanel;
    json["showTopDonatorsPanel"] = _showTopDonatorsPanel;
    json["showLiveViewersPanel"] = _showLiveViewersPanel;
    json["tiktokPanelVisibilityConfigured"] = _tiktokPanelVisibilityConfigured;
    json["streamRankingsWidth"] = _streamRankingsWidth;
    json["streamLiveColumnWidth"] = _streamLiveColumnWidth;
    json["streamMusicWidth"] = _streamMusicWidth;
    json["streamNotesWidth"] = _streamNotesWidth;
    json["streamImportantWidth"] = _streamImportantWidth;
    json["streamTopLikersHeight"] = chatBehaviorHeightJson(_streamTopLikersHeight);
    json["streamLiveViewersHeight"] = chatBehaviorHeightJson(_streamLiveViewersHeight);
    json["streamWorkspacePanelOrder"] = std::move(order);
    return json;
}

// Starts from the defaults and returns them unchanged when the top level is not an object.
// Otherwise each field is assigned from its own key.
ChatBehaviorSettings ChatBehaviorSettings::fromJson(const Json &json)
{
    ChatBehaviorSettings settings;
    if (!json.is_object())
        return settings;
    // The helper chosen for a switch decides its state when the stored value is missing or not a
    // boolean. A text "true" under showNotesPanel gives false, while a text "false" under
    // showEventsPanel gives true.
    settings._showModerationEventsInChat = chatBehaviorStrictTrue(json, "showModerationEventsInChat");
    settings._speakModerationEvents = chatBehaviorStrictTrue(json, "speakModerationEvents");
    settings._showEventsPanel = chatBehaviorBoolDefaultTrue(json, "showEventsPanel");
    settings._showNotesPanel = chatBehaviorStrictTrue(json, "showNotesPanel");
    settings._showTwitchSharedChatMessages = chatBehaviorBoolDefaultTrue(json, "showTwitchSharedChatMessages");
    settings._showPlatformBadgesInChat = chatBehaviorBoolDefaultTrue(json, "showPlatformBadgesInChat");
    settings._showTopLikersPanel = chatBehaviorStrictTrue(json, "showTopLikersPanel");
    settings._showTopDonatorsPanel = chatBehaviorStrictTrue(json, "showTopDonatorsPanel");
    settings._showLiveViewersPanel = chatBehaviorStrictTrue(json, "showLiveViewersPanel");
    settings._tiktokPanelVisibilityConfigured = chatBehaviorStrictTrue(json, "tiktokPanelVisibilityConfigured");
    settings._streamRankingsWidth = chatBehaviorFiniteNumber(json, "streamRankingsWidth").value_or(defaultPanelWidth);
    settings._streamLiveColumnWidth =
        chatBehaviorFiniteNumber(json, "streamLiveColumnWidth").value_or(defaultPanelWidth);
    settings._streamMusicWidth = chatBehaviorFiniteNumber(json, "streamMusicWidth").value_or(defaultPanelWidth);
    settings._streamNotesWidth = chatBehaviorFiniteNumber(json, "streamNotesWidth").value_or(defaultNotesWidth);
    settings._streamImportantWidth = chatBehaviorFiniteNumber(json, "streamImportantWidth").value_or(defaultPanelWidth);
    // Unlike the widths, the heights get no fallback number: no value is a state of its own here,
    // meaning that no height is set.
    settings._streamTopLikersHeight = chatBehaviorFiniteNumber(json, "streamTopLikersHeight");
    settings._streamLiveViewersHeight = chatBehaviorFiniteNumber(json, "streamLiveViewersHeight");
    settings._streamWorkspacePanelOrder = chatBehaviorPanelOrder(json);
    return settings;
}

// Equal settings must give equal hashes, so a field that equality ignores must not be mixed in
// here.
size_t qHash(const ChatBehaviorSettings &settings, size_t seed)
{
    const auto &s = settings;
    // -1 never is a stored height (they are clamped to 80..2400 when set).
    seed = qHashMulti(seed, s.showModerationEventsInChat(), s.speakModerationEvents(), s.showEventsPanel(),
                      s.showNotesPanel(), s.showTwitchSharedChatMessages(), s.showPlatformBadgesInChat(),
                      s.showTopLikersPanel(), s.showTopDonatorsPanel(), s.showLiveViewersPanel(),
                      s.tiktokPanelVisibilityConfigured(), s.streamRankingsWidth(), s.streamLiveColumnWidth(),
                      s.streamMusicWidth(), s.streamNotesWidth(), s.streamImportantWidth(),
                      s.streamTopLikersHeight().value_or(-1.0), s.streamLiveViewersHeight().value_or(-1.0));
    // Each step takes the previous result as its seed, so the position of a panel counts and not
    // only its presence.
    for (const StreamWorkspacePanel panel : s.streamWorkspacePanelOrder())
        seed = qHashMulti(seed, static_cast<int>(panel));
    return seed;
}
