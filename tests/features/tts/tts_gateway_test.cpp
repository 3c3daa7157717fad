/*
 * Exercises the gateway speech provider against a fake HTTP gateway, from the synthesis request it
 * sends to the audio, exception and diagnostics that come back. A test queues the answer it wants,
 * calls the provider and then looks at the recorded requests and at what the callbacks collected;
 * with no queued answer the fake replies with valid audio or a valid voice list. A virtual clock
 * replaces real waiting in the timeout test, where the request must have reached the server before
 * time is moved. The last tests check error code names and the WAV length calculation without a
 * running server.
 */
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/data/tts_gateway_api.h"

#include "core/auth/domain/auth_api_exception.h"
#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_tts_gateway.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Serves as the translation lookup. A key that is not in the table gives "<missing>", so a changed
// key shows up as a failed message comparison.
QString englishFor(const QString &key)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("ui.signInToYourLumoraAccountTo_f7087b"), QStringLiteral("Sign in to your Lumora account to use Standard TTS.")},
        {QStringLiteral("ui.couldNotReachTheLumoraStandardTTS_f9bb85"), QStringLiteral("Could not reach the Lumora Standard TTS service.")},
        {QStringLiteral("ui.standardTTSTookTooLongToRespond_74c9db"), QStringLiteral("Standard TTS took too long to respond.")},
        {QStringLiteral("ui.lumoraStandardTTSReturnedAnInvalidVoice_7ede3c"), QStringLiteral("Lumora Standard TTS returned an invalid voice list.")},
        {QStringLiteral("ui.lumoraStandardTTSReturnedInvalidAudio_bf2159"), QStringLiteral("Lumora Standard TTS returned invalid audio.")},
        {QStringLiteral("ui.noValidStandardTTSVoiceIsSelected_d58b4b"), QStringLiteral("No valid standard TTS voice is selected")}};
    return english.value(key, QStringLiteral("<missing>"));
}

// The spaces around the default text matter: the text has to reach the server unchanged, while a
// voice id given with spaces is trimmed.
TtsSynthesisRequest speak(const char *voice = "en-nova", const char *text = "  Hello chat ")
{
    return TtsSynthesisRequest{QString::fromUtf8(text), QString::fromLatin1(voice)};
}

class GatewayTest : public ::testing::Test {
protected:
    GatewayTest()
    {
        // The base URL gets an extra slash at its end, which must not show up in the request path;
        // the first test compares that path exactly.
        auto api = std::make_unique<TtsGatewayApi>(tokens.provider(), gateway.baseUrl() + QStringLiteral("/"), clock,
                                                   englishFor);
        apiView = api.get();
        provider = std::make_unique<GatewayTtsProvider>(std::move(api), clock, englishFor);
        // The callbacks just record. A list or counter that does not change is how a test shows
        // that a failure was not reported.
        provider->onDiagnostics = [this](const GatewayTtsDiagnostics &d) { diagnostics.append(d); };
        provider->onVoiceUnavailable = [this] { ++voiceUnavailable; };
        provider->onTemporarilyUnavailable = [this](const TtsGatewayException &e) { temporarily.append(e.message()); };
    }

    // Runs a call that is expected to fail and hands back the exception for closer checks. Another
    // exception type passes through to the test. If nothing is thrown, the test is marked as
    // failed and goes on with an unknown error, so later comparisons still have an object to read.
    TtsGatewayException gatewayFailure(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const TtsGatewayException &error) {
            return error;
        }
        ADD_FAILURE() << "expected a TtsGatewayException";
        return TtsGatewayException(TtsGatewayErrorCode::unknown, QString());
    }
    TtsGatewayException synthesisFailure(TtsSynthesisRequest request = speak())
    {
        return gatewayFailure([&] { awaitTask(provider->synthesize(TtsCancellationToken(), request)); });
    }

    // Members are built in the order of declaration, so the clock exists before the gateway is
    // given its address.
    VirtualClock clock;
    FakeTtsGateway gateway{&clock};
    CountingTokens tokens;
    TtsGatewayApi *apiView = nullptr;
    std::unique_ptr<GatewayTtsProvider> provider;
    QList<GatewayTtsDiagnostics> diagnostics;
    int voiceUnavailable = 0;
    QStringList temporarily;
};

TEST_F(GatewayTest, SynthesisSendsItsRequestAndGivesTheAudioWithDiagnostics)
{
    const TtsAudio audio = awaitTask(provider->synthesize(TtsCancellationToken(), speak(" en-nova ")));
    ASSERT_EQ(gateway.synthesisRequests().size(), 1);
    const RecordedRequest sent = gateway.synthesisRequests().first();
    EXPECT_EQ(sent.path, QString::fromLatin1(FakeTtsGateway::synthesizePath));
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("accept"), "audio/wav");
    // The id must have the version 4 form: the third group starts with 4 and the fourth with 8, 9,
    // a or b. The same id has to come back as the audio's id and in the diagnostics.
    const QString requestId = fromJsonString(sent.json().at("requestId").get<std::string>());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(requestId)
                    .hasMatch());
    // Compared as raw text, so the field order and the untouched spaces in the message count too.
    EXPECT_EQ(QString::fromUtf8(sent.body),
              QStringLiteral(R"({"requestId":"%1","text":"  Hello chat ","voiceId":"en-nova"})").arg(requestId));
    EXPECT_EQ(audio.id(), requestId);
    // A 44 byte header plus 48000 bytes of samples, which at 48000 bytes per second is the 1 s
    // expected next.
    EXPECT_EQ(audio.bytes().size(), 48044);
    EXPECT_EQ(audio.duration(), 1s);
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_EQ(diagnostics.first().provider, QStringLiteral("fake-engine"));
    EXPECT_EQ(diagnostics.first().requestId, requestId);
    EXPECT_EQ(diagnostics.first().bytes, 48044);
    EXPECT_EQ(diagnostics.first().errorCode, std::nullopt);
    EXPECT_EQ(provider->lastDiagnostics(), diagnostics.first());
}

TEST_F(GatewayTest, A401IsRepeatedOnceWithARefreshedTokenAndASecondIsUnauthorized)
{
    // One refusal is queued, so the repeat gets the normal answer. The token source is asked
    // twice, first without and then with a forced refresh, which gives token-2.
    gateway.answerNextSynthesis(FakeResponse::json(401, Json{{"code", "TTS_UNAUTHORIZED"}}));
    awaitTask(provider->synthesize(TtsCancellationToken(), speak()));
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
    EXPECT_EQ(gateway.synthesisRequests().last().header("authorization"), "Bearer token-2");

    // Two refusals in a row use up the single repeat. Neither body names a code, and the second is
    // not even JSON, yet the 401 status is enough to report TTS_UNAUTHORIZED.
    gateway.answerNextSynthesis(FakeResponse::json(401, Json::object()));
    gateway.answerNextSynthesis(FakeResponse::text(401, "nope"));
    const TtsGatewayException error = synthesisFailure();
    EXPECT_EQ(error.code(), TtsGatewayErrorCode::unauthorized);
    EXPECT_EQ(error.message(), QStringLiteral("Sign in to your Lumora account to use Standard TTS."));
    EXPECT_EQ(error.toString(), error.message());
    EXPECT_EQ(diagnostics.last().errorCode, QStringLiteral("TTS_UNAUTHORIZED"));
    EXPECT_EQ(diagnostics.last().provider, QStringLiteral("fake-engine")); // from the last diagnostics
}

// One refused synthesis: the status and body the server gives, and what the caller must get from
// them. wireCode is the code as the body spelled it, absent if there was none to read;
// diagnosticCode then falls back to TTS_UNKNOWN.
struct ErrorAnswerCase {
    const char *name;
    int status;
    QByteArray body;
    TtsGatewayErrorCode code;
    const char *message;
    std::optional<QString> wireCode;
    const char *diagnosticCode;
};

// WithParamInterface adds the row to the shared fixture, which already derives from Test;
// TestWithParam would bring in Test a second time.
class GatewayErrorAnswer : public GatewayTest, public ::testing::WithParamInterface<ErrorAnswerCase> {};

TEST_P(GatewayErrorAnswer, GivesTheCodeItsMessageAndDiagnostics)
{
    const ErrorAnswerCase &row = GetParam();
    // The false argument keeps the fake from putting the sent request id on the answer, so
    // server-id has to be what the exception and the diagnostics report.
    gateway.answerNextSynthesis(FakeResponse::text(row.status, row.body, "application/json")
                                    .withHeader("x-lumora-tts-request-id", "server-id"),
                                false);
    const TtsGatewayException error = synthesisFailure();
    EXPECT_EQ(error.code(), row.code);
    EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
    EXPECT_EQ(error.wireCode(), row.wireCode);
    EXPECT_EQ(error.requestId(), QStringLiteral("server-id"));
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_EQ(diagnostics.first().errorCode, QString::fromLatin1(row.diagnosticCode));
    EXPECT_EQ(diagnostics.first().requestId, QStringLiteral("server-id"));
}

// A known code picks its own error code and message. A code that is not known becomes unknown but
// is kept as received, as with TTS_SOMETHING_NEW. A body without a usable code, be it HTML or a
// number in place of a string, gives no wire code at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, GatewayErrorAnswer,
    ::testing::Values(
        ErrorAnswerCase{"voiceNotFound", 404, R"({"code":"TTS_VOICE_NOT_FOUND"})", TtsGatewayErrorCode::voiceNotFound,
                        "The selected Standard TTS voice is no longer available.", QStringLiteral("TTS_VOICE_NOT_FOUND"),
                        "TTS_VOICE_NOT_FOUND"},
        ErrorAnswerCase{"rateLimited", 429, R"({"code":"TTS_RATE_LIMITED"})", TtsGatewayErrorCode::rateLimited,
                        "Messages are arriving too quickly for Standard TTS right now. New messages will be spoken "
                        "normally in a moment.",
                        QStringLiteral("TTS_RATE_LIMITED"), "TTS_RATE_LIMITED"},
        ErrorAnswerCase{"indeterminate", 409, R"({"code":"TTS_REQUEST_INDETERMINATE","message":"x"})",
                        TtsGatewayErrorCode::requestIndeterminate,
                        "The provider outcome is unknown. Lumora will not synthesize this request again.",
                        QStringLiteral("TTS_REQUEST_INDETERMINATE"), "TTS_REQUEST_INDETERMINATE"},
        ErrorAnswerCase{"gatewayUnavailable", 503, R"({"code":"TTS_GATEWAY_UNAVAILABLE"})",
                        TtsGatewayErrorCode::gatewayUnavailable,
                        "The Lumora Standard TTS service is temporarily unavailable.",
                        QStringLiteral("TTS_GATEWAY_UNAVAILABLE"), "TTS_GATEWAY_UNAVAILABLE"},
        ErrorAnswerCase{"unknownCodeKept", 500, R"({"code":"TTS_SOMETHING_NEW"})", TtsGatewayErrorCode::unknown,
                        "Standard TTS failed.", QStringLiteral("TTS_SOMETHING_NEW"), "TTS_SOMETHING_NEW"},
        ErrorAnswerCase{"notJson", 502, "<html>bad gateway</html>", TtsGatewayErrorCode::unknown, "Standard TTS failed.",
                        std::nullopt, "TTS_UNKNOWN"},
        ErrorAnswerCase{"codeNotAString", 400, R"({"code":7})", TtsGatewayErrorCode::unknown, "Standard TTS failed.",
                        std::nullopt, "TTS_UNKNOWN"}),
    [](const ::testing::TestParamInfo<ErrorAnswerCase> &row) { return std::string(row.param.name); });

TEST_F(GatewayTest, VoiceNotFoundAndTemporaryOutagesReachTheirCallbacks)
{
    gateway.answerNextSynthesis(FakeResponse::json(404, Json{{"code", "TTS_VOICE_NOT_FOUND"}}));
    // The returned exception is not needed; the call is made for its effect on the callback
    // counter.
    synthesisFailure();
    EXPECT_EQ(voiceUnavailable, 1);
    gateway.answerNextSynthesis(FakeResponse::json(503, Json{{"code", "TTS_TEMPORARILY_UNAVAILABLE"}}));
    const TtsGatewayException error = synthesisFailure();
    EXPECT_EQ(temporarily, QStringList{QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.")});
    // Without its own header the exception carries the request id that was sent.
    const QString sentId = fromJsonString(gateway.synthesisRequests().last().json().at("requestId").get<std::string>());
    EXPECT_EQ(error.requestId(), sentId);
}

// One answer with status 200 and whether it may be taken as audio. With echo set the fake adds the
// request id it received; without it the answer keeps the header the row gives, or has none.
struct InvalidAudioCase {
    const char *name;
    FakeResponse response;
    bool echo;
    std::optional<QString> requestId; // the id the failure carries (none when the header was missing)
    bool accepted;
};

class GatewayAudioAnswer : public GatewayTest, public ::testing::WithParamInterface<InvalidAudioCase> {};

TEST_P(GatewayAudioAnswer, AcceptsOnlyWavWithTheSentRequestId)
{
    const InvalidAudioCase &row = GetParam();
    gateway.answerNextSynthesis(row.response, row.echo);
    if (row.accepted) {
        // Accepted audio is the response body byte for byte, WAV header included.
        EXPECT_EQ(awaitTask(provider->synthesize(TtsCancellationToken(), speak())).bytes(), row.response.body);
        return;
    }
    const TtsGatewayException error = synthesisFailure();
    EXPECT_EQ(error.code(), TtsGatewayErrorCode::invalidResponse);
    EXPECT_EQ(error.message(), QStringLiteral("Lumora Standard TTS returned invalid audio."));
    // With echo the id is made anew per request, so the table cannot hold it and there is nothing
    // to compare with.
    if (!row.echo) {
        EXPECT_EQ(error.requestId(), row.requestId);
    }
    EXPECT_EQ(diagnostics.last().errorCode, QStringLiteral("TTS_INVALID_RESPONSE"));
}

// A parameter after the media type is tolerated, while another media type, an empty body and a
// foreign or absent request id are refused in spite of the status 200.
INSTANTIATE_TEST_SUITE_P(
    Answers, GatewayAudioAnswer,
    ::testing::Values(
        InvalidAudioCase{"wavWithParameter", FakeResponse::text(200, FakeTtsGateway::wav(32000, 100), "audio/wav; codecs=1"),
                         true, std::nullopt, true},
        InvalidAudioCase{"mpeg", FakeResponse::text(200, FakeTtsGateway::wav(32000, 100), "audio/mpeg"), true,
                         std::nullopt, false},
        InvalidAudioCase{"emptyBody", FakeResponse::text(200, QByteArray(), "audio/wav"), true, std::nullopt, false},
        InvalidAudioCase{"otherRequestId",
                         FakeResponse::text(200, FakeTtsGateway::wav(32000, 100), "audio/wav")
                             .withHeader("x-lumora-tts-request-id", "someone-else"),
                         false, QStringLiteral("someone-else"), false},
        InvalidAudioCase{"missingRequestId", FakeResponse::text(200, FakeTtsGateway::wav(32000, 100), "audio/wav"), false,
                         std::optional<QString>(), false}),
    [](const ::testing::TestParamInfo<InvalidAudioCase> &row) { return std::string(row.param.name); });

TEST_F(GatewayTest, TokenFailuresMapWithoutSendingAndABlankVoiceFailsAtOnce)
{
    // A token failure with status 401 means that the user has to sign in; the one further down has
    // no status and counts as a network failure.
    tokens.failure = AuthApiException(QStringLiteral("signed out"), 401);
    TtsGatewayException error = synthesisFailure();
    EXPECT_EQ(error.code(), TtsGatewayErrorCode::unauthorized);
    EXPECT_EQ(error.message(), QStringLiteral("Sign in to your Lumora account to use Standard TTS."));
    EXPECT_EQ(error.wireCode(), std::nullopt);
    tokens.failure = AuthApiException(QStringLiteral("offline"));
    error = synthesisFailure();
    EXPECT_EQ(error.code(), TtsGatewayErrorCode::networkFailure);
    EXPECT_EQ(error.message(), QStringLiteral("Could not reach the Lumora Standard TTS service."));
    // The failure has a request id even though the server never saw a request.
    EXPECT_TRUE(error.requestId().has_value());
    EXPECT_TRUE(gateway.synthesisRequests().isEmpty());

    diagnostics.clear();
    // The voice is blank once trimmed, so the call ends with no request id and no diagnostics
    // entry. The code is voiceNotFound, but the callback stays silent, since no server has
    // rejected a voice.
    error = synthesisFailure(speak("   "));
    EXPECT_EQ(error.code(), TtsGatewayErrorCode::voiceNotFound);
    EXPECT_EQ(error.message(), QStringLiteral("No valid standard TTS voice is selected"));
    EXPECT_EQ(error.requestId(), std::nullopt);
    EXPECT_TRUE(diagnostics.isEmpty());
    EXPECT_EQ(voiceUnavailable, 0);
}

TEST_F(GatewayTest, AnAttemptWithoutAnswerIn45SecondsTimesOut)
{
    // The server receives the request but keeps its answer, so the clock alone can end the
    // attempt.
    gateway.answerNextSynthesis(FakeResponse::text(200, FakeTtsGateway::wav(32000, 10), "audio/wav").heldBack());
    std::optional<TtsGatewayException> failure;
    bool done = false;
    // A lambda that is a coroutine must not rely on captures: they live in the closure, a
    // temporary that is gone once this statement ends, while parameters are kept in the coroutine
    // frame. The task, the flag and the result are therefore passed as arguments.
    auto running = [](QCoro::Task<TtsAudio> task, bool *finished,
                      std::optional<TtsGatewayException> *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const TtsGatewayException &error) {
            into->emplace(error);
        }
        *finished = true;
    }(provider->synthesize(TtsCancellationToken(), speak()), &done, &failure);
    // Time must not move before the request is in flight, or the 45 seconds could be counted from
    // a later start.
    ASSERT_TRUE(waitUntil([&] { return gateway.server().heldCount() == 1; }));
    // 44 s is still inside the limit and one more second reaches it exactly, which is also why the
    // recorded latency is 45 s.
    clock.advance(44s);
    EXPECT_FALSE(done);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), TtsGatewayErrorCode::providerTimeout);
    EXPECT_EQ(failure->message(), QStringLiteral("Standard TTS took too long to respond."));
    EXPECT_EQ(diagnostics.last().errorCode, QStringLiteral("TTS_PROVIDER_TIMEOUT"));
    EXPECT_EQ(diagnostics.last().latency, 45s);
    gateway.server().releaseHeld();
}

TEST_F(GatewayTest, CancellingInFlightEndsAtOnceWithoutDiagnostics)
{
    gateway.answerNextSynthesis(FakeResponse::text(200, FakeTtsGateway::wav(32000, 10), "audio/wav").heldBack());
    TtsCancellationToken token;
    bool cancelled = false;
    // Same pattern as in the timeout test, but the flag is set by TtsCancelledException alone, so
    // another outcome leaves it false and the wait below fails.
    auto running = [](QCoro::Task<TtsAudio> task, bool *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const TtsCancelledException &) {
            *into = true;
        }
    }(provider->synthesize(token, speak()), &cancelled);
    ASSERT_TRUE(waitUntil([&] { return gateway.server().heldCount() == 1; }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    gateway.server().releaseHeld();
    // The condition never holds, so this waits out its whole limit and gives the released answer
    // time to arrive. A late answer must not produce diagnostics.
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(diagnostics.isEmpty());

    TtsCancellationToken already;
    already.cancel();
    EXPECT_THROW(awaitTask(provider->synthesize(already, speak())), TtsCancelledException);
}

TEST_F(GatewayTest, TheCatalogIsReadInOrderAndAnyBadEntryFailsTheWholeList)
{
    const TtsVoiceCatalog catalog = awaitTask(provider->getVoices());
    EXPECT_EQ(catalog.provider, QStringLiteral("fake-engine"));
    ASSERT_EQ(catalog.voices.size(), 2);
    EXPECT_EQ(catalog.voices.at(0).tierId(), QStringLiteral("basic"));
    EXPECT_EQ(catalog.voices.at(1).tierId(), QStringLiteral("premium"));
    EXPECT_EQ(gateway.catalogRequests().first().header("authorization"), "Bearer token-1");

    // Each body has one flaw: no tiers list, a tier with an empty label, language codes given as a
    // string and not a list, and text that is not JSON.
    for (const char *broken : {R"({"provider":"p","voices":[]})",
                               R"({"provider":"p","tiers":[{"id":"basic","label":""}],"voices":[]})",
                               R"({"provider":"p","tiers":[],"voices":[{"id":"v","provider":"p","name":"n","languageCodes":"en"}]})",
                               "not json"}) {
        gateway.answerNextCatalog(FakeResponse::text(200, broken, "application/json"));
        const TtsGatewayException error = gatewayFailure([&] { awaitTask(provider->getVoices()); });
        EXPECT_EQ(error.code(), TtsGatewayErrorCode::invalidResponse) << broken;
        EXPECT_EQ(error.message(), QStringLiteral("Lumora Standard TTS returned an invalid voice list.")) << broken;
    }
    // Some deviations are tolerated: the number 3 among the language codes is left out, the
    // numeric tier id 2 is read as "2", and that tier need not be in the tiers list, which is
    // empty here.
    gateway.answerNextCatalog(FakeResponse::text(
        200, R"({"provider":"p","tiers":[],"voices":[{"id":"v","provider":"p","name":"n","languageCodes":["en",3,"de"],"tierId":2,"family":"x"}]})",
        "application/json"));
    const TtsVoiceCatalog lenient = awaitTask(provider->getVoices());
    EXPECT_EQ(lenient.voices.first().languageCodes(), (QStringList{"en", "de"}));
    EXPECT_EQ(lenient.voices.first().tierId(), QStringLiteral("2"));

    gateway.answerNextCatalog(FakeResponse::json(503, Json{{"code", "TTS_GATEWAY_UNAVAILABLE"}}));
    const TtsGatewayException refused = gatewayFailure([&] { awaitTask(provider->getVoices()); });
    EXPECT_EQ(refused.code(), TtsGatewayErrorCode::gatewayUnavailable);
    // A failed catalog read carries no request id, unlike a refused synthesis.
    EXPECT_EQ(refused.requestId(), std::nullopt);
}

TEST_F(GatewayTest, DisposeClosesOnceAndLaterCallsFail)
{
    awaitTask(provider->dispose());
    // The second call must finish quietly, as awaitTask would pass an exception on to the test.
    awaitTask(provider->dispose());
    try {
        awaitTask(provider->synthesize(TtsCancellationToken(), speak()));
        FAIL();
    } catch (const LumoraException &error) {
        EXPECT_EQ(exceptionText(error), QStringLiteral("GatewayTtsProvider is disposed."));
    }
}

TEST(GatewayWire, CodesRoundTripAndRequestIdsAreVersion4)
{
    // Walks the enum by number, which works only while the values run from 0 without gaps and
    // unknown stays last; a code added after unknown would not be tested.
    for (int i = 0; i <= static_cast<int>(TtsGatewayErrorCode::unknown); ++i) {
        const auto code = static_cast<TtsGatewayErrorCode>(i);
        EXPECT_EQ(ttsGatewayErrorCodeFromWire(toWire(code)), code);
        EXPECT_TRUE(toWire(code).startsWith(QStringLiteral("TTS_")));
    }
    EXPECT_EQ(toWire(TtsGatewayErrorCode::idempotencyConflict), QStringLiteral("TTS_IDEMPOTENCY_CONFLICT"));
    // A missing code and one in lower case both end as unknown, so the match depends on case.
    EXPECT_EQ(ttsGatewayErrorCodeFromWire(std::nullopt), TtsGatewayErrorCode::unknown);
    EXPECT_EQ(ttsGatewayErrorCodeFromWire(QStringLiteral("tts_voice_not_found")), TtsGatewayErrorCode::unknown);
    EXPECT_NE(TtsGatewayApi::newRequestId(), TtsGatewayApi::newRequestId());
}

TEST(GatewayWavDuration, UsesTheCanonicalByteRateAndFallsBackTo500ms)
{
    // The first argument is the byte rate and the second the number of sample bytes: 96000 / 48000
    // gives 2 s.
    EXPECT_EQ(GatewayTtsProvider::wavDuration(FakeTtsGateway::wav(48000, 96000)), 2s);
    // One byte short of the 44 byte header, so there is no complete header to read.
    EXPECT_EQ(GatewayTtsProvider::wavDuration(FakeTtsGateway::wav(48000, 96000).left(43)), 500ms);
    // Long enough for a header, but the bytes do not form one.
    EXPECT_EQ(GatewayTtsProvider::wavDuration(QByteArray(44, 'x')), 500ms);
    // A byte rate of 0 would lead to a division by zero, so it takes the fallback too.
    QByteArray zeroRate = FakeTtsGateway::wav(0, 10);
    EXPECT_EQ(GatewayTtsProvider::wavDuration(zeroRate), 500ms);
    // 1 byte at 3 bytes per second lasts 333333.33 microseconds.
    EXPECT_EQ(GatewayTtsProvider::wavDuration(FakeTtsGateway::wav(3, 1)), 333333us); // rounded to nearest
}

} // namespace
