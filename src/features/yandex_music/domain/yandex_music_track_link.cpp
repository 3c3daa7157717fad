/*
 * Recognizes links to a track page and takes the ids out of them. parse() checks address form,
 * scheme, host and path in turn and gives none at the first failure, so a link it returns holds
 * digit-only ids.
 */
#include "features/yandex_music/domain/yandex_music_track_link.h"

#include <QStringList>
#include <QUrl>

bool YandexMusicTrackLink::isNumericId(const QString &id)
{
    if (id.isEmpty())
        return false;
    // Compared with '0' to '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<YandexMusicTrackLink> YandexMusicTrackLink::parse(const QString &text, const QString &siteHost)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    const QString mainHost = siteHost.toLower();
    // "music.yandex" of "music.yandex.ru": the site under any country domain.
    const qsizetype lastDot = mainHost.lastIndexOf(QLatin1Char('.'));
    const QString siteName = lastDot > 0 ? mainHost.left(lastDot) : mainHost;
    if (host != mainHost && !host.startsWith(siteName + QLatin1Char('.')))
        return std::nullopt;

    QStringList segments;
    // Empty segments are dropped, so a doubled or trailing slash does no harm:
    // "/album/7//track/42/" gives album, 7, track, 42.
    for (const QString &segment : url.path(QUrl::FullyDecoded).split(QLatin1Char('/'))) {
        if (!segment.trimmed().isEmpty())
            segments.append(segment.trimmed());
    }
    const qsizetype track = segments.indexOf(QStringLiteral("track"));
    if (track < 0 || track + 1 >= segments.size())
        return std::nullopt;
    YandexMusicTrackLink link;
    link.trackId = segments[track + 1];
    if (!isNumericId(link.trackId))
        return std::nullopt;
    const qsizetype album = segments.indexOf(QStringLiteral("album"));
    if (album >= 0 && album + 1 < segments.size()) {
        // A malformed album id refuses the whole link instead of being ignored; "album" as the
        // last segment counts as no album.
        if (!isNumericId(segments[album + 1]))
            return std::nullopt;
        link.albumId = segments[album + 1];
    }
    return link;
}
