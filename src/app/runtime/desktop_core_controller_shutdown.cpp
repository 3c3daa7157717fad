// The shutdown of DesktopCoreController: every step in a fixed order, each
// run even when an earlier one failed, and the end the owner waits for
// before it deletes the controller.

#include "app/runtime/desktop_core_controller.h"

#include "features/widgets/application/managed_widget_studio_facade.h"
#include "features/widgets/application/widget_studio_engine_extensions.h"
#include "app/runtime/desktop_moderation_screen_source.h"
#include "app/runtime/desktop_music_screen_source.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/moderation/application/moderator_command_authorizer.h"
#include "app/runtime/music_queue_panel_adapter.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/routing_tts_provider.h"
#include "app/runtime/serialized_tts_playback.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/tts_voice_preview.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/widget_stack.h"
#include "app/runtime/workspace_recovery.h"
#include "app/runtime/youtube_runtime_controller.h"
// The runtime controllers are built on the connectors themselves.
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/core_runtime_error.h"
#include "core/common/file_saves.h"
#include "core/common/frame_timer.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/policy/application/identity_resolver.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/apple_music/data/apple_music_api.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/platform_system_voice_backend.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"

#include <QDebug>

#include <memory>
#include <utility>

void DesktopCoreController::dispose()
{
    startDetached(shutdown());
}

QCoro::Task<void> DesktopCoreController::shutdownEnded()
{
    if (!_shutdownStarted)
        co_return;
    // A copy: the controller may be deleted while this waits.
    const Completion ended = _shutdownEnded;
    co_await ended.wait();
}

// Runs one step of the shutdown. A failure is kept (the first one is thrown
// once every step has run) so that the writes still queued are drained, the
// database is closed and the loopback port is released whatever failed.
class ShutdownSteps {
public:
    template <typename Step>
    QCoro::Task<void> run(const char *name, Step step)
    {
        try {
            co_await step();
        } catch (...) {
            qWarning().noquote() << "Lumora: shutdown step" << name << "failed:"
                                 << exceptionText(std::current_exception());
            if (!_firstFailure)
                _firstFailure = std::current_exception();
        }
    }
    void runNow(const char *name, const std::function<void()> &step)
    {
        try {
            step();
        } catch (...) {
            qWarning().noquote() << "Lumora: shutdown step" << name << "failed:"
                                 << exceptionText(std::current_exception());
            if (!_firstFailure)
                _firstFailure = std::current_exception();
        }
    }
    void rethrowFirst() const
    {
        if (_firstFailure)
            std::rethrow_exception(_firstFailure);
    }

private:
    std::exception_ptr _firstFailure;
};

QCoro::Task<void> DesktopCoreController::shutdown()
{
    // 1. Once.
    if (_shutdownStarted)
        co_return;
    _shutdownStarted = true;
    // Whoever owns the controller deletes it only once this is settled, so
    // the members stay alive across every wait below.
    const Completion ended = _shutdownEnded;
    DesktopCoreParts &p = *_parts;
    Wiring &w = *_wiring;
    ShutdownSteps steps;

    // 2-3. The last workspace state is queued; from here nothing notifies.
    steps.runNow("recovery", [&] {
        if (_recovery)
            _recovery->sync();
    });
    _disposed = true;

    // 4. The moderation relay (it owns the moderator projection from here).
    if (std::unique_ptr<ModerationRelayController> relay = std::move(w.moderationRelay)) {
        disconnect(relay.get(), nullptr, this, nullptr);
        co_await steps.run("moderation relay", [&] { return relay->shutdown(); });
        steps.runNow("moderation relay dispose", [&] { relay->dispose(); });
        p.moderatorProjection.release(); // disposed by the relay
    } else if (p.moderatorProjection) {
        steps.runNow("moderator projection", [&] { p.moderatorProjection->dispose(); });
    }

    // 5-6. Subscriptions and listeners.
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    disconnect(w.platforms.get(), nullptr, this, nullptr);
    disconnect(p.musicRequests.get(), nullptr, this, nullptr);
    disconnect(w.voiceCatalog.get(), nullptr, this, nullptr);
    disconnect(p.speechOutput.get(), nullptr, this, nullptr);
    if (w.hotkeys)
        disconnect(w.hotkeys.get(), nullptr, this, nullptr);

    // 7. The platform runtime controllers.
    steps.runNow("platform runtimes", [&] {
        w.platforms->shutdown();
        w.tiktokRuntime->dispose();
        w.twitchRuntime->dispose();
        w.kickRuntime->dispose();
        w.youtubeRuntime->dispose();
    });

    // 8. Music.
    steps.runNow("music", [&] {
        p.appleMusicApi->dispose();
        if (p.yandexMusicConnection)
            p.yandexMusicConnection->dispose();
        if (p.yandexMusicClient)
            p.yandexMusicClient->close();
        p.musicRequests->dispose();
        p.musicLinkRequests->dispose();
        p.musicLinkApi->dispose();
        p.spotifyRequests->dispose();
        p.spotifyApi->dispose();
    });

    // 9-11. Every queued settings write (a failed one is tried once more:
    //       the disk may have room again), then the notes.
    co_await steps.run("recovery writes", [&]() -> QCoro::Task<void> {
        if (_recovery)
            co_await _recovery->flushWrites();
    });
    co_await steps.run("speech settings writes", [&] { return _ttsSettingsWrites->finish(); });
    co_await steps.run("Gemini settings writes", [&] { return _geminiSettingsWrites->finish(); });
    co_await steps.run("chat settings writes", [&] { return _chatSettingsWrites->finish(); });
    // The notes' failed flush is only logged: the notes keep their last file.
    ShutdownSteps notesFlush;
    co_await notesFlush.run("notes", [&] { return p.notes->shutdown(); });
    co_await steps.run("TikTok automation writes", [&] { return w.platforms->flushAutomationWrites(); });
    // Every settings and queue file still waiting for room gets its last
    // try; what still waits is told at exit (FileSaves::waiting).
    steps.runNow("file saves", [&] {
        if (p.saves)
            p.saves->finish();
    });

    // 12. The voice preview.
    // Cancels a running preview, then disposes its player.
    disconnect(w.voicePreview.get(), nullptr, this, nullptr);
    co_await steps.run("voice preview", [&] { return w.voicePreview->shutdown(); });

    // 13. Hotkeys.
    if (w.hotkeys) {
        co_await steps.run("hotkeys", [&] { return w.hotkeys->shutdown(); });
        steps.runNow("hotkeys dispose", [&] { w.hotkeys->dispose(); });
    }

    // 14. Chat speech and the speech providers.
    co_await steps.run("chat speech", [&] { return w.speech->dispose(); });
    co_await steps.run("Gemini chat voice", [&] { return w.geminiChatProvider->dispose(); });
    co_await steps.run("Gemini summary voice", [&] { return w.geminiSummaryProvider->dispose(); });
    co_await steps.run("installed voices", [&] { return w.windowsProvider->dispose(); });
    co_await steps.run("hosted voices", [&] { return p.speechGateway->dispose(); });

    // 15. The summary voice, then the summary.
    co_await steps.run("summary voice", [&] { return w.summaryVoice->shutdown(); });
    disconnect(w.summaryVoice.get(), nullptr, this, nullptr);
    steps.runNow("summary voice dispose", [&] { w.summaryVoice->dispose(); });
    co_await steps.run("summary", [&] { return p.summary->dispose(); });

    // 16. The voice catalog.
    steps.runNow("voice catalog", [&] { w.voiceCatalog->dispose(); });

    // 17. The audio output, once its initialisation has ended.
    co_await waitForAudioOutput();
    co_await steps.run("audio output", [&] { return p.speechOutput->shutdown(); });
    steps.runNow("audio output dispose", [&] { p.speechOutput->dispose(); });

    // 18-19. Widgets and moderation management.
    co_await steps.run("widgets", [&] { return p.widgets->shutdown(); });
    steps.runNow("moderation management", [&] { p.moderationManagement->dispose(); });

    // 20. The core runtime disconnects every connector and drains its queues.
    co_await steps.run("core runtime", [&] { return p.runtime->dispose(); });

    // 21. The revision notifiers.
    for (RevisionNotifier *notifier :
         {_ttsSettingsRevision.get(), _ttsQueueRevision.get(), _summarySettingsRevision.get(),
          _summaryRuntimeRevision.get(), _workspaceSettingsRevision.get(), _hotkeysRevision.get(),
          _demoDataRevision.get()})
        notifier->dispose();

    // 22. The database, last.
    co_await steps.run("database", [&] { return p.database->close(); });
    restoreSaveTell();
    ended.complete();
    steps.rethrowFirst();
}
