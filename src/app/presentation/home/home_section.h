#pragma once

#include "core/common/enum_names.h"
#include "features/settings/presentation/settings_section.h"

// The home screen's sections; the order is the index.
enum class HomeSection { stream, connections, music, widgets, lumora_links, moderation, settings };

template<>
struct EnumNames<HomeSection> {
    static constexpr std::array<std::string_view, 7> names{"stream",       "connections", "music",   "widgets",
                                                           "lumora_links", "moderation",  "settings"};
};

// Where the settings page opens: the settings screen's sections.
// The localization key of a section's title ("LumoraLinks" is a name, never translated).
const char *homeSectionTitleKey(HomeSection section);
