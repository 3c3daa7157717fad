#include "features/music_links/domain/music_link_settings.h"

#include "features/music/domain/music_json_fields.h"

MusicLinkSettings MusicLinkSettings::fromJson(const Json &json)
{
    MusicLinkSettings settings;
    if (!json.is_object())
        return settings;
    using MusicJsonFields::boolOr;
    settings._enabled = boolOr(json, "enabled", true);
    settings._allowYouTube = boolOr(json, "allowYouTube", true);
    const auto policy = json.find("youtubeLinkPolicy");
    if (policy != json.end() && policy->is_string())
        settings._youtubeLinkPolicy =
            fromName<YouTubeLinkPolicy>(std::string_view(policy->get_ref<const std::string &>()))
                .value_or(YouTubeLinkPolicy::allYouTube);
    settings._allowVk = boolOr(json, "allowVk", true);
    settings._allowYandex = boolOr(json, "allowYandex", true);
    return settings;
}

Json MusicLinkSettings::toJson() const
{
    Json json = Json::object();
    json["enabled"] = _enabled;
    json["allowYouTube"] = _allowYouTube;
    json["youtubeLinkPolicy"] = toName(_youtubeLinkPolicy);
    json["allowVk"] = _allowVk;
    json["allowYandex"] = _allowYandex;
    return json;
}

MusicLinkSettings MusicLinkSettings::copyWith(const Changes &changes) const
{
    MusicLinkSettings copy = *this;
    copy._enabled = changes.enabled.value_or(_enabled);
    copy._allowYouTube = changes.allowYouTube.value_or(_allowYouTube);
    copy._youtubeLinkPolicy = changes.youtubeLinkPolicy.value_or(_youtubeLinkPolicy);
    copy._allowVk = changes.allowVk.value_or(_allowVk);
    copy._allowYandex = changes.allowYandex.value_or(_allowYandex);
    return copy;
}
