#include "features/music_links/domain/vk_music_track_locator.h"

#include <QRegularExpression>
#include <QUrl>

std::optional<QString> VkMusicTrackLocator::exactAudioId(const QString &url,
                                                         const std::optional<QString> &providerItemId)
{
    static const QRegularExpression bareAudioId(QStringLiteral("^(?:audio)?(-?\\d+_\\d+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression embeddedAudioId(QStringLiteral("audio(-?\\d+_\\d+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const QString itemId = providerItemId.value_or(QString()).trimmed();
    if (!itemId.isEmpty()) {
        if (const QRegularExpressionMatch match = bareAudioId.match(itemId); match.hasMatch())
            return match.captured(1);
    }
    for (const QString &text : {url, QUrl::fromPercentEncoding(url.toUtf8())}) {
        if (const QRegularExpressionMatch match = embeddedAudioId.match(text); match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}
