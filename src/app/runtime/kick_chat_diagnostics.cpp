/*
 * Turns the service's JSON answer about Kick chat into a one-line summary and a multi-line report.
 * Both read fields through the same small helpers, which treat an absent field and a null one
 * alike. Counters are strict and throw on bad values, while latencies and the subscription flag
 * fall back to an unknown state. The report ends with advice picked from the flag and the
 * counters.
 */
#include "app/runtime/kick_chat_diagnostics.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <QStringList>

#include <limits>

namespace {

// Returns a pointer into diagnostics rather than a copy, so it is valid only while that object
// lives unchanged. Null stands for an absent key, a JSON null, or an answer that is not an object
// at all.
const Json *kickDiagnosticField(const Json &diagnostics, const char *key)
{
    if (!diagnostics.is_object())
        return nullptr;
    const auto found = diagnostics.find(key);
    if (found == diagnostics.end() || found->is_null())
        return nullptr;
    return &*found;
}

// A counter as a whole number: 0 when absent, truncated when fractional. A
// value that is not a number, or one no integer can hold, fails the check.
qint64 kickDiagnosticCount(const Json &diagnostics, const char *key)
{
    const Json *value = kickDiagnosticField(diagnostics, key);
    if (!value)
        return 0;
    if (!value->is_number())
        throw FormatException(QStringLiteral("Kick chat diagnostics: \"%1\" is not a number.")
                                  .arg(QString::fromLatin1(key)));
    // With refuse, a number beyond the qint64 range gives an empty result instead of a clamped
    // one, and the check below turns that into an exception.
    const std::optional<qint64> count = jsonIntegerAs<qint64>(*value, OutOfRange::refuse);
    if (!count)
        throw FormatException(QStringLiteral("Kick chat diagnostics: \"%1\" is out of range.")
                                  .arg(QString::fromLatin1(key)));
    return *count;
}

// A finite number of at least 0 as whole milliseconds, else "Unknown" (also
// for one no integer can hold).
QString kickDiagnosticLatency(const Json &diagnostics, const char *key)
{
    const Json *value = kickDiagnosticField(diagnostics, key);
    if (!value || !value->is_number())
        return QStringLiteral("Unknown");
    const std::optional<qint64> milliseconds =
        jsonInteger(*value, 0, std::numeric_limits<qint64>::max(), OutOfRange::refuse);
    // The sign is tested on the original number because truncation can hide it: -0.4 becomes 0,
    // which passes the lower bound of the range, yet must read "Unknown" and not "0 ms".
    if (!milliseconds || value->get<double>() < 0)
        return QStringLiteral("Unknown");
    return QString::number(*milliseconds) + QStringLiteral(" ms");
}

// True, false, or neither (absent or not a boolean).
std::optional<bool> kickChatSubscriptionActive(const Json &diagnostics)
{
    const Json *value = kickDiagnosticField(diagnostics, "chatSubscriptionActive");
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// Strings are taken out directly because dump() would wrap them in quotes. Any other value appears
// as compact JSON, so the number 5 becomes "5".
QString kickDiagnosticText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

QString kickChatDiagnosticSummary(const Json &diagnostics)
{
    const std::optional<bool> active = kickChatSubscriptionActive(diagnostics);
    // An empty optional must be ruled out before it is dereferenced, so the unknown case comes
    // first.
    const QString status = !active ? QStringLiteral("Unknown") : *active ? QStringLiteral("Active")
                                                                         : QStringLiteral("Missing");
    // Each arg call fills the lowest-numbered marker left, so the calls must keep the order
    // status, received, listeners.
    return QStringLiteral("Kick chat: %1 · %2 received · %3 app listeners. Open Details for diagnostics.")
        .arg(status)
        .arg(kickDiagnosticCount(diagnostics, "chatEventsReceived"))
        .arg(kickDiagnosticCount(diagnostics, "activeSseListeners"));
}

QString kickChatDiagnosticDetail(const Json &diagnostics)
{
    const std::optional<bool> active = kickChatSubscriptionActive(diagnostics);
    const QString status = !active ? QStringLiteral("Could not verify")
                                   : *active ? QStringLiteral("Active") : QStringLiteral("Missing");
    // All six counters are read before any line is built, so a bad one throws without a partial
    // report. The summary reads only the first two, so an answer can pass there and still fail
    // here.
    const qint64 routed = kickDiagnosticCount(diagnostics, "chatEventsReceived");
    const qint64 listeners = kickDiagnosticCount(diagnostics, "activeSseListeners");
    const qint64 received = kickDiagnosticCount(diagnostics, "serverWebhookRequests");
    const qint64 verified = kickDiagnosticCount(diagnostics, "serverWebhookVerified");
    const qint64 rejected = kickDiagnosticCount(diagnostics, "serverWebhookRejected");
    const qint64 unrouted = kickDiagnosticCount(diagnostics, "serverWebhookUnrouted");
    // These two stay as raw values because they are shown as text. A missing request time prints
    // "Never", and a missing error leaves its line out.
    const Json *lastRequest = kickDiagnosticField(diagnostics, "serverWebhookLastRequestAt");
    const Json *checkError = kickDiagnosticField(diagnostics, "subscriptionCheckError");

    QStringList lines;
    lines << QStringLiteral("Kick chat subscription: ") + status;
    lines << QStringLiteral("Chat messages routed to your channel: ") + QString::number(routed);
    lines << QStringLiteral("Active app listeners on this API process: ") + QString::number(listeners);
    lines << QString();
    lines << QStringLiteral("Last Kick webhook timestamp → API: ")
                 + kickDiagnosticLatency(diagnostics, "lastWebhookTransitMs");
    lines << QStringLiteral("Last chat creation → API: ")
                 + kickDiagnosticLatency(diagnostics, "lastChatCreationTransitMs");
    lines << QStringLiteral("Last API receive → SSE dispatch: ")
                 + kickDiagnosticLatency(diagnostics, "lastServerDispatchMs");
    lines << QString();
    lines << QStringLiteral("Webhooks received by this API process (all channels): ") + QString::number(received);
    lines << QStringLiteral("Valid signatures: ") + QString::number(verified);
    lines << QStringLiteral("Rejected webhooks: ") + QString::number(rejected);
    lines << QStringLiteral("Verified events without a linked channel: ") + QString::number(unrouted);
    lines << QStringLiteral("Last incoming webhook: ")
                 + (lastRequest ? kickDiagnosticText(*lastRequest) : QStringLiteral("Never"));
    lines << QString();
    if (checkError)
        lines << QStringLiteral("Subscription check error: ") + kickDiagnosticText(*checkError);
    // The first matching branch wins, so the order runs from the subscription through arrival and
    // signature to routing and listeners. An unknown flag does not equal false and falls through
    // to the counters. For example, an active subscription with 5 received, 0 rejected and 0
    // routed skips three branches and advises looking for unrouted broadcaster IDs. An absent
    // received counter reads as 0 and so gives the webhook settings advice.
    if (active == false)
        lines << QStringLiteral("Next: select Repair Kick chat to request the missing subscription.");
    else if (received == 0)
        lines << QStringLiteral("Next: check Enable webhooks and the public Webhook URL in Kick Developer settings, "
                                "then send a chat message from another account. Check the reverse-proxy POST "
                                "access log.");
    else if (rejected > 0)
        lines << QStringLiteral("Next: inspect server logs for rejected Kick webhook signatures or missing raw bodies.");
    else if (routed == 0)
        lines << QStringLiteral("Next: inspect server logs for unrouted broadcaster IDs. Server-wide counts may be "
                                "from other channels.");
    else if (listeners != 0)
        lines << QStringLiteral("Webhooks reached this API process and chat messages were routed. If the app chat "
                                "is empty, check SSE delivery and client filters.");
    else
        lines << QStringLiteral("Next: start listening in Lumora. If using multiple API replicas, Webhooks and SSE "
                                "need shared routing.");
    lines << QStringLiteral("All counters reset when this API process restarts.");

    QString text = lines.join(QLatin1Char('\n'));
    qsizetype end = text.size();
    // Only the tail is trimmed, so the blank separator lines inside the report stay. Testing end
    // first keeps at() from being called with index -1.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}
