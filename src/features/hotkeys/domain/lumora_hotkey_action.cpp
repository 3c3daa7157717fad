/*
 * Translates hotkey actions into their text ids and localization keys, and ids back into actions.
 * The reverse lookup compares against the forward function, so the two directions cannot drift
 * apart. A new action needs a case in each of the three switches.
 */
#include "features/hotkeys/domain/lumora_hotkey_action.h"

QString lumoraHotkeyActionId(LumoraHotkeyAction action)
{
    // There is no default case, so a compiler that checks enum switches can point out an action
    // left out here.
    switch (action) {
    case LumoraHotkeyAction::toggleTts:
        return QStringLiteral("toggle_tts");
    case LumoraHotkeyAction::skipTts:
        return QStringLiteral("skip_tts");
    case LumoraHotkeyAction::clearTtsQueue:
        return QStringLiteral("clear_tts_queue");
    case LumoraHotkeyAction::addStreamMarker:
        return QStringLiteral("add_stream_marker");
    case LumoraHotkeyAction::toggleOverlay:
        return QStringLiteral("toggle_overlay");
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

std::optional<LumoraHotkeyAction> lumoraHotkeyActionFromId(QStringView id)
{
    // Tries the actions in turn: "skip_tts" gives skipTts, while "skipTts" or "Skip_TTS" gives
    // none.
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        if (id == lumoraHotkeyActionId(action))
            return action;
    }
    return std::nullopt;
}

QString lumoraHotkeyActionLabelKey(LumoraHotkeyAction action)
{
    // The keys are written out because they follow no common pattern with the ids, so they cannot
    // be built from them.
    switch (action) {
    case LumoraHotkeyAction::toggleTts:
        return QStringLiteral("ui.toggleTTS_a2fabf");
    case LumoraHotkeyAction::skipTts:
        return QStringLiteral("ui.hotkeySkipTts");
    case LumoraHotkeyAction::clearTtsQueue:
        return QStringLiteral("ui.hotkeyClearQueue");
    case LumoraHotkeyAction::addStreamMarker:
        return QStringLiteral("ui.hotkeyMarkMoment");
    case LumoraHotkeyAction::toggleOverlay:
        return QStringLiteral("ui.hotkeyToggleOverlay");
    }
    return {};
}

QString lumoraHotkeyActionDescriptionKey(LumoraHotkeyAction action)
{
    switch (action) {
    case LumoraHotkeyAction::toggleTts:
        return QStringLiteral("ui.hotkeyToggleTtsDescription");
    case LumoraHotkeyAction::skipTts:
        return QStringLiteral("ui.hotkeySkipTtsDescription");
    case LumoraHotkeyAction::clearTtsQueue:
        return QStringLiteral("ui.hotkeyClearQueueDescription");
    case LumoraHotkeyAction::addStreamMarker:
        return QStringLiteral("ui.hotkeyMarkMomentDescription");
    case LumoraHotkeyAction::toggleOverlay:
        return QStringLiteral("ui.hotkeyToggleOverlayDescription");
    }
    return {};
}
