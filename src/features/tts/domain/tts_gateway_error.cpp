/*
 * Ties each error code to its wire text and its English message through one constant table. Both
 * directions scan that table, so the code-to-wire and wire-to-code conversions cannot drift apart.
 * Whatever finds no row ends as the unknown code.
 */
#include "features/tts/domain/tts_gateway_error.h"

#include <array>

namespace {

// The pointers refer to string literals, so rows can be constant and need no clean-up.
struct CodeRow {
    TtsGatewayErrorCode code;
    const char *wire;
    const char *message;
};

// The unknown row must stay last, because rowOf() falls back to the final entry. The size is
// written out: a new code needs its own row and a larger count, and a count above the number of
// rows would leave a last row with null texts.
constexpr std::array<CodeRow, 16> rows{{
    {TtsGatewayErrorCode::voiceNotFound, "TTS_VOICE_NOT_FOUND", "The selected Standard TTS voice is no longer available."},
    {TtsGatewayErrorCode::invalidRequest, "TTS_INVALID_REQUEST", "The Standard TTS request was rejected."},
    {TtsGatewayErrorCode::temporarilyUnavailable, "TTS_TEMPORARILY_UNAVAILABLE",
     "Standard TTS is temporarily unavailable. Please try again later."},
    {TtsGatewayErrorCode::rateLimited, "TTS_RATE_LIMITED",
     "Messages are arriving too quickly for Standard TTS right now. New messages will be spoken normally in a moment."},
    {TtsGatewayErrorCode::providerUnavailable, "TTS_PROVIDER_UNAVAILABLE", "Standard TTS is temporarily unavailable."},
    {TtsGatewayErrorCode::providerTimeout, "TTS_PROVIDER_TIMEOUT", "Standard TTS took too long to respond."},
    {TtsGatewayErrorCode::synthesisFailed, "TTS_SYNTHESIS_FAILED", "Standard TTS could not synthesize this message."},
    {TtsGatewayErrorCode::idempotencyConflict, "TTS_IDEMPOTENCY_CONFLICT",
     "The Standard TTS request id was reused with different data."},
    {TtsGatewayErrorCode::requestInProgress, "TTS_REQUEST_IN_PROGRESS",
     "This Standard TTS request is already being processed."},
    {TtsGatewayErrorCode::requestIndeterminate, "TTS_REQUEST_INDETERMINATE",
     "The provider outcome is unknown. Lumora will not synthesize this request again."},
    {TtsGatewayErrorCode::replayUnavailable, "TTS_REPLAY_UNAVAILABLE",
     "This Standard TTS request already completed and cannot be replayed safely."},
    {TtsGatewayErrorCode::gatewayUnavailable, "TTS_GATEWAY_UNAVAILABLE",
     "The Lumora Standard TTS service is temporarily unavailable."},
    {TtsGatewayErrorCode::unauthorized, "TTS_UNAUTHORIZED", "Sign in to your Lumora account to use Standard TTS."},
    {TtsGatewayErrorCode::networkFailure, "TTS_NETWORK_FAILURE", "Could not reach the Lumora Standard TTS service."},
    {TtsGatewayErrorCode::invalidResponse, "TTS_INVALID_RESPONSE", "Lumora Standard TTS returned an invalid response."},
    {TtsGatewayErrorCode::unknown, "TTS_UNKNOWN", "Standard TTS failed."},
}};

const CodeRow &rowOf(TtsGatewayErrorCode code)
{
    // A linear search makes the order of the other rows irrelevant; the reference returned points
    // into the static table and never dangles.
    for (const CodeRow &row : rows) {
        if (row.code == code)
            return row;
    }
    return rows.back();
}

} // namespace

QString toWire(TtsGatewayErrorCode code) { return QString::fromLatin1(rowOf(code).wire); }

TtsGatewayErrorCode ttsGatewayErrorCodeFromWire(const std::optional<QString> &wire)
{
    // An absent code is handled before the optional is dereferenced below.
    if (!wire)
        return TtsGatewayErrorCode::unknown;
    for (const CodeRow &row : rows) {
        // The comparison is exact and case-sensitive: "TTS_RATE_LIMITED" gives rateLimited, but
        // "tts_rate_limited" gives unknown. An unrecognized text is lost in this conversion, so a
        // caller that needs it must keep it separately.
        if (*wire == QLatin1String(row.wire))
            return row.code;
    }
    return TtsGatewayErrorCode::unknown;
}

QString ttsGatewayErrorMessage(TtsGatewayErrorCode code) { return QString::fromLatin1(rowOf(code).message); }
