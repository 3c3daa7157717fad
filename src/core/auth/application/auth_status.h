/*
 * Names the states of the account session and pairs them with texts, listed in the same order as
 * the enumerators.
 */
#pragma once

#include "core/common/enum_names.h"

// The state of the account session.
enum class AuthStatus { signedOut, restoring, waitingForBrowser, exchanging, signedIn, error };

template <>
struct EnumNames<AuthStatus> {
    static constexpr std::array<std::string_view, 6> names{"signedOut", "restoring", "waitingForBrowser",
                                                           "exchanging", "signedIn", "error"};
};
