/*
 * Reads a live chat as a series of long HTTP responses and passes each decoded page to a listener.
 * batches() starts the runChatRead() coroutine and returns a handle; both share one ChatRead,
 * whose cancelled flag is tested after each await. A cycle opens a stream, feeds arriving bytes to
 * a decoder and sorts out how the body ended; then it reports an error or the end, or waits and
 * reopens from the newest token. One read calls at most one of onError and onDone.
 */
#include "features/youtube/data/youtube_live_chat_transport.h"

#include "core/common/lumora_exception.h"
#include "core/net/http_client.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_json_object_stream_decoder.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "features/youtube/domain/youtube_json_reading.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>

#include <array>

#include <QCoreApplication>


namespace {

using namespace std::chrono_literals;

// The timing line is for a developer's console: it reaches the log only when
// this category's debug level is asked for
// (QT_LOGGING_RULES="lumora.youtube.timing.debug=true").
Q_LOGGING_CATEGORY(youtubeChatTimingLog, "lumora.youtube.timing", QtInfoMsg)


qint64 wholeMillis(Clock::Duration duration) { return duration.count() / 1000; }

// Resumes once the reply has finished (ended, failed or aborted), through
// the event loop, never inside the signal.
class ReplyFinishedAwaiter {
public:
    explicit ReplyFinishedAwaiter(QNetworkReply *reply) : _reply(reply) {}
    // A finished reply does not emit finished again, so waiting for the signal would never end.
    bool await_ready() const noexcept { return !_reply || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Also resumes when the reply is destroyed without finishing (its
        // network manager went away).
        auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
        // Whichever signal comes first removes both connections through the shared array, because
        // a coroutine handle may be resumed only once per suspension.
        const auto done = [handle, connections] {
            for (auto &connection : *connections)
                QObject::disconnect(connection);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        };
        (*connections)[0] = QObject::connect(_reply, &QNetworkReply::finished, QCoreApplication::instance(), done,
                                             Qt::DirectConnection);
        (*connections)[1] = QObject::connect(_reply, &QObject::destroyed, QCoreApplication::instance(), done,
                                             Qt::DirectConnection);
    }
    void await_resume() noexcept {}

private:
    QPointer<QNetworkReply> _reply;
};

// Qt's error text without the query (the page token) of the address.
QString safeErrorText(QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const auto safeForm = QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment;
    // The address can stand in the text in readable or percent-encoded form, so both are replaced;
    // in either, a tail such as "?a=b" is cut off.
    text.replace(url.toString(), url.toString(safeForm));
    text.replace(url.toString(QUrl::FullyEncoded), url.toString(safeForm | QUrl::FullyEncoded));
    return text;
}

// The state of one read, shared by its handle and its coroutine.
struct ChatRead final : YouTubeLiveChatSubscription {
    // These pointers are borrowed. The coroutine can run on after its handle is gone, until its
    // current await ends, so the objects must live that long.
    YouTubeApi *api = nullptr;
    Clock *clock = nullptr;
    YouTubeTemporaryDiagnostics *diagnostics = nullptr;
    qsizetype maxPageBytes = 0;
    QString liveChatId;
    // The token for the next open; it moves forward only after a cycle that ended without error.
    std::optional<QString> pageToken;
    YouTubeLiveChatBatchListener listener;
    // Also set by fail() and at the offline end, so it means that nothing more is to be reported,
    // not only that the caller cancelled.
    bool cancelled = false;
    bool waitingToReopen = false;
    // Set only while a body is being read. A cancel during the open or a pause just sets the flag,
    // which is seen when that await ends.
    QPointer<QNetworkReply> reply;
    // Counts over all cycles of the read, while cycleBatches starts again with each body.
    qint64 deliveredOverall = 0;
    std::optional<Clock::Duration> lastTimingLine;

    bool isWaitingToReopen() const override { return waitingToReopen && !cancelled; }
    void cancel() override
    {
        if (cancelled)
            return;
        // The listener may be running right now (it cancelled from inside a
        // callback): it is dropped only when the read's coroutine ends.
        cancelled = true;
        // abort() makes the reply emit finished, which wakes the waiting coroutine through the
        // event loop, so it does not resume inside this call.
        if (reply)
            reply->abort();
    }
};

// The handle the caller owns; the coroutine keeps the state alive on its own.
class ChatReadHandle final : public YouTubeLiveChatSubscription {
public:
    explicit ChatReadHandle(std::shared_ptr<ChatRead> read) : _read(std::move(read)) {}
    ~ChatReadHandle() override { _read->cancel(); }
    void cancel() override { _read->cancel(); }
    bool isWaitingToReopen() const override { return _read->isWaitingToReopen(); }

private:
    std::shared_ptr<ChatRead> _read;
};

void writeTimingLine(ChatRead &read, const YouTubeLiveChatBatch &batch)
{
    const Clock::Duration now = read.clock->monotonicNow();
    // The first batch gives a line, then at most one comes every 30 s: batches at 0, 10 and 31 s
    // give lines at 0 and 31.
    if (read.deliveredOverall != 1 && read.lastTimingLine && now - *read.lastTimingLine < 30s)
        return;
    read.lastTimingLine = now;
    QString age = QStringLiteral("n/a");
    if (!batch.items.isEmpty()) {
        const Json &snippet = youtube_json::object(batch.items.last(), "snippet");
        // The last item of the page is taken as the newest; without a publish time the age stays
        // "n/a".
        if (const auto published = youtube_json::time(snippet, "publishedAt"))
            age = QString::number((read.clock->now() - *published).count() / 1000);
    }
    qCDebug(youtubeChatTimingLog).noquote() << QStringLiteral("[YouTubeChatTiming] clientBatch=%1 items=%2 newestMessageAgeMs=%3 timestamp=%4")
                              .arg(read.deliveredOverall)
                              .arg(batch.items.size())
                              .arg(age, read.clock->now().toIso8601());
}

void fail(ChatRead &read, std::exception_ptr error)
{
    if (read.cancelled)
        return;
    // Set before the callback, so a listener that cancels from inside onError finds nothing left
    // to do.
    read.cancelled = true;
    if (read.listener.onError)
        read.listener.onError(error);
}

// Drops the listener (and what it holds) when the read's coroutine ends.
struct ListenerRelease {
    ChatRead *read;
    ~ListenerRelease() { read->listener = {}; }
};

QCoro::Task<void> runChatRead(std::shared_ptr<ChatRead> read)
{
    // The shared pointer parameter outlives this local in the coroutine frame, so the raw pointer
    // is still valid when the listener is released on any way out.
    const ListenerRelease release{read.get()};
    // Counts bodies in a row that lasted under one second; a longer one sets it back to zero.
    int shortCycles = 0;
    while (!read->cancelled) {
        const Clock::Duration opened = read->clock->monotonicNow();
        read->diagnostics->record(QStringLiteral("client_chat_open"), Json{{"resume", read->pageToken.has_value()}});
        std::unique_ptr<HttpStream> stream;
        std::exception_ptr openError;
        try {
            stream = co_await read->api->openLiveChatStream(read->liveChatId, read->pageToken.value_or(QString()));
        } catch (...) {
            // Kept until the cancelled test below, so an open that fails after a cancel is neither
            // recorded nor reported.
            openError = std::current_exception();
        }
        if (read->cancelled)
            co_return;
        if (openError) {
            read->diagnostics->record(QStringLiteral("client_chat_open_error"),
                                      Json{{"errorType", YouTubeTemporaryDiagnostics::errorTypeName(openError)},
                                           {"durationMs", wholeMillis(read->clock->monotonicNow() - opened)}});
            fail(*read, openError);
            co_return;
        }

        // Called for every cycle, so a listener hears it again after each reopen.
        if (read->listener.onOpened)
            read->listener.onOpened();
        if (read->cancelled)
            co_return;
        const QPointer<QNetworkReply> reply = stream->reply();
        read->reply = reply;
        // Starts as the token used for this open, so pages that carry no token leave the earlier
        // resume point in place.
        std::optional<QString> newestToken = read->pageToken;
        qint64 cycleBatches = 0;
        bool offline = false;
        bool abortedByUs = false;
        std::exception_ptr cycleError;

        YouTubeJsonObjectStreamDecoder decoder(
            [&](Json page) {
                YouTubeLiveChatBatch batch = YouTubeLiveChatBatch::fromJson(std::move(page));
                if (batch.nextPageToken && !batch.nextPageToken->isEmpty())
                    newestToken = batch.nextPageToken;
                ++read->deliveredOverall;
                writeTimingLine(*read, batch);
                if (read->listener.onBatch && !read->cancelled)
                    read->listener.onBatch(batch);
                // Returning false makes the decoder stop, so later pages in the same chunk are not
                // delivered.
                if (read->cancelled)
                    return false;
                // Tested after delivery, so the listener still gets the items of the offline page.
                if (batch.offlineAt) {
                    offline = true;
                    return false;
                }
                ++cycleBatches;
                return true;
            },
            [&](qsizetype bytes) {
                // A dropped page does not count in cycleBatches: a body made only of oversized
                // pages ends in the failure for a body without batches.
                if (read->listener.onProblem && !read->cancelled)
                    read->listener.onProblem(std::make_exception_ptr(FormatException(
                        QStringLiteral("A YouTube live chat page of more than %1 bytes was dropped.").arg(bytes))));
            },
            read->maxPageBytes);

        const auto stopBody = [&] {
            // Set before abort(), so the error that the abort leaves on the reply is not taken for
            // a network failure below.
            abortedByUs = true;
            if (reply && !reply->isFinished())
                reply->abort();
        };
        const auto readAvailable = [&] {
            if (abortedByUs || read->cancelled || !reply)
                return;
            try {
                decoder.feed(reply->readAll());
            } catch (...) {
                // This also runs as a slot, and an exception must not pass into Qt's event loop;
                // it is kept and handled once the body is closed.
                cycleError = std::current_exception();
            }
            if (cycleError || offline || read->cancelled || decoder.isStopped())
                stopBody();
        };

        QObject context;
        // The lambda refers to locals of this cycle. context is declared after them, so it is
        // destroyed first and takes the connection along.
        QObject::connect(reply, &QNetworkReply::readyRead, &context, readAvailable);
        // Bytes that arrived before the connection was made may bring no further signal, so they
        // are read once by hand.
        readAvailable();
        if (!abortedByUs) {
            ReplyFinishedAwaiter finished(reply);
            co_await finished;
        }
        if (read->cancelled)
            co_return;
        // A null reply that was not stopped here was destroyed while being read, which would
        // otherwise look like a normal end.
        if (!reply && !abortedByUs)
            cycleError = std::make_exception_ptr(
                NetworkException(QStringLiteral("The request was cancelled."), QNetworkReply::OperationCanceledError));
        if (reply && !abortedByUs) {
            // Remaining bytes are decoded before the reply's error is looked at, so pages that
            // arrived ahead of a broken connection are still delivered.
            readAvailable();
            // An earlier decoding error takes precedence, and after an offline page a transport
            // error no longer matters.
            if (!cycleError && !offline && reply->error() != QNetworkReply::NoError)
                cycleError = std::make_exception_ptr(NetworkException(safeErrorText(reply), reply->error()));
            if (!cycleError && !offline) {
                try {
                    // Only a body that ended without error is checked for being cut off inside a
                    // page.
                    decoder.finish();
                } catch (...) {
                    cycleError = std::current_exception();
                }
            }
        }
        QObject::disconnect(&context, nullptr, nullptr, nullptr);
        // Cleared before the stream is released, so a cancel() during the pauses below has no
        // reply to abort.
        read->reply = nullptr;
        stream.reset();

        const Clock::Duration lifetime = read->clock->monotonicNow() - opened;
        if (cycleError) {
            read->diagnostics->record(QStringLiteral("client_chat_error"),
                                      Json{{"errorType", YouTubeTemporaryDiagnostics::errorTypeName(cycleError)},
                                           {"durationMs", wholeMillis(lifetime)},
                                           {"batches", cycleBatches}});
            fail(*read, cycleError);
            co_return;
        }
        // An offline chat is a normal end: it is not reopened and needs no resume token.
        if (offline) {
            read->cancelled = true;
            if (read->listener.onDone)
                read->listener.onDone();
            co_return;
        }

        const bool resumable = newestToken && !newestToken->isEmpty();
        read->diagnostics->record(QStringLiteral("client_chat_eof"), Json{{"durationMs", wholeMillis(lifetime)},
                                                                           {"batches", cycleBatches},
                                                                           {"hasResumeToken", resumable}});
        // Both tests are needed: a body without pages may still hold the token it was opened with,
        // and reopening with that would make no progress.
        if (cycleBatches == 0 || !resumable) {
            fail(*read, std::make_exception_ptr(StateError(
                            QStringLiteral("YouTube streamList closed without a resumable response (lifetime: %1 ms).")
                                .arg(wholeMillis(lifetime)))));
            co_return;
        }
        read->pageToken = newestToken;
        // Bodies of 0.4 s and 0.6 s raise the count to 1 and 2, and each is followed by 0.5 s plus
        // 2 s of waiting; a third short one fails the read. The time spent opening counts as part
        // of the lifetime.
        if (lifetime >= 1s) {
            shortCycles = 0;
        } else if (++shortCycles >= 3) {
            fail(*read, std::make_exception_ptr(StateError(
                            QStringLiteral("YouTube streamList repeatedly closed immediately; refusing a tight "
                                           "reconnect loop."))));
            co_return;
        } else {
            read->waitingToReopen = true;
            co_await read->clock->sleep(500ms);
            if (read->cancelled)
                co_return;
        }
        read->diagnostics->record(QStringLiteral("client_chat_rollover"), Json{{"delayMs", 2000}});
        read->waitingToReopen = true;
        co_await read->clock->sleep(2s);
        // Cleared before the loop reopens, so the handle reports waiting only during the pauses
        // and not while a request is under way.
        read->waitingToReopen = false;
    }
}

} // namespace

YouTubeLiveChatTransport::YouTubeLiveChatTransport(YouTubeApi &api, Clock &clock,
                                                   YouTubeTemporaryDiagnostics &diagnostics, qsizetype maxPageBytes)
    : _api(api), _clock(clock), _diagnostics(diagnostics), _maxPageBytes(maxPageBytes)
{
}

std::unique_ptr<YouTubeLiveChatSubscription> YouTubeLiveChatTransport::batches(QString liveChatId,
                                                                              std::optional<QString> pageToken,
                                                                              YouTubeLiveChatBatchListener listener)
{
    auto read = std::make_shared<ChatRead>();
    read->api = &_api;
    read->clock = &_clock;
    read->diagnostics = &_diagnostics;
    read->maxPageBytes = _maxPageBytes;
    read->liveChatId = std::move(liveChatId);
    read->pageToken = std::move(pageToken);
    read->listener = std::move(listener);
    // The task is not kept: a QCoro task starts at once and runs on by itself, holding the state
    // through its parameter. A callback can therefore come before the handle is returned.
    runChatRead(read);
    return std::make_unique<ChatReadHandle>(read);
}
