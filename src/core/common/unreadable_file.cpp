#include "core/common/unreadable_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

QString unreadableFileName(const QString &path, UtcTime now)
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(now.micros() / 1000, QTimeZone::utc())
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString aside = base;
    for (int attempt = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++attempt)
        aside = base + QLatin1Char('-') + QString::number(attempt);
    return aside;
}

QString setUnreadableFileAside(const QString &path, UtcTime now)
{
    const QString aside = unreadableFileName(path, now);
    if (!QFile::rename(path, aside))
        return QString();
    return aside;
}
