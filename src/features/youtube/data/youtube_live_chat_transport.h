#pragma once

#include "core/common/clock.h"
#include "features/youtube/domain/youtube_live_chat_batch.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class YouTubeApi;
class YouTubeTemporaryDiagnostics;

// What a reader of the live chat's batch stream is told. Every member may be empty.
struct YouTubeLiveChatBatchListener {
    // A body was opened with a successful status.
    std::function<void()> onOpened;
    std::function<void(const YouTubeLiveChatBatch &)> onBatch;
    // The stream failed; nothing follows.
    std::function<void(const std::exception_ptr &)> onError;
    // The stream ended normally (the chat went offline); nothing follows.
    std::function<void()> onDone;
    // A page too large to keep was dropped; the stream goes on.
    std::function<void(const std::exception_ptr &)> onProblem;
};

// A running read of the live chat. Cancelling (or destroying the handle)
// stops it at once: the open body is aborted and no listener is called again.
class YouTubeLiveChatSubscription {
public:
    virtual ~YouTubeLiveChatSubscription() = default;
    virtual void cancel() = 0;
    // Between two bodies: the last one ended and the next is opened once a
    // pause on the clock has passed.
    virtual bool isWaitingToReopen() const = 0;
};

// Reads the live chat of one broadcast as one long streamed body after
// another: each body is cut into pages as it arrives, the newest page token
// is kept, and when the server closes a body the chat is reopened with that
// token after 2 s (2.5 s after a body that lived less than a second), until a
// page says the chat went offline, an error occurs or the reader cancels.
// Three short bodies in a row, or a body that gave no page or no token, end
// the stream with an error instead of a tight reconnect loop.
class YouTubeLiveChatTransport {
public:
    YouTubeLiveChatTransport(YouTubeApi &api, Clock &clock, YouTubeTemporaryDiagnostics &diagnostics,
                             qsizetype maxPageBytes = 16 * 1024 * 1024);

    std::unique_ptr<YouTubeLiveChatSubscription> batches(QString liveChatId, std::optional<QString> pageToken,
                                                         YouTubeLiveChatBatchListener listener);

private:
    YouTubeApi &_api;
    Clock &_clock;
    YouTubeTemporaryDiagnostics &_diagnostics;
    qsizetype _maxPageBytes;
};
