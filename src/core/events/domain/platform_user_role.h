/*
 * Lists the roles a viewer can hold, together with the text name of each.
 */
#pragma once

#include "core/common/enum_names.h"

#include <QMetaType>

enum class PlatformUserRole { viewer, moderator, vip, subscriber, member, broadcaster };

template <>
struct EnumNames<PlatformUserRole> {
    /* Same order and number as the enumerators, so broadcaster, with value 5, is names[5]; a new
       role needs a change in both lists and in the array size. */
    static constexpr std::array<std::string_view, 6> names{"viewer",     "moderator", "vip",
                                                           "subscriber", "member",    "broadcaster"};
};

Q_DECLARE_METATYPE(PlatformUserRole)
