/*
 * Adapts the application controller to the ModerationCommandTarget interface, so that code which
 * knows just that interface can read and change moderation state. The adapter keeps no state of
 * its own beyond a reference to the controller. Members that answer at once are plain functions;
 * the others are coroutines, and their work is finished only when the returned task has been
 * awaited.
 */
#pragma once

#include "app/runtime/moderation_command_target.h"

class DesktopCoreController;

// The application controller as remote moderators' commands see it: every
// command goes through the same members the streamer's screens use, so the
// notifications, writes and moderator-state pushes are the same.
class DesktopCoreModerationTarget final : public ModerationCommandTarget {
public:
    // Binds a reference and copies nothing, so the controller must outlive this object. Being
    // explicit, it stops a controller from turning into a target by implicit conversion.
    explicit DesktopCoreModerationTarget(DesktopCoreController &controller) : _controller(controller) {}

    QList<UnifiedEvent> liveWorkspaceEvents() const override;
    // Coroutine members here take strings by value: the coroutine frame keeps its own copy, so the
    // text stays valid after a suspension even when the caller's string is gone. A reference
    // parameter could dangle there.
    QCoro::Task<std::optional<UnifiedEvent>> findStoredEvent(QString eventId) override;
    MessageModerationDisposition messageDispositionFor(const QString &eventId) const override;
    QCoro::Task<void> hideMessage(QString eventId, MessageDispositionCheck check) override;
    QCoro::Task<void> restoreMessage(QString eventId, MessageDispositionCheck check) override;
    QCoro::Task<void> markMessageAsSpoiler(QString eventId, MessageDispositionCheck check) override;
    QCoro::Task<void> moderationWritesStored() override;
    QCoro::Task<void> setMessageImportant(QString eventId, bool important) override;
    QCoro::Task<void> importanceWritesStored() override;
    void setStreamerImportantMessagesVisible(bool visible) override;
    QCoro::Task<void> addBlacklistWord(QString word) override;
    QCoro::Task<void> updateBlacklistWord(QString previousWord, QString word) override;
    QCoro::Task<void> removeBlacklistWord(QString word) override;
    QCoro::Task<void> skipCurrentTts() override;
    QCoro::Task<void> clearTtsQueue() override;
    // Coarser chrono units convert implicitly, so 30 seconds arrives as 30,000,000 microseconds. A
    // finer unit such as nanoseconds needs an explicit cast.
    PinnedMessageState setPinnedMessage(const QString &text, std::chrono::microseconds duration) override;
    void clearPinnedMessage() override;
    std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const override;
    bool isTtsEnabledFor(const PlatformUser &user) const override;
    bool isWidgetMessagesEnabledFor(const PlatformUser &user) const override;
    // The two plain bools must be stated on each call, while customName and musicRequestsEnabled
    // can be passed as no value.
    void saveUserPreferences(const PlatformUser &user, std::optional<QString> customName, bool ttsEnabled,
                             bool widgetMessagesEnabled, std::optional<bool> musicRequestsEnabled) override;
    QList<VoiceDescriptor> filteredTtsVoices() const override;
    void setUserTtsVoiceOverride(const PlatformUser &user, std::optional<QString> voiceId) override;
    QCoro::Task<void> userOverrideWritesStored() override;
    std::optional<QString> activeSessionId() const override;
    QList<ModerationCommandModerator> onlineModerators() const override;
    QCoro::Task<std::optional<ModerationCommandMarker>> findStreamMarker(QString markerId) override;
    QCoro::Task<void> createStreamMarker(std::chrono::seconds adjustment, UtcTime capturedAt,
                                         std::optional<QString> description, QString sessionId,
                                         ModerationCommandMarkerAuthor createdBy) override;
    QCoro::Task<void> updateStreamMarker(std::chrono::seconds adjustment, std::optional<QString> description,
                                         ModerationCommandMarker marker) override;
    QCoro::Task<void> deleteStreamMarker(ModerationCommandMarker marker) override;

private:
    // Being a reference, it cannot be reseated, and it also makes the class impossible to assign.
    DesktopCoreController &_controller;
};
