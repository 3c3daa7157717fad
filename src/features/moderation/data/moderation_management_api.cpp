#include "features/moderation/data/moderation_management_api.h"

ModerationManagementApi::ModerationManagementApi(const QString &apiBaseUrl, AccessTokenProvider accessToken)
    : _client(apiBaseUrl, std::move(accessToken))
{
}
