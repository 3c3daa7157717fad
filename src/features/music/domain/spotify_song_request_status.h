#pragma once

#include "core/common/enum_names.h"

// Where a song request of either provider stands; stored by name.
enum class SpotifySongRequestStatus { queued, playing, played, skipped, revoked, failed };

template <>
struct EnumNames<SpotifySongRequestStatus> {
    static constexpr std::array<std::string_view, 6> names{"queued", "playing", "played", "skipped", "revoked", "failed"};
};
