/*
 * Sorts refused YouTube answers into kinds by searching their message text for known fragments,
 * ignoring case.
 */
#include "features/youtube/data/youtube_api_exception.h"

#include <initializer_list>

namespace {

// Only the message is folded to lower case, so a needle must be written in lower case or it can
// never match.
bool containsAny(const QString &message, std::initializer_list<const char *> needles)
{
    const QString lower = message.toLower();
    for (const char *needle : needles)
        if (lower.contains(QLatin1String(needle)))
            return true;
    return false;
}

} // namespace

bool YouTubeApiException::isInvalidPageToken() const
{
    return containsAny(message(), {"pagetokeninvalid", "page token", "pagetoken"});
}

bool YouTubeApiException::isQuotaLimited() const
{
    return containsAny(message(), {"quotaexceeded", "quota circuit", "youtube api quota"});
}

bool YouTubeApiException::isLiveChatClosed() const
{
    return containsAny(message(), {"livechatended", "livechatdisabled", "live chat has ended"});
}
