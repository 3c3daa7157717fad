#pragma once

#include "core/live/application/chat_message_mark_controller.h"
#include "core/live/domain/message_moderation_state.h"

#include <QHash>
#include <QSet>

#include <QCoroTask>

#include <vector>

class MessageModerationRepository;

// One message's new disposition.
struct MessageModerationChange {
    UnifiedEvent event;
    MessageModerationDisposition disposition = MessageModerationDisposition::visible;
};

// Holds the hidden and spoiler states of chat messages by event id, persists
// those of stored events, keeps a bounded set of unstored (transient) chat
// events that may be moderated, and remembers which spoilers the streamer
// revealed for themselves (memory only). Memory changes first; the write is
// queued and a failed write is reported, never rolled back.
class MessageModerationController final : public ChatMessageMarkController {
    Q_OBJECT

public:
    MessageModerationController(Clock &clock, EventRepository &events, AsyncWriteQueue::ErrorHandler onWriteError,
                                MessageModerationRepository &repository, QObject *parent = nullptr);
    ~MessageModerationController() override;

    // Loads the stored states.
    QCoro::Task<> initialize();

    MessageModerationDisposition dispositionFor(const QString &eventId) const;
    // Hidden and spoiler messages are withheld from the public.
    bool isPubliclySuppressed(const QString &eventId) const;
    // Throws StateError for an unknown event or one that is not a chat
    // message. `check` runs after the message was looked up, right before
    // the change (also when there is nothing to change), with nothing
    // awaited in between; what it throws passes to the caller unchanged.
    QCoro::Task<UnifiedEvent> setDisposition(QString eventId, MessageModerationDisposition disposition,
                                             MessageDispositionCheck check = {});
    // True when it newly remembered the reveal (only a spoiler can be
    // revealed); the caller tells the screens.
    bool revealSpoilerForStreamer(const QString &eventId);
    bool isSpoilerRevealedForStreamer(const QString &eventId) const;
    // A chat event published without being stored (developer tools).
    void registerTransientEvent(const UnifiedEvent &event);

Q_SIGNALS:
    // Synchronous: listeners run before setDisposition() completes.
    void changed(const MessageModerationChange &change);

private:
    MessageModerationRepository &_repository;
    QHash<QString, MessageModerationState> _states;
    QSet<QString> _revealed;
};

Q_DECLARE_METATYPE(MessageModerationChange)
