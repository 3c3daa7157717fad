#pragma once

#include "core/common/lumora_exception.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The failures of the hosted speech service. The wire form is "TTS_" and the
// name in upper snake case.
enum class TtsGatewayErrorCode {
    voiceNotFound,
    invalidRequest,
    temporarilyUnavailable,
    rateLimited,
    providerUnavailable,
    providerTimeout,
    synthesisFailed,
    idempotencyConflict,
    requestInProgress,
    requestIndeterminate,
    replayUnavailable,
    gatewayUnavailable,
    unauthorized,
    networkFailure,
    invalidResponse,
    unknown,
};

QString toWire(TtsGatewayErrorCode code);
// The code whose wire form equals the text; unknown otherwise.
TtsGatewayErrorCode ttsGatewayErrorCodeFromWire(const std::optional<QString> &wire);
// The English message the service's error answers of that code carry.
QString ttsGatewayErrorMessage(TtsGatewayErrorCode code);

// Every failure of the hosted speech client. Its text form is its message.
class TtsGatewayException : public LumoraException {
public:
    TtsGatewayException(TtsGatewayErrorCode code, QString message, std::optional<QString> requestId = std::nullopt,
                        std::optional<QString> wireCode = std::nullopt)
        : LumoraException(std::move(message)), _code(code), _requestId(std::move(requestId)),
          _wireCode(std::move(wireCode))
    {
    }
    TtsGatewayErrorCode code() const { return _code; }
    const std::optional<QString> &requestId() const { return _requestId; }
    // The "code" of the service's error body as it came.
    const std::optional<QString> &wireCode() const { return _wireCode; }
    QString toString() const override { return message(); }

private:
    TtsGatewayErrorCode _code;
    std::optional<QString> _requestId;
    std::optional<QString> _wireCode;
};

// The summary of one hosted synthesis, handed to the composition root.
struct GatewayTtsDiagnostics {
    std::optional<QString> provider;
    std::optional<QString> requestId;
    std::optional<QString> errorCode;
    std::chrono::microseconds latency{0};
    std::optional<int> bytes;

    friend bool operator==(const GatewayTtsDiagnostics &, const GatewayTtsDiagnostics &) = default;
};

struct TtsGatewaySynthesisResponse {
    QByteArray bytes;
    QString contentType = QStringLiteral("audio/wav");
    std::optional<QString> provider;
    QString requestId;
};
