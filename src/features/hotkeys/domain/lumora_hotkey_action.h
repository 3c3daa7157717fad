#pragma once

#include "core/common/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

// The actions that can be bound to a system-wide shortcut. Their order is
// the order of registration, of the settings list and of the file.
enum class LumoraHotkeyAction { toggleTts, skipTts, clearTtsQueue, addStreamMarker, toggleOverlay };

template<>
struct EnumNames<LumoraHotkeyAction> {
    static constexpr std::array<std::string_view, 5> names{"toggleTts", "skipTts", "clearTtsQueue", "addStreamMarker",
                                                           "toggleOverlay"};
};

// The id that names the action in the file and in the settings facade:
// "toggle_tts", "skip_tts", "clear_tts_queue", "add_stream_marker",
// "toggle_overlay".
QString lumoraHotkeyActionId(LumoraHotkeyAction action);
// The action whose id equals the text exactly (case counts), else none.
std::optional<LumoraHotkeyAction> lumoraHotkeyActionFromId(QStringView id);

// Localization keys of the action's label and description, shared by the
// hotkey engine's messages and the settings list.
QString lumoraHotkeyActionLabelKey(LumoraHotkeyAction action);
QString lumoraHotkeyActionDescriptionKey(LumoraHotkeyAction action);
