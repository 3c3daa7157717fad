/*
 * Names the steps of the sign-in and gives each one a text form.
 */
#pragma once

#include "core/common/enum_names.h"

#include <QString>

// Where the Yandex Music sign-in stands.
enum class YandexMusicConnectionPhase { disconnected, checking, waitingForAuthorization, connected, error };

template<>
struct EnumNames<YandexMusicConnectionPhase> {
    // Kept in the order of the enumerators above; a phase added there needs its name at the same
    // position here.
    static constexpr std::array<std::string_view, 5> names{"disconnected", "checking", "waitingForAuthorization",
                                                           "connected", "error"};
};

// "YandexMusicConnectionPhase.connected"
inline QString yandexMusicConnectionPhaseText(YandexMusicConnectionPhase phase)
{
    return QStringLiteral("YandexMusicConnectionPhase.") + toName(phase);
}
