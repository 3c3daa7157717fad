#pragma once

#include "core/common/enum_names.h"

// The home screen's sections; the order is the index.
enum class HomeSection { stream, connections, music, widgets, lumora_links, moderation, settings };

template<>
struct EnumNames<HomeSection> {
    static constexpr std::array<std::string_view, 7> names{"stream",       "connections", "music",   "widgets",
                                                           "lumora_links", "moderation",  "settings"};
};

// Where the settings page opens.
enum class SettingsSection {
    application,
    profile,
    streamWorkspace,
    overlay,
    hotkeys,
    dataDiagnostics,
    aiAssistant,
    voiceTts
};

template<>
struct EnumNames<SettingsSection> {
    static constexpr std::array<std::string_view, 8> names{"application", "profile",         "streamWorkspace",
                                                           "overlay",     "hotkeys",         "dataDiagnostics",
                                                           "aiAssistant", "voiceTts"};
};

// The localization key of a section's title ("LumoraLinks" is a name, never translated).
const char *homeSectionTitleKey(HomeSection section);
