#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <memory>
#include <optional>

// The product API's summary endpoint ("ai-summary/generate") on a
// FakeHttpServer: its own, or the product service's of a test that fakes
// the whole API on one server. By default it answers every request with a
// valid summary that echoes the request's id; one-shot answers can be
// scripted before, and answers can be held back until released.
class FakeSummaryService {
public:
    static constexpr const char *path = "/api/v1/ai-summary/generate";

    explicit FakeSummaryService(Clock *clock = nullptr);
    // Answers on `server`, which outlives this.
    explicit FakeSummaryService(FakeHttpServer &server);

    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;
    FakeHttpServer &server() { return *_server; }

    // The text of the default answer.
    void setSummaryText(QString text) { _text = std::move(text); }
    // The next request is answered with this status and JSON body.
    void failNextWith(int status, const Json &body);
    // The next request is answered with this raw response.
    void answerNextWith(FakeResponse response);
    // While on, each default answer is kept until server().releaseHeld().
    void holdAnswers(bool hold) { _hold = hold; }
    // While on, the default answers' texts end in their number: "… (3)".
    void numberAnswers(bool number) { _number = number; }

    QList<RecordedRequest> requests() const;

    // A valid answer to a request with this id.
    static Json validAnswer(const QString &requestId, const QString &text);

private:
    void route();

    std::unique_ptr<FakeHttpServer> _own;
    FakeHttpServer *_server = nullptr;
    QString _text = QStringLiteral("Chat is hyped about the boss fight.");
    QList<FakeResponse> _scripted;
    bool _hold = false;
    bool _number = false;
    int _answered = 0;
};
