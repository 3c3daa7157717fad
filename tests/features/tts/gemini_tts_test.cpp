/*
 * Tests the Gemini speech provider against a fake HTTP API on a virtual clock, then its host rule,
 * its audio helpers and voice table, and finally the store for its settings and key. The provider
 * fetches key, model and style through callbacks, so a test changes a fixture member and the next
 * call sees it. Answers are queued on the fake before the call that should receive them, and
 * requests are read back from it afterwards. The settings tests work on a real file in a temporary
 * directory with a fake credential store.
 */
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/gemini_tts_settings_store.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_gemini_api.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"
#include "support/failure_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class GeminiProviderTest : public ::testing::Test {
protected:
    std::unique_ptr<GeminiTtsProvider> make()
    {
        // The callbacks read the members at the time of use, so changing key or style needs no new
        // provider. The relaxed host check is there because the constructor otherwise insists on
        // https.
        return std::make_unique<GeminiTtsProvider>([this] { return key; }, [this] { return model; },
                                                   [this] { return style; }, clock, api.host(),
                                                   GeminiTtsProvider::HostCheck::allowInsecureForTests);
    }
    TtsAudio speak(const QString &voice = QStringLiteral("gemini:Kore"), const QString &text = QStringLiteral(" Hi chat "))
    {
        return awaitTask(provider->synthesize(TtsCancellationToken(), TtsSynthesisRequest{text, voice}));
    }
    // Returns the text of the exception. The voice is optional because a request without one is
    // itself a case to test.
    QString speechFailure(std::optional<QString> voice = QStringLiteral("gemini:Kore"),
                          const QString &text = QStringLiteral("Hi"))
    {
        return failureTextOf([&] { awaitTask(provider->synthesize(TtsCancellationToken(), TtsSynthesisRequest{text, voice})); });
    }

    VirtualClock clock;
    FakeGeminiApi api{&clock};
    // The blanks are deliberate: the request must carry the key trimmed.
    std::optional<QString> key = QStringLiteral("  secret-key ");
    QString model = QStringLiteral("gemini-3.8-flash-tts");
    QString style;
    // Must stay the last member: make() runs during construction and uses the clock and the API's
    // host declared above.
    std::unique_ptr<GeminiTtsProvider> provider = make();
};

TEST_F(GeminiProviderTest, SpeechPostsTheInteractionAndWrapsRawPcm)
{
    style = QStringLiteral("  cheerful ");
    const TtsAudio audio = speak();
    ASSERT_EQ(api.speechRequests().size(), 1);
    const RecordedRequest sent = api.speechRequests().first();
    EXPECT_EQ(sent.header("x-goog-api-key"), "secret-key");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_FALSE(sent.target.contains("secret")); // the key never goes into the address
    // Comparing the raw text pins the order of the keys as well as the values. Style and text
    // arrive trimmed, and the voice has lost its "gemini:" prefix.
    EXPECT_EQ(QString::fromUtf8(sent.body),
              QStringLiteral(R"({"model":"gemini-3.8-flash-tts","input":[{"type":"user_input","content":[{"type":"text",)"
                             R"("text":"Hi chat","annotations":[{"type":"speech_metadata","style":"cheerful"}]}]}],)"
                             R"("response_format":{"type":"audio","mime_type":"audio/wav"},)"
                             R"("generation_config":{"speech_config":[{"voice":"Kore"}]}})"));
    EXPECT_EQ(audio.id(), QStringLiteral("gemini-1"));
    // 44 bytes of WAV header plus 24000 bytes of samples. At 48000 bytes per second, the rate the
    // audio helper test below uses, that is the half second expected as duration.
    EXPECT_EQ(audio.bytes().size(), 24044);
    EXPECT_TRUE(audio.bytes().startsWith("RIFF"));
    EXPECT_EQ(audio.duration(), 500ms);
    // Ids are numbered per provider, so a second answer gets the next number.
    EXPECT_EQ(speak().id(), QStringLiteral("gemini-2"));
}

TEST_F(GeminiProviderTest, StylesAreCutAt400AndBlankStylesSendNoAnnotations)
{
    // An overlong style is shortened to 400 characters and still sent, not refused.
    style = QString(500, QLatin1Char('s'));
    speak();
    EXPECT_EQ(api.speechRequests().last().json()["input"][0]["content"][0]["annotations"][0]["style"].get<std::string>().size(),
              400u);
    // Once trimmed the style is empty, and then the annotations field is left out rather than sent
    // with an empty style.
    style = QStringLiteral("   ");
    speak();
    EXPECT_FALSE(api.speechRequests().last().json()["input"][0]["content"][0].contains("annotations"));
}

TEST_F(GeminiProviderTest, ArgumentsKeyAndClosedStateFailBeforeAnyRequest)
{
    // Each of these calls breaks one rule: no voice, a voice of another provider, a blank inside
    // the name, and a text that is empty once trimmed. The key is valid at this point, so the
    // argument checks alone are at work.
    EXPECT_EQ(speechFailure(std::nullopt), QStringLiteral("Invalid argument(s): Invalid Gemini voice selection."));
    EXPECT_EQ(speechFailure(QStringLiteral("windows:David")), QStringLiteral("Invalid argument(s): Invalid Gemini voice selection."));
    EXPECT_EQ(speechFailure(QStringLiteral("gemini:bad name")), QStringLiteral("Invalid argument(s): Unsupported Gemini voice ID."));
    EXPECT_EQ(speechFailure(QStringLiteral("gemini:Kore"), QStringLiteral("   ")),
              QStringLiteral("Invalid argument(s): Speech text must not be empty."));
    // A key of blanks counts as not set, for speech as well as for the voice list.
    key = QStringLiteral("   ");
    EXPECT_EQ(speechFailure(), QStringLiteral("Set a Gemini API key in TTS settings."));
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider->listVoices()); }), QStringLiteral("Set a Gemini API key in TTS settings."));
    EXPECT_TRUE(api.speechRequests().isEmpty());
    // A usable key is put back so that the failure after dispose() can come from nothing but the
    // closed state.
    key = QStringLiteral("k");
    awaitTask(provider->dispose());
    EXPECT_EQ(speechFailure(), QStringLiteral("Gemini TTS is closed."));
}

struct StatusCase {
    int status;
    const char *message;
};

// WithParamInterface adds the table parameter to the existing fixture, so the provider and the
// fake API are set up as in the other tests.
class GeminiHttpError : public GeminiProviderTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(GeminiHttpError, GivesTheTextOfTheStatus)
{
    api.enqueueSpeech(FakeResponse::json(GetParam().status, Json{{"error", "x"}}));
    EXPECT_EQ(speechFailure(), QString::fromLatin1(GetParam().message));
}

// 200 alone is a success: 201 fails although it is a 2xx status. 401 and 403 share one text, and a
// status without a text of its own, such as 418, is named by its number.
INSTANTIATE_TEST_SUITE_P(
    Statuses, GeminiHttpError,
    ::testing::Values(StatusCase{400, "Gemini rejected the voice, model or text settings."},
                      StatusCase{401, "Gemini API key is invalid or lacks TTS access."},
                      StatusCase{403, "Gemini API key is invalid or lacks TTS access."},
                      StatusCase{404, "The selected Gemini TTS model or voice is unavailable."},
                      StatusCase{429, "Gemini TTS rate limit exceeded. Please try again later."},
                      StatusCase{418, "Gemini TTS request failed (HTTP 418)."},
                      StatusCase{201, "Gemini TTS request failed (HTTP 201)."},
                      StatusCase{503, "Gemini TTS is temporarily unavailable."}));

TEST_F(GeminiProviderTest, UnusableAnswersFailWithTheirTexts)
{
    // The answers get one step closer to usable each time: not an object, an object without audio,
    // and audio whose data is empty. Each has its own text, so a user's report tells them apart.
    api.enqueueSpeech(FakeResponse::json(200, Json::array()));
    EXPECT_EQ(speechFailure(), QStringLiteral("Gemini returned an invalid audio response."));
    api.enqueueSpeech(FakeResponse::json(200, Json{{"steps", Json::array()}}));
    EXPECT_EQ(speechFailure(), QStringLiteral("Gemini returned no audio."));
    api.enqueueSpeech(FakeResponse::json(200, Json{{"output_audio", Json{{"data", ""}}}}));
    EXPECT_EQ(speechFailure(), QStringLiteral("Gemini returned empty audio."));
    // A body that is not JSON surfaces as a FormatException, so the type is checked here instead
    // of a text.
    api.enqueueSpeech(FakeResponse::text(200, "not json", "application/json"));
    EXPECT_THROW(speak(), FormatException);
}

TEST_F(GeminiProviderTest, ASlowAnswerTimesOutAt45SecondsAndCancellationEndsAtOnce)
{
    // heldBack() keeps the answer at the fake until releaseHeld(), which leaves the request open
    // while the clock is moved.
    api.enqueueSpeech(FakeResponse::json(200, FakeGeminiApi::audioAnswer("x")).heldBack());
    std::optional<QString> failure;
    // The task and the result pointer are passed as parameters because a coroutine keeps its
    // parameters in its own frame. Captures would live in the temporary lambda, which is gone
    // after this statement while the coroutine is still suspended.
    auto running = [](QCoro::Task<TtsAudio> task, std::optional<QString> *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            *into = exceptionText(error);
        }
    }(provider->synthesize(TtsCancellationToken(), {QStringLiteral("Hi"), QStringLiteral("gemini:Kore")}), &failure);
    // The request must have reached the fake before time moves. 44 seconds then leave exactly one
    // to the time-out at 45.
    ASSERT_TRUE(waitUntil([&] { return api.server().heldCount() == 1; }));
    clock.advance(44s);
    EXPECT_EQ(clock.nextDueIn(), 1s) << "the time-out is the next thing due";
    EXPECT_FALSE(failure);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("Gemini TTS request timed out."));
    // Lets go of the first answer, so that the wait for a held count of 1 further down refers to
    // the second request.
    api.server().releaseHeld();

    api.enqueueSpeech(FakeResponse::json(200, FakeGeminiApi::audioAnswer("x")).heldBack());
    TtsCancellationToken token;
    bool cancelled = false;
    auto cancelledRun = [](QCoro::Task<TtsAudio> task, bool *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const TtsCancelledException &) {
            *into = true;
        }
    }(provider->synthesize(token, {QStringLiteral("Hi"), QStringLiteral("gemini:Kore")}), &cancelled);
    ASSERT_TRUE(waitUntil([&] { return api.server().heldCount() == 1; }));
    // The clock is not advanced in this half, so the end comes from the token and not from the
    // time-out. It arrives as its own exception type, which lets callers treat it differently from
    // a failure.
    token.cancel();
    EXPECT_TRUE(waitUntil([&] { return cancelled; }));
    api.server().releaseHeld();
}

TEST_F(GeminiProviderTest, TheVoiceListMergesPagesAfterTheBuiltInVoices)
{
    // Of these six entries two are used. "Kore" renames the built-in voice in its place, and
    // "Nova.2" is added from the alternative field names. Skipped are the id that is a number,
    // even though a name is present, the name with a blank, the display name that is a number, and
    // the entry that is no object.
    api.enqueueVoicePage(FakeResponse::json(
        200, Json{{"voices", Json::array({Json{{"id", "Kore"}, {"displayName", "Kore (new)"}},
                                          Json{{"id", 42}, {"name", "Skipped"}},
                                          Json{{"name", "Nova.2"}, {"display_name", "Nova"}},
                                          Json{{"id", "bad name"}}, Json{{"id", "Quiet"}, {"displayName", 5}}, "x"})},
                  {"nextPageToken", "p2"}}));
    // The token for the next page is accepted in both spellings. "Zed" has no display name and is
    // therefore shown under its id.
    api.enqueueVoicePage(FakeResponse::json(200, Json{{"voices", Json::array({Json{{"id", "Zed"}}})}, {"next_page_token", "p3"}}));
    // This page still names a successor, p4, yet no further request follows: the listing stops
    // after three pages. An empty page by itself does not end it.
    api.enqueueVoicePage(FakeResponse::json(200, Json{{"voices", Json::array()}, {"nextPageToken", "p4"}}));
    const QList<GeminiVoice> voices = awaitTask(provider->listVoices());
    // 30 built-in voices plus Nova.2 and Zed. New ones are appended in the order found, at
    // positions 30 and 31.
    ASSERT_EQ(voices.size(), 32);
    EXPECT_EQ(voices.at(3), (GeminiVoice{QStringLiteral("gemini:Kore"), QStringLiteral("Kore (new)")}));
    EXPECT_EQ(voices.at(30), (GeminiVoice{QStringLiteral("gemini:Nova.2"), QStringLiteral("Nova")}));
    EXPECT_EQ(voices.at(31), (GeminiVoice{QStringLiteral("gemini:Zed"), QStringLiteral("Zed")}));
    const QList<RecordedRequest> pages = api.voiceRequests();
    ASSERT_EQ(pages.size(), 3); // never a fourth page
    EXPECT_EQ(pages.at(0).query.queryItemValue(QStringLiteral("page_size")), QStringLiteral("1000"));
    EXPECT_FALSE(pages.at(0).query.hasQueryItem(QStringLiteral("page_token")));
    EXPECT_EQ(pages.at(2).query.queryItemValue(QStringLiteral("page_token")), QStringLiteral("p3"));
    EXPECT_EQ(pages.at(1).header("x-goog-api-key"), "secret-key");

    // An empty token means there is no further page. The result is back at 30 voices because each
    // listing starts from the built-in table and does not keep what an earlier one found.
    api.enqueueVoicePage(FakeResponse::json(200, Json{{"voices", Json::array()}, {"nextPageToken", ""}}));
    EXPECT_EQ(awaitTask(provider->listVoices()).size(), 30);
    EXPECT_EQ(api.voiceRequests().size(), 4);
    // A failing page fails the whole listing; the built-in voices are not returned in its place.
    api.enqueueVoicePage(FakeResponse::json(401, Json::object()));
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider->listVoices()); }),
              QStringLiteral("Gemini API key is invalid or lacks TTS access."));
    api.enqueueVoicePage(FakeResponse::json(200, Json::array()));
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider->listVoices()); }),
              QStringLiteral("Gemini voice catalog response is malformed."));
}

TEST(GeminiHost, MustBeHttpsUnlessATestAllowsItsLoopbackFake)
{
    VirtualClock clock;
    // The constructor accepts a missing key and empty settings, so what decides in this test is
    // the host alone.
    auto none = [] { return std::optional<QString>(); };
    auto empty = [] { return QString(); };
    EXPECT_NO_THROW(GeminiTtsProvider(none, empty, empty, clock));
    EXPECT_THROW(GeminiTtsProvider(none, empty, empty, clock, QUrl(QStringLiteral("http://example.com"))), ArgumentError);
    EXPECT_THROW(GeminiTtsProvider(none, empty, empty, clock, QUrl(QStringLiteral("ftp://example.com"))), ArgumentError);
    EXPECT_NO_THROW(GeminiTtsProvider(none, empty, empty, clock, QUrl(QStringLiteral("http://127.0.0.1:9")),
                                      GeminiTtsProvider::HostCheck::allowInsecureForTests));
}

TEST(GeminiAudio, ExtractsWrapsAndMeasures)
{
    // When an answer holds audio in both places, output_audio wins over the steps.
    const Json both = Json{{"output_audio", Json{{"data", "A"}}},
                           {"steps", Json::array({Json{{"type", "model_output"}, {"content", Json::array({Json{{"type", "audio"}, {"data", "S"}}})}}})}};
    EXPECT_EQ(GeminiTtsProvider::extractAudioData(both), QStringLiteral("A"));
    // Among the steps the last audio item of a model_output step wins: "late" replaces "first" and
    // "early". The text item after it and the audio of the user_input step do not count.
    const Json steps = Json{
        {"steps", Json::array({Json{{"type", "model_output"}, {"content", Json::array({Json{{"type", "audio"}, {"data", "first"}}})}},
                               Json{{"type", "model_output"},
                                    {"content", Json::array({Json{{"type", "audio"}, {"data", "early"}},
                                                             Json{{"type", "audio"}, {"data", "late"}},
                                                             Json{{"type", "text"}, {"data", "no"}}})}},
                               Json{{"type", "user_input"}, {"content", Json::array({Json{{"type", "audio"}, {"data", "u"}}})}}})}};
    EXPECT_EQ(GeminiTtsProvider::extractAudioData(steps), QStringLiteral("late"));
    // An output_audio that is no object gives no result instead of an exception.
    EXPECT_EQ(GeminiTtsProvider::extractAudioData(Json{{"output_audio", "x"}}), std::nullopt);

    // 48000 bytes of samples get a 44-byte header, with the data chunk's name at offset 36. They
    // last one second, which fixes the rate at 48000 bytes per second.
    const QByteArray wav = GeminiTtsProvider::wrapPcmAsWav(QByteArray(48000, '\x02'));
    EXPECT_EQ(wav.size(), 48044);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(GeminiTtsProvider::wavDuration(wav), 1s);
    // Renames the chunk at offset 36 so that the file has no data chunk. The duration then falls
    // back to 500 ms, as it does for input too short to be a WAV file, so playback always gets a
    // usable length.
    QByteArray noData = wav.left(36);
    noData.append(QByteArray(8, '\0'));
    noData.replace(36, 4, "LIST");
    EXPECT_EQ(GeminiTtsProvider::wavDuration(noData), 500ms);
    EXPECT_EQ(GeminiTtsProvider::wavDuration("RIFF"), 500ms);
}

TEST(GeminiVoices, BuiltInTableAndNameRule)
{
    const QList<GeminiVoice> &voices = builtInGeminiVoices();
    ASSERT_EQ(voices.size(), 30);
    EXPECT_EQ(voices.first(), (GeminiVoice{QStringLiteral("gemini:Zephyr"), QStringLiteral("Zephyr \u00B7 Bright")}));
    EXPECT_EQ(voices.at(3).id, QStringLiteral("gemini:Kore"));
    EXPECT_EQ(voices.last(), (GeminiVoice{QStringLiteral("gemini:Sulafat"), QStringLiteral("Sulafat \u00B7 Warm")}));
    // Slash, dot, underscore and hyphen are allowed beside letters and digits, and 160 characters
    // is the longest name accepted.
    EXPECT_TRUE(isValidGeminiVoiceName(QStringLiteral("a/b.c_d-1")));
    EXPECT_TRUE(isValidGeminiVoiceName(QString(160, QLatin1Char('a'))));
    EXPECT_FALSE(isValidGeminiVoiceName(QString(161, QLatin1Char('a'))));
    EXPECT_FALSE(isValidGeminiVoiceName(QString()));
    EXPECT_FALSE(isValidGeminiVoiceName(QStringLiteral("K\u00F6re")));
    // A trailing line break must be refused explicitly: in many pattern languages "$" also matches
    // just before one.
    EXPECT_FALSE(isValidGeminiVoiceName(QStringLiteral("Kore\n")));
}

class GeminiSettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCredentialStore credentials;
    // The callback holds its own copy of the path. The store is declared after the directory and
    // the credentials because it is built from both.
    GeminiTtsSettingsStore store{[path = dir.path()] { return path; }, credentials};
    void put(const QByteArray &bytes)
    {
        // Truncating matters because tests write several times and a shorter text would otherwise
        // keep the tail of the longer one. The file is closed on return, so the store then reads
        // the complete content.
        QFile file(dir.filePath(GeminiTtsSettingsStore::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(GeminiSettingsStoreTest, ReadsFieldByFieldAndWritesItsKeysInOrder)
{
    EXPECT_EQ(awaitTask(store.readSettings()), GeminiTtsSettings());
    // Fields are judged one by one. "yes" is no boolean and 5 is no text, so those two get their
    // defaults while the others are kept. The voice id is kept with its blanks, not trimmed.
    put(R"({"providerAdded":"yes","providerExpanded":false,"model":"gemini-3.8-flash-tts","chatVoiceId":" gemini:Puck ","chatStyle":5})");
    GeminiTtsSettings read = awaitTask(store.readSettings());
    EXPECT_FALSE(read.providerAdded());
    EXPECT_FALSE(read.providerExpanded());
    EXPECT_EQ(read.model(), QStringLiteral("gemini-3.8-flash-tts"));
    EXPECT_EQ(read.chatVoiceId(), QStringLiteral(" gemini:Puck "));
    EXPECT_EQ(read.chatStyle(), QString());
    // An unknown model, a voice id of 181 characters and a style of 401 are replaced by their
    // defaults. Nothing is shortened here, unlike the provider, which cuts a long style when
    // sending.
    put(QByteArray(R"({"model":"gpt-4","chatVoiceId":")") + QByteArray(181, 'v') + R"(","summaryStyle":")"
        + QByteArray(401, 's') + R"("})");
    read = awaitTask(store.readSettings());
    EXPECT_EQ(read.model(), QStringLiteral("gemini-3.8-flash-lite-tts"));
    EXPECT_EQ(read.chatVoiceId(), QStringLiteral("gemini:Kore"));
    EXPECT_EQ(read.summaryStyle(), QString());
    // A damaged file reads like a missing one, as plain defaults and without an exception.
    put("{broken");
    EXPECT_EQ(awaitTask(store.readSettings()), GeminiTtsSettings());

    // Fields not named keep their values. Designated initializers must follow the declaration
    // order, so chatStyle has to come before providerAdded.
    const GeminiTtsSettings settings = GeminiTtsSettings().copyWith(
        {.chatStyle = QStringLiteral("calm"), .providerAdded = true});
    awaitTask(store.saveSettings(settings));
    EXPECT_EQ(awaitTask(store.readSettings()), settings);
    QFile file(dir.filePath(GeminiTtsSettingsStore::fileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the exact bytes, so a changed key order, an added field or different spacing fails
    // here.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"version":2,"providerAdded":true,"providerExpanded":true,)"
                                         R"("model":"gemini-3.8-flash-lite-tts","chatVoiceId":"gemini:Kore",)"
                                         R"("chatStyle":"calm","summaryStyle":""})"));
}

TEST_F(GeminiSettingsStoreTest, TheKeyLivesOnlyInTheCredentialStoreTrimmed)
{
    awaitTask(store.saveApiKey(QStringLiteral("  my-key ")));
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.gemini.tts.api_key")), QStringLiteral("my-key"));
    EXPECT_EQ(awaitTask(store.readApiKey()), QStringLiteral("my-key"));
    // Saving the settings after the key creates the file, so the check below looks at real
    // content.
    awaitTask(store.saveSettings(GeminiTtsSettings()));
    QFile file(dir.filePath(GeminiTtsSettingsStore::fileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("my-key"));

    // A stored value of blanks reads as no key, and saving blanks removes the entry instead of
    // storing an empty one.
    credentials.setValue(QStringLiteral("lumora.gemini.tts.api_key"), QStringLiteral("   "));
    EXPECT_EQ(awaitTask(store.readApiKey()), std::nullopt);
    awaitTask(store.saveApiKey(QStringLiteral("   ")));
    EXPECT_FALSE(credentials.contains(QStringLiteral("lumora.gemini.tts.api_key")));
    // A failing credential store must raise an exception and not look like a missing key, which
    // would wrongly ask the user to enter one.
    credentials.failNext(FakeCredentialStore::Operation::read);
    EXPECT_THROW(awaitTask(store.readApiKey()), CredentialStoreException);
}

} // namespace
