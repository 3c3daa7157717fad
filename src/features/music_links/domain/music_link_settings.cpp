/*
 * Decides which posted links are taken, and reads and writes the switches behind that decision. A
 * link is parsed strictly, its scheme and host are normalised, and the host then selects the
 * provider whose switch applies. Values do not change in place through copyWith, which returns a
 * new object. Reading tolerates missing or odd values by falling back to the defaults, so older or
 * damaged data still gives usable settings.
 */
#include "features/music_links/domain/music_link_settings.h"

#include "features/music/domain/music_json_fields.h"

#include <QStringList>
#include <QUrl>

namespace {

const QStringList youTubeHosts{QStringLiteral("youtube.com"), QStringLiteral("m.youtube.com"),
                               QStringLiteral("music.youtube.com"), QStringLiteral("youtu.be")};
const QStringList vkHosts{QStringLiteral("vk.com"),       QStringLiteral("m.vk.com"),
                          QStringLiteral("music.vk.com"), QStringLiteral("vk.ru"),
                          QStringLiteral("m.vk.ru"),      QStringLiteral("music.vk.ru")};

bool isYandexMusicHost(const QString &host)
{
    return host == QStringLiteral("music.yandex.ru") || host.startsWith(QStringLiteral("music.yandex."));
}

// A path whose non-blank segments hold "track" followed by a non-blank segment.
bool namesATrack(const QString &path)
{
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        // Empty segments from leading, doubled or trailing slashes are dropped:
        // "/album/1//track/2/" gives album, 1, track, 2.
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    // Stopping one short of the end means "track" counts only with a segment after it: "/track/2"
    // passes, "/album/track" does not. An empty list never enters the loop.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        if (segments[i] == QStringLiteral("track"))
            return true;
    }
    return false;
}

} // namespace

MusicLinkSettings MusicLinkSettings::fromJson(const Json &json)
{
    MusicLinkSettings settings;
    // Anything but an object gives the defaults, with every provider on.
    if (!json.is_object())
        return settings;
    using MusicJsonFields::boolOr;
    settings._enabled = boolOr(json, "enabled", true);
    settings._allowYouTube = boolOr(json, "allowYouTube", true);
    const auto policy = json.find("youtubeLinkPolicy");
    // A missing or non-string policy leaves the default, and an unknown name is mapped to the same
    // value.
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

// A change that is not set keeps the current value; an explicit false is a set change and does
// switch the field off.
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

bool MusicLinkSettings::allowsProvider(MusicLinkProvider provider) const
{
    switch (provider) {
    case MusicLinkProvider::youtube:
        return _allowYouTube;
    case MusicLinkProvider::vk:
        return _allowVk;
    case MusicLinkProvider::yandex:
        return _allowYandex;
    }
    // Reached only by a value outside the enumerators, which no provider switch covers.
    return false;
}

bool MusicLinkSettings::acceptsUrl(const QString &url) const
{
    // Strict mode refuses a malformed address, where the tolerant default would try to repair it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return false;
    QString host = parsed.host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host = host.mid(4);
    // Under musicOnly a "youtu.be" link is refused whatever it points to, since only the host is
    // looked at.
    if (youTubeHosts.contains(host))
        return _allowYouTube
               && (_youtubeLinkPolicy == YouTubeLinkPolicy::allYouTube || host == QStringLiteral("music.youtube.com"));
    if (vkHosts.contains(host))
        return _allowVk;
    // The path excludes query and fragment, so "/album/1?x=/track/2" names no track here.
    if (isYandexMusicHost(host))
        return _allowYandex && namesATrack(parsed.path());
    return false;
}
