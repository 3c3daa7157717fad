/*
 * Extracts the audio id from a posted link or item id and builds the mobile page address for it.
 * The id is taken without its "audio" prefix, which the address builder puts back, so the output
 * of the first step fits the second as it stands.
 */
#include "features/music_links/domain/vk_music_track_locator.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

std::optional<QString> VkMusicTrackLocator::exactAudioId(const QString &url,
                                                         const std::optional<QString> &providerItemId)
{
    // Anchored, so the whole item id must fit: "audio-12_34" gives "-12_34", while "12_34x" fails
    // and the link is searched instead.
    static const QRegularExpression bareAudioId(QRegularExpression::anchoredPattern(QStringLiteral("(?:audio)?(-?\\d+_\\d+)")),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression embeddedAudioId(QStringLiteral("audio(-?\\d+_\\d+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const QString itemId = providerItemId.value_or(QString()).trimmed();
    if (!itemId.isEmpty()) {
        if (const QRegularExpressionMatch match = bareAudioId.match(itemId); match.hasMatch())
            return match.captured(1);
    }
    // The decoded pass finds ids whose minus sign is escaped: "audio%2D12_34" fails as written,
    // then gives "-12_34".
    for (const QString &text : {url, QUrl::fromPercentEncoding(url.toUtf8())}) {
        if (const QRegularExpressionMatch match = embeddedAudioId.match(text); match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

QUrl VkMusicTrackLocator::mobilePlaybackUri(const QString &audioId, const QString &sourceLink, const VkMusicSite &site)
{
    const QUrl source(sourceLink.trimmed(), QUrl::StrictMode);
    const QString host = source.isValid() ? source.host().toLower() : QString();
    // An invalid source link leaves the host empty, which selects the national site, as does an
    // empty international domain.
    const bool international = !site.internationalDomain.isEmpty() && host.endsWith(site.internationalDomain);
    QUrl result = international ? site.internationalMobile : site.nationalMobile;
    // One trailing slash is cut first, so a site path of "" or "/" both give "/audio-12_34" and
    // not "//audio-12_34".
    result.setPath(result.path().chopped(result.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/audio")
                   + audioId);
    const QUrlQuery sourceQuery(source);
    QUrlQuery query;
    // Only these two keys are carried over; the rest of the link's query is dropped.
    for (const QString &key : {QStringLiteral("access_key"), QStringLiteral("access_hash")}) {
        const QString value = sourceQuery.queryItemValue(key, QUrl::FullyDecoded).trimmed();
        if (!value.isEmpty())
            query.addQueryItem(key, value);
    }
    if (!query.isEmpty())
        result.setQuery(query);
    return result;
}
