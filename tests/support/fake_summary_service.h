#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <optional>

// The product API's summary endpoint ("ai-summary/generate") on a
// FakeHttpServer. By default it answers every request with a valid summary
// that echoes the request's id; one-shot answers can be scripted before.
class FakeSummaryService {
public:
    static constexpr const char *path = "/api/v1/ai-summary/generate";

    explicit FakeSummaryService(Clock *clock = nullptr);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return _server; }

    // The text of the default answer.
    void setSummaryText(QString text) { _text = std::move(text); }
    // The next request is answered with this status and JSON body.
    void failNextWith(int status, const Json &body);
    // The next request is answered with this raw response.
    void answerNextWith(FakeResponse response);

    QList<RecordedRequest> requests() const;

    // A valid answer to a request with this id.
    static Json validAnswer(const QString &requestId, const QString &text);

private:
    FakeHttpServer _server;
    QString _text = QStringLiteral("Chat is hyped about the boss fight.");
    QList<FakeResponse> _scripted;
};
