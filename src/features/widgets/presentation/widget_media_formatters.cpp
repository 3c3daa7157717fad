/*
 * Formats a media length and a byte size as short text, with separators that do not follow the
 * system locale.
 */
#include "features/widgets/presentation/widget_media_formatters.h"

QString formatWidgetMediaDuration(std::chrono::milliseconds duration)
{
    // Negative lengths count as 0. For 3,725,900 ms this gives 3725 s: 1 hour, 2 minutes and 5
    // seconds, shown as "1:02:05".
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

QString formatWidgetMediaBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1'048'576)
        return QString::number(static_cast<double>(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1'048'576, 'f', 1) + QStringLiteral(" MB");
}
