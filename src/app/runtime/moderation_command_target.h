#pragma once

#include "core/common/utc_time.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"
#include "core/live/domain/message_moderation_state.h"
#include "core/live/domain/pinned_message_state.h"
#include "core/policy/domain/user_override.h"
#include "features/tts/domain/tts_voice_catalog.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The parts of a stream marker a moderator's command checks. The target
// gives it from findStreamMarker() and gets the same value back in
// updateStreamMarker() / deleteStreamMarker() of the same command.
struct ModerationCommandMarker {
    QString markerId;
    QString sessionId;
    UtcTime capturedAt;
    // The moderator who created it; none for the streamer's and the
    // system's markers.
    std::optional<QString> createdByModeratorUserId;
};

// The author of a marker a moderator creates: always of the moderator role.
struct ModerationCommandMarkerAuthor {
    QString displayName;
    QString moderatorUserId;
};

// A moderator on the moderator page now, as the relay lists them.
struct ModerationCommandModerator {
    QString id;
    QString name;
};

// What a remote moderator's command acts on: the application controller's
// own members, the same ones the streamer's screens use, so every
// notification, write and moderator-state push happens as for a local
// action. Failures of these members reach the moderator's command as they
// are.
class ModerationCommandTarget {
public:
    virtual ~ModerationCommandTarget() = default;

    // The message a viewer command refers to: the live workspace list
    // (oldest first) and then the event store.
    virtual QList<UnifiedEvent> liveWorkspaceEvents() const = 0;
    virtual QCoro::Task<std::optional<UnifiedEvent>> findStoredEvent(QString eventId) = 0;

    // Visible for a message nobody moderated (or that does not exist).
    virtual MessageModerationDisposition messageDispositionFor(const QString &eventId) const = 0;
    // Each runs `check` with the message's disposition at the moment of the
    // change, after the message was looked up, and changes nothing when it
    // throws (the failure passes through).
    virtual QCoro::Task<void> hideMessage(QString eventId, MessageDispositionCheck check) = 0;
    virtual QCoro::Task<void> restoreMessage(QString eventId, MessageDispositionCheck check) = 0;
    virtual QCoro::Task<void> markMessageAsSpoiler(QString eventId, MessageDispositionCheck check) = 0;
    // Until the message moderation's queued writes are stored.
    virtual QCoro::Task<void> moderationWritesStored() = 0;
    virtual QCoro::Task<void> setMessageImportant(QString eventId, bool important) = 0;
    // Until the message importance's queued writes are stored.
    virtual QCoro::Task<void> importanceWritesStored() = 0;
    virtual void setStreamerImportantMessagesVisible(bool visible) = 0;

    virtual QCoro::Task<void> addBlacklistWord(QString word) = 0;
    virtual QCoro::Task<void> updateBlacklistWord(QString previousWord, QString word) = 0;
    virtual QCoro::Task<void> removeBlacklistWord(QString word) = 0;

    virtual QCoro::Task<void> skipCurrentTts() = 0;
    virtual QCoro::Task<void> clearTtsQueue() = 0;

    virtual PinnedMessageState setPinnedMessage(const QString &text, std::chrono::microseconds duration) = 0;
    virtual void clearPinnedMessage() = 0;

    virtual std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const = 0;
    virtual bool isTtsEnabledFor(const PlatformUser &user) const = 0;
    virtual bool isWidgetMessagesEnabledFor(const PlatformUser &user) const = 0;
    // `musicRequestsEnabled` none keeps the viewer's current flag.
    virtual void saveUserPreferences(const PlatformUser &user, std::optional<QString> customName, bool ttsEnabled,
                                     bool widgetMessagesEnabled, std::optional<bool> musicRequestsEnabled) = 0;
    // The hosted catalog's voices of the selected speech language.
    virtual QList<VoiceDescriptor> filteredTtsVoices() const = 0;
    virtual void setUserTtsVoiceOverride(const PlatformUser &user, std::optional<QString> voiceId) = 0;
    // Until the viewer overrides' queued writes are stored.
    virtual QCoro::Task<void> userOverrideWritesStored() = 0;

    virtual std::optional<QString> activeSessionId() const = 0;
    virtual QList<ModerationCommandModerator> onlineModerators() const = 0;
    virtual QCoro::Task<std::optional<ModerationCommandMarker>> findStreamMarker(QString markerId) = 0;
    virtual QCoro::Task<void> createStreamMarker(std::chrono::seconds adjustment, UtcTime capturedAt,
                                                 std::optional<QString> description, QString sessionId,
                                                 ModerationCommandMarkerAuthor createdBy) = 0;
    virtual QCoro::Task<void> updateStreamMarker(std::chrono::seconds adjustment, std::optional<QString> description,
                                                 ModerationCommandMarker marker) = 0;
    virtual QCoro::Task<void> deleteStreamMarker(ModerationCommandMarker marker) = 0;
};
