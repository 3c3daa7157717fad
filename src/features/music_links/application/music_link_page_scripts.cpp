/*
 * Turns script templates from the Qt resource system into ready page scripts by replacing named
 * placeholders with values. Text goes through literal(), which writes it as a quoted JSON string,
 * while numbers and flags are written bare. Replacement runs in list order over the whole source,
 * so a later key is also looked for inside values that went in earlier. A template that cannot be
 * opened yields an empty script, not an error.
 */
#include "features/music_links/application/music_link_page_scripts.h"

#include "core/common/json.h"

#include <QFile>
#include <QHash>
#include <QStringList>

// Q_INIT_RESOURCE has to be used outside any namespace, so this function stands before the
// anonymous one.
static void registerMusicLinkScripts() { Q_INIT_RESOURCE(music_link_scripts); }

namespace {

QString musicLinkScriptSource(const char *name)
{
    // The static initialiser registers the resources once, on the first script asked for.
    static const bool registered = (registerMusicLinkScripts(), true);
    Q_UNUSED(registered)
    QFile file(QStringLiteral(":/lumora/music_links/%1.js").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString musicLinkScript(const char *name, const QList<std::pair<const char *, QString>> &values)
{
    QString source = musicLinkScriptSource(name);
    // Each occurrence of a key is replaced, so a template may use one value in several places.
    for (const auto &[key, value] : values)
        source.replace(QLatin1String(key), value);
    return source;
}

// Fixed notation with a point and four decimals, never an exponent: 0.5 becomes 0.5000.
QString scriptNumber(double value) { return QString::number(value, 'f', 4); }
QString scriptFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString MusicLinkPageScripts::literal(const QString &text)
{
    // Dumping a JSON string adds the outer quotes and escapes inner quotes, backslashes and
    // control characters, so the text cannot end the literal early.
    return QString::fromStdString(Json(toJsonString(text)).dump());
}

// The marker's key includes the quotes around it in the template, because literal() brings its
// own.
QString MusicLinkPageScripts::hostChannel(const QString &secret, const MusicLinkOwnPages &own, const QString &topScripts)
{
    // The scripts placed inside go in last, so nothing of theirs is taken for a placeholder.
    return musicLinkScript("host_channel", {{"\"__LUMORA_MARKER__\"", literal(QString::fromUtf8(messageMarker))},
                                            {"__LUMORA_SECRET__", literal(secret)},
                                            {"__LUMORA_OWN_PAGES__", QString::fromStdString(own.toScriptJson().dump())},
                                            {"__LUMORA_TOP_SCRIPTS__", topScripts}});
}

QString MusicLinkPageScripts::hostedPageChannel() { return musicLinkScriptSource("hosted_page_channel"); }

QString MusicLinkPageScripts::userAgentOverride(const QString &userAgent)
{
    return musicLinkScript("user_agent", {{"__LUMORA_USER_AGENT__", literal(userAgent)}});
}

QString MusicLinkPageScripts::vkBootstrap(bool paused, double volume)
{
    // The volume is held within 0 to 1 first, so 1.7 is written as 1.0000.
    return musicLinkScript("vk_bootstrap", {{"__LUMORA_VOLUME__", scriptNumber(std::clamp(volume, 0.0, 1.0))},
                                            {"__LUMORA_PAUSED__", scriptFlag(paused)}});
}

QString MusicLinkPageScripts::youtubeBridge(const QString &secret)
{
    return musicLinkScript("youtube_bridge", {{"__LUMORA_SECRET__", literal(secret)}});
}

QString MusicLinkPageScripts::youtubeSnapshot() { return musicLinkScriptSource("youtube_snapshot"); }
QString MusicLinkPageScripts::youtubeStabilize() { return musicLinkScriptSource("youtube_stabilize"); }

QString MusicLinkPageScripts::youtubeExpectedDuration(qint64 durationMs)
{
    // Seconds with three decimals keep each millisecond: 215500 becomes 215.500.
    return musicLinkScript("youtube_expected_duration",
                           {{"__LUMORA_SECONDS__", QString::number(static_cast<double>(durationMs) / 1000.0, 'f', 3)}});
}

QString MusicLinkPageScripts::vkBridge(const QString &secret, const QString &pageOrigin, const QString &requestedId,
                                       double volume, bool paused)
{
    return musicLinkScript("vk_bridge", {{"__LUMORA_SECRET__", literal(secret)},
                                         {"__LUMORA_PAGE_ORIGIN__", literal(pageOrigin)},
                                         {"__LUMORA_REQUESTED_ID__", literal(requestedId)},
                                         {"__LUMORA_VOLUME__", scriptNumber(std::clamp(volume, 0.0, 1.0))},
                                         {"__LUMORA_PAUSED__", scriptFlag(paused)}});
}

QString MusicLinkPageScripts::vkMetadata(const QString &requestedId)
{
    return musicLinkScript("vk_metadata", {{"__LUMORA_REQUESTED_ID__", literal(requestedId)}});
}

QString MusicLinkPageScripts::vkSnapshot() { return musicLinkScriptSource("vk_snapshot"); }
QString MusicLinkPageScripts::vkKick() { return musicLinkScriptSource("vk_kick"); }
QString MusicLinkPageScripts::stop() { return musicLinkScriptSource("stop"); }

QString MusicLinkPageScripts::pause(const QString &provider, bool paused)
{
    return musicLinkScript("pause", {{"__LUMORA_PROVIDER__", literal(provider)}, {"__LUMORA_PAUSED__", scriptFlag(paused)}});
}

QString MusicLinkPageScripts::volume(const QString &provider, double volume, int percent)
{
    // The level goes in on two scales. Only the 0 to 1 volume is clamped here; the percent is
    // written as given, so the caller keeps it in range.
    return musicLinkScript("volume", {{"__LUMORA_PROVIDER__", literal(provider)},
                                      {"__LUMORA_VOLUME__", scriptNumber(std::clamp(volume, 0.0, 1.0))},
                                      {"__LUMORA_PERCENT__", QString::number(percent)}});
}
