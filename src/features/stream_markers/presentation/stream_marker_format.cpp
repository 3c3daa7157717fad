/*
 * Turns marker times, links and authors into what the marker dialogs show. The functions keep no
 * state; durations are cut to whole seconds before they are split into fields, and author texts
 * come from the translator passed in.
 */
#include "features/stream_markers/presentation/stream_marker_format.h"

#include "ui/localization/translator.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Pads to at least two digits and does not cut longer numbers: 5 gives "05" and 125 gives "125".
QString markerTwoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A week: no broadcast of a platform runs longer, and a bound keeps a
// corrupt offset from writing a huge number into the link.
constexpr qint64 maximumWatchSeconds = 7 * 24 * 3600;

} // namespace

QString formatStreamMarkerOffset(std::chrono::microseconds offset)
{
    // The cast cuts toward zero and the maximum then lifts negatives to 0. For example, 3723.9
    // seconds become 3723, shown as 01:02:03.
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(offset).count());
    return markerTwoDigits(seconds / 3600) + QLatin1Char(':') + markerTwoDigits((seconds % 3600) / 60) +
           QLatin1Char(':') + markerTwoDigits(seconds % 60);
}

QString formatStreamMarkerAdjustment(std::chrono::microseconds adjustment)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(adjustment).count();
    // Tested after the cut, so a shift of 0.9 seconds either way also shows as zero, without a
    // misleading plus or minus.
    if (seconds == 0)
        return QStringLiteral("\u00B100:00");
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const QString sign = seconds < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // Minutes are not carried into hours: 3725 seconds give "+62:05".
    return sign + markerTwoDigits(magnitude / 60) + QLatin1Char(':') + markerTwoDigits(magnitude % 60);
}

QString formatStreamMarkerClock(UtcTime instant)
{
    const qint64 micros = instant.micros();
    // Rounds down for times before 1970 as well, where plain division would round toward zero: -1
    // microsecond gives -1 millisecond, and -1001 gives -2.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const QTime time = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::systemTimeZone()).time();
    return markerTwoDigits(time.hour()) + QLatin1Char(':') + markerTwoDigits(time.minute()) + QLatin1Char(':') +
           markerTwoDigits(time.second());
}

QUrl streamMarkerYouTubeWatchUrl(const QString &videoId, std::chrono::microseconds offset)
{
    // Negative offsets start the video at 0, and anything beyond 604,800 seconds is held at that
    // value.
    const qint64 seconds = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(offset).count(), 0,
                                              maximumWatchSeconds);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.youtube.com"));
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    // Encoded here: an id holding "&" or "#" must not add a parameter of its own.
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(videoId.trimmed())));
    query.addQueryItem(QStringLiteral("t"), QString::number(seconds) + QLatin1Char('s'));
    url.setQuery(query);
    return url;
}

QString streamMarkerAuthorText(const Translator &texts, const StreamMarkerAuthor &author)
{
    const QHash<QString, QString> name{{QStringLiteral("name"), author.displayName()}};
    switch (author.role()) {
    case StreamMarkerAuthorRole::streamer:
        // The default name selects the text without a name; any other name is filled into the
        // named variant.
        return author.displayName() == StreamMarkerAuthor::streamer().displayName()
                   ? texts.text(QStringLiteral("ui.streamMarkerAuthorStreamer"))
                   : texts.text(QStringLiteral("ui.streamMarkerAuthorStreamerNamed"), name);
    case StreamMarkerAuthorRole::moderator:
        return texts.text(QStringLiteral("ui.streamMarkerAuthorModerator"), name);
    case StreamMarkerAuthorRole::system:
        // System authors have no translated text here; their display name is returned as stored.
        break;
    }
    return author.displayName();
}
