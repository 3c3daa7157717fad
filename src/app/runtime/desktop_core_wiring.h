/*
 * Declares the bundle of heap objects that the application controller owns apart from its public
 * parts: platform runtimes, speech providers and playbacks, hotkeys, the moderation relay, and a
 * few plain values. Each object is held by a unique_ptr, so the bundle is the sole owner, and a
 * pointer stays null until something is assigned to it.
 */
#pragma once

// Private to the application controller's own source files: the objects its
// constructor builds beside the parts of `create`. Each member family's file
// includes the headers of the objects it reaches.

#include "app/runtime/desktop_core_controller.h"
#include "core/common/repeat_gate.h"
#include "features/ai_summary/domain/summary_settings.h"
#include "features/stream_markers/domain/stream_marker.h"
#include "features/tts/domain/tts_cancellation.h"

#include <QList>

#include <memory>
#include <optional>

// Forward declarations are enough to declare the unique_ptr members, but any source file that
// destroys a Wiring or resets one of them needs the full type.
class GeminiTtsProvider;
class KickRuntimeController;
class LumoraHotkeyController;
class ModerationRelayController;
class PlatformConnectionsCoordinator;
class RoutingTtsProvider;
class SummaryVoiceController;
class TikTokRuntimeController;
class TtsController;
class TtsPlayback;
class TtsPlaybackCoordinator;
class TtsVoiceCatalogController;
class TtsVoicePreview;
class TwitchRuntimeController;
class WindowsSapiTtsProvider;
class YouTubeRuntimeController;

// Members are destroyed in reverse order of declaration: voicePreview goes before the playbacks
// and providers, and twitchRuntime goes last among the pointers. An object that refers to another
// must therefore stay below it, so reordering these lines changes shutdown.
struct DesktopCoreController::Wiring {
    std::unique_ptr<TwitchRuntimeController> twitchRuntime;
    std::unique_ptr<YouTubeRuntimeController> youtubeRuntime;
    std::unique_ptr<TikTokRuntimeController> tiktokRuntime;
    std::unique_ptr<KickRuntimeController> kickRuntime;
    std::unique_ptr<PlatformConnectionsCoordinator> platforms;
    std::unique_ptr<GeminiTtsProvider> geminiChatProvider;
    std::unique_ptr<GeminiTtsProvider> geminiSummaryProvider;
    std::unique_ptr<WindowsSapiTtsProvider> windowsProvider;
    std::unique_ptr<TtsVoiceCatalogController> voiceCatalog;
    std::unique_ptr<TtsPlayback> voicePreviewPlayback;
    std::unique_ptr<TtsPlaybackCoordinator> playbackCoordinator;
    std::unique_ptr<RoutingTtsProvider> chatRouting;
    std::unique_ptr<TtsPlayback> chatPlayback;
    std::unique_ptr<TtsController> speech;
    std::unique_ptr<RoutingTtsProvider> summaryRouting;
    std::unique_ptr<TtsPlayback> summaryPlayback;
    std::unique_ptr<SummaryVoiceController> summaryVoice;
    std::unique_ptr<LumoraHotkeyController> hotkeys;
    std::unique_ptr<ModerationRelayController> moderationRelay;
    std::unique_ptr<TtsVoicePreview> voicePreview;
    QList<StreamMarker> workspaceMarkers;
    SummarySettings summarySettingsSnapshot;
    // Core errors that repeat are logged and shown once a minute.
    RepeatGate coreErrors{std::chrono::minutes(1)};
};
