/*
 * Serves the summary path through one handler that both constructors install, whether the server
 * is owned or borrowed. The handler hands out scripted responses first, in the order they were
 * queued, and builds a default answer from the request's id only when none is left. The text,
 * number and hold settings are read as each request arrives, so a change affects later answers and
 * not those already built.
 */
#include "support/fake_summary_service.h"

FakeSummaryService::FakeSummaryService(Clock *clock)
    : _own(std::make_unique<FakeHttpServer>(clock)), _server(_own.get())
{
    route();
}

FakeSummaryService::FakeSummaryService(FakeHttpServer &server) : _server(&server) { route(); }

void FakeSummaryService::route()
{
    _server->route("POST", QString::fromLatin1(path), [this](const RecordedRequest &request) {
        // Scripted answers return before the counter moves, so they are neither numbered nor held
        // by holdAnswers().
        if (!_scripted.isEmpty())
            return _scripted.takeFirst();
        const Json body = request.json();
        const QString requestId = fromJsonString(body.value("requestId", std::string()));
        // Counts with numbering off as well: after two plain default answers, switching it on
        // makes the next text end in "(3)".
        ++_answered;
        const QString text = _number ? _text + QStringLiteral(" (") + QString::number(_answered) + QLatin1Char(')') : _text;
        FakeResponse answer = FakeResponse::json(200, validAnswer(requestId, text));
        return _hold ? answer.heldBack() : answer;
    });
}

QString FakeSummaryService::baseUrl() const { return _server->url(QStringLiteral("/api/v1")).toString(); }

void FakeSummaryService::failNextWith(int status, const Json &body) { _scripted.append(FakeResponse::json(status, body)); }

void FakeSummaryService::answerNextWith(FakeResponse response) { _scripted.append(std::move(response)); }

QList<RecordedRequest> FakeSummaryService::requests() const { return _server->requestsTo("POST", QString::fromLatin1(path)); }

Json FakeSummaryService::validAnswer(const QString &requestId, const QString &text)
{
    Json answer = Json::object();
    answer["requestId"] = requestId;
    answer["provider"] = "openai";
    answer["model"] = "gpt-test";
    answer["text"] = text;
    answer["messageCount"] = 3;
    answer["generatedAt"] = "2026-12-14T10:00:00.000Z";
    answer["latencyMs"] = 812;
    answer["usage"] = Json{{"inputTokens", 100}, {"outputTokens", 20}, {"totalTokens", 120.7}};
    return answer;
}
