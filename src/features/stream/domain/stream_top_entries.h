#pragma once

#include "core/events/domain/platform_user.h"

// One viewer of the TikTok rankings and what was counted for them.
struct StreamTopLikerEntry {
    PlatformUser user;
    qint64 likes = 0;
};

struct StreamTopDonatorEntry {
    PlatformUser user;
    qint64 coins = 0;
};
