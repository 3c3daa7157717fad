/*
 * Turns a bare HTTP reason into a sentence for the streamer by looking it up in a small fixed
 * table; several reasons share one key.
 */
#include "ui/localization/service_failure_text.h"

#include "ui/localization/translator.h"

#include <array>

namespace {

struct ReasonRow {
    const char *reason;
    const char *key;
};

// The reasons of HTTP's refusals as services word them, lower case and
// without a final full stop.
constexpr std::array<ReasonRow, 11> reasons{{
    {"not found", "ui.serviceFailureNotFound"},
    {"unauthorized", "ui.serviceFailureSignIn"},
    {"unauthenticated", "ui.serviceFailureSignIn"},
    {"forbidden", "ui.serviceFailureForbidden"},
    {"too many requests", "ui.serviceFailureTooManyRequests"},
    {"internal server error", "ui.serviceFailureUnavailable"},
    {"bad gateway", "ui.serviceFailureUnavailable"},
    {"service unavailable", "ui.serviceFailureUnavailable"},
    {"gateway timeout", "ui.serviceFailureUnavailable"},
    {"request timeout", "ui.serviceFailureUnavailable"},
    {"bad request", "ui.serviceFailureRejected"},
}};

} // namespace

QString serviceFailureText(const Translator &translator, const QString &failure)
{
    // Normalizes a copy for the comparison, so "Service Unavailable." finds "service unavailable".
    // The failure itself stays untouched and is what an unmatched text returns.
    QString reason = failure.trimmed().toLower();
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // The whole text must equal a row: "Playlist not found" is not replaced.
    for (const ReasonRow &row : reasons)
        if (reason == QLatin1String(row.reason))
            return translator.text(QString::fromLatin1(row.key));
    return failure;
}
