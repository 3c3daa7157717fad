/*
 * Checks the path from a chat message to the line that is spoken. Tables drive three steps:
 * cleaning message fragments into speech text, putting a text into the name and platform template,
 * and reading the settings that steer both from JSON. The rows of the first two tables build their
 * settings as changes to the defaults, so a row shows the options that matter to it, and a changed
 * default can alter many rows at once.
 */
#include "features/tts/domain/tts_text_processor.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

ChatFragmentPtr text(const QString &value) { return std::make_shared<ChatTextFragment>(value); }
ChatFragmentPtr link(const QString &value) { return std::make_shared<ChatLinkFragment>(value, value); }
ChatFragmentPtr emote(const QString &code)
{
    return std::make_shared<ChatEmoteFragment>(QStringLiteral("e1"), code, QStringLiteral("https://cdn/e.png"));
}
ChatFragmentPtr image(const QString &alt)
{
    return std::make_shared<ChatImageFragment>(QStringLiteral("i1"), alt, QStringLiteral("https://cdn/i.png"));
}

struct PipelineCase {
    const char *name;
    // Neighbouring text fragments are joined before links are searched: "go www" and ".example.com
    // now" hold one link between them. Emotes, images and link fragments are set off by blanks, so
    // ":party_parrot:", "and" and "[Kappa]" become "party parrot and Kappa".
    ChatFragmentList fragments;
    // Many rows turn removeSpecialCharacters off to make other steps visible: with it on,
    // "What?!?!" ends as "What", and the brackets around the link word disappear.
    TtsTextSettings settings;
    QString expected;
};

std::ostream &operator<<(std::ostream &out, const PipelineCase &c) { return out << c.name; }

class TextPipeline : public ::testing::TestWithParam<PipelineCase> {};

// With speakEmoji off, whole sequences must go. A keycap takes its base character along, while the
// plain 2 at the end of that row stays. Skin tones, flag pairs, tag characters and the variation
// selector after a heart leave nothing behind either.
TEST_P(TextPipeline, CleansTheMessage)
{
    const PipelineCase &c = GetParam();
    // The plain text is left empty, so the result can come from the fragments alone.
    const ChatMessagePayload payload(QString(), c.fragments);
    // Under the default settings the Arabic and Hebrew words of the mixed script row are dropped,
    // while Cyrillic, kana, Hangul, Greek and Han stay. Arabic-Indic and fullwidth digits are kept
    // too.
    EXPECT_EQ(TtsTextProcessor().processMessage(payload, c.settings), c.expected);
}

// A high surrogate without its partner is not valid UTF-16. Between "a" and "b" it becomes U+FFFD
// when special characters are kept, and a blank when they are removed, which gives "a b".
const QString lone = QString(QChar(0xD800));

// Starts from the defaults and applies the named changes, so S({}) is the default settings.
TtsTextSettings S(const TtsTextSettings::Changes &changes) { return TtsTextSettings().copyWith(changes); }

INSTANTIATE_TEST_SUITE_P(
    Table, TextPipeline,
    ::testing::Values(
        PipelineCase{"link_in_text_defaults", {text("Check https://example.com/a?b=1 now!!!")}, S({}), "Check ссылка now"},
        PipelineCase{"link_in_text_special_kept",
                     {text("Check https://example.com/a?b=1 now!!!")},
                     S({.removeSpecialCharacters = false}),
                     "Check [ссылка] now!"},
        PipelineCase{"link_split_over_fragments", {text("go www"), text(".example.com now")}, S({}), "go ссылка now"},
        PipelineCase{"link_fragment_special_kept", {link("https://x.y")}, S({.removeSpecialCharacters = false}), "[ссылка]"},
        PipelineCase{"link_fragment_defaults", {link("https://x.y")}, S({}), "ссылка"},
        PipelineCase{"link_marker_untouched_by_letters_and_marks",
                     {text("look https://a.b"), link("x")},
                     S({.maxRepeatedLetters = 1, .removeSpecialCharacters = false}),
                     "lok [ссылка] [ссылка]"},
        PipelineCase{"repeated_letters", {text("sooooo goooood")}, S({}), "sooo goood"},
        PipelineCase{"repeated_letters_limit_one", {text("heelloo")}, S({.maxRepeatedLetters = 1}), "helo"},
        PipelineCase{"repeated_letters_case_sensitive", {text("AAAAaaaa")}, S({}), "AAAaaa"},
        PipelineCase{"repeated_letters_off", {text("sooooo")}, S({.collapseRepeatedLetters = false}), "sooooo"},
        PipelineCase{"digits_never_shortened", {text("1111111")}, S({}), "1111111"},
        PipelineCase{"punctuation_run_two",
                     {text("What?!?!")},
                     S({.maxPunctuationRunLength = 2, .removeSpecialCharacters = false}),
                     "What?" "?!!"},
        PipelineCase{"punctuation_run_one", {text("?!?!!! ok")}, S({.removeSpecialCharacters = false}), "?! ok"},
        PipelineCase{"punctuation_defaults", {text("What?!?!")}, S({}), "What"},
        PipelineCase{"punctuation_off",
                     {text("no!!!")},
                     S({.normalizePunctuation = false, .removeSpecialCharacters = false}),
                     "no!!!"},
        PipelineCase{"at_sign", {text("Hi @streamer!!")}, S({}), "Hi streamer"},
        PipelineCase{"at_sign_special_kept", {text("Hi @streamer")}, S({.removeSpecialCharacters = false}), "Hi streamer"},
        PipelineCase{"emoji_removed",
                     {text(QStringLiteral(u"hi \U0001F600\U0001F44D\U0001F3FD there \u2764\uFE0F"))},
                     S({.removeSpecialCharacters = false, .speakEmoji = false}),
                     "hi there"},
        PipelineCase{"emoji_kept_when_spoken",
                     {text(QStringLiteral(u"hi \U0001F600"))},
                     S({.removeSpecialCharacters = false}),
                     QStringLiteral(u"hi \U0001F600")},
        PipelineCase{"keycap_removed_with_base",
                     {text(QStringLiteral(u"press 1\uFE0F\u20E3 or #\u20E3 now 2"))},
                     S({.removeSpecialCharacters = false, .speakEmoji = false}),
                     "press or now 2"},
        PipelineCase{"flags_and_tags_removed",
                     {text(QStringLiteral(u"go \U0001F1FA\U0001F1E6 \U0001F3F4\U000E0067\U000E0062\U000E007F team"))},
                     S({.removeSpecialCharacters = false, .speakEmoji = false}),
                     "go team"},
        PipelineCase{"mixed_scripts",
                     {text(QStringLiteral(u"Привет こんにちは مرحبا 안녕 Γειά 你好 שלום"))},
                     S({}),
                     QStringLiteral(u"Привет こんにちは 안녕 Γειά 你好")},
        PipelineCase{"combining_marks_kept",
                     {text(QStringLiteral(u"cafe\u0301 ok"))},
                     S({}),
                     QStringLiteral(u"cafe\u0301 ok")},
        PipelineCase{"other_digits_kept",
                     {text(QStringLiteral(u"\u0661\u0662 \uFF11\uFF12 ok"))},
                     S({}),
                     QStringLiteral(u"\u0661\u0662 \uFF11\uFF12 ok")},
        PipelineCase{"lone_surrogate_defaults", {text("a" + lone + "b")}, S({}), "a b"},
        PipelineCase{"lone_surrogate_special_kept",
                     {text("a" + lone + "b")},
                     S({.removeSpecialCharacters = false}),
                     QStringLiteral(u"a\uFFFDb")},
        PipelineCase{"lone_surrogate_in_emote", {emote(":ab" + lone + "c:")}, S({}), "ab c"},
        PipelineCase{"comma_after_blank", {text("a , b")}, S({}), "a, b"},
        PipelineCase{"stop_cluster", {text("a..,b")}, S({}), "a.b"},
        PipelineCase{"blanks_normalized", {text(QStringLiteral(u"  a \t\u3000 b  "))}, S({}), "a b"},
        PipelineCase{"emote_codes_spoken",
                     {emote(":party_parrot:"), text("and"), image("[Kappa]"), emote("::")},
                     S({}),
                     "party parrot and Kappa"},
        PipelineCase{"only_first_emote",
                     {emote(":wave:"), text("hi"), emote("[Kappa]")},
                     S({.speakOnlyFirstPlatformEmote = true}),
                     "wave hi"},
        PipelineCase{"empty_emote_counts_as_taken",
                     {emote("::"), emote("Kappa")},
                     S({.speakOnlyFirstPlatformEmote = true}),
                     ""},
        PipelineCase{"emotes_off", {emote("Kappa"), image("cat")}, S({.speakPlatformEmotes = false}), ""},
        PipelineCase{"special_characters_only", {text("#$%^&*")}, S({}), ""}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(TextPipeline, UsesThePlainTextWhenThereAreNoFragments)
{
    // A payload without fragments falls back to its plain text, which goes through the same
    // cleaning: six letters are cut to the limit of three.
    const ChatMessagePayload payload(QStringLiteral("sooooo"));
    EXPECT_EQ(TtsTextProcessor().processMessage(payload, TtsTextSettings()), "sooo");
}

struct UtteranceCase {
    const char *name;
    // When true and skipTemplateForConsecutiveUser is on, as by default, the message is spoken
    // without the template; with that setting off, the template is used all the same.
    bool followUp;
    // Cleaned before it enters the template: "Anna_Lee" is read as "Anna Lee" and
    // "x__Dark--Knight__x" as "x Dark Knight x". If too little is left, as with the single letter
    // "A" or two emoji, "user" takes its place.
    QString displayName;
    // A blank message gives an empty line, not "Anna: ", so the name is not spoken alone.
    QString message;
    // A blank template counts as the default one. Tokens match in any case, unknown ones such as
    // {x} stay as written, and a template that leaves nothing, such as "@@@", yields the bare
    // message.
    TtsTextSettings settings;
    QString expected;
};

std::ostream &operator<<(std::ostream &out, const UtteranceCase &c) { return out << c.name; }

class Utterance : public ::testing::TestWithParam<UtteranceCase> {};

TEST_P(Utterance, RendersTheSpokenLine)
{
    const UtteranceCase &c = GetParam();
    EXPECT_EQ(TtsTextProcessor().renderUtteranceForIdentity(c.followUp, c.displayName, QStringLiteral("Twitch"),
                                                            c.message, c.settings),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utterance,
    ::testing::Values(
        UtteranceCase{"default_template", false, "Anna_Lee", "hello", S({}), "Anna Lee: hello"},
        UtteranceCase{"tokens_in_any_case",
                      false,
                      "Anna_Lee",
                      "hello",
                      S({.templateText = QStringLiteral("{NAME} says {Message} on {platform}")}),
                      "Anna Lee says hello on Twitch"},
        UtteranceCase{"blank_template", false, "Anna_Lee", "hello", S({.templateText = QStringLiteral("   ")}),
                      "Anna Lee: hello"},
        UtteranceCase{"other_braces_stay",
                      false,
                      "Anna",
                      "hi",
                      S({.templateText = QStringLiteral("{name} {x}: {message}")}),
                      "Anna {x}: hi"},
        UtteranceCase{"emoji_name", false, QStringLiteral(u"\U0001F600\U0001F600"), "hello", S({}), "user: hello"},
        UtteranceCase{"one_letter_name", false, "A", "hello", S({}), "user: hello"},
        UtteranceCase{"name_with_symbols", false, "x__Dark--Knight__x", "hello", S({}), "x Dark Knight x: hello"},
        UtteranceCase{"follow_up_bare", true, "Anna", "hello", S({}), "hello"},
        UtteranceCase{"follow_up_with_template", true, "Anna", "hello", S({.skipTemplateForConsecutiveUser = false}),
                      "Anna: hello"},
        UtteranceCase{"at_signs_removed", false, "Anna", "hi @bob", S({}), "Anna: hi bob"},
        UtteranceCase{"empty_message", false, "Anna", "  ", S({}), ""},
        UtteranceCase{"template_without_message", false, "Anna", "hello",
                      S({.templateText = QStringLiteral("@@@")}), "hello"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Utterance, RenderUtteranceUsesTheResolvedNameAndPlatformLabel)
{
    // The user carries both "anna" and "Anna Custom", and the second must win. The label "YouTube"
    // is derived from the enum value, where the table above passes a ready string.
    const ResolvedPlatformUser user(StreamPlatform::youtube, QStringLiteral("u1"), QStringLiteral("anna"),
                                    QStringLiteral("Anna Custom"));
    const auto settings = TtsTextSettings().copyWith({.templateText = QStringLiteral("{name} on {platform}: {message}")});
    EXPECT_EQ(TtsTextProcessor().renderUtterance(false, StreamPlatform::youtube, QStringLiteral("hi"), settings, user),
              "Anna Custom on YouTube: hi");
}

struct SettingsReadCase {
    const char *name;
    const char *json;
    // A predicate instead of an expected value, because the rows look at fields of different
    // types. It returns a bare bool, so a failure tells the row's name and not the value that was
    // read.
    std::function<bool(const TtsTextSettings &)> check;
};

std::ostream &operator<<(std::ostream &out, const SettingsReadCase &c) { return out << c.name; }

class SettingsRead : public ::testing::TestWithParam<SettingsReadCase> {};

TEST_P(SettingsRead, ReadsFieldByField)
{
    EXPECT_TRUE(GetParam().check(TtsTextSettings::fromJson(parseJson(std::string_view(GetParam().json)))));
}

// Numbers are truncated and clamped: 2.9 letters give 2, 0 gives 1 and 25 gives 10, and a
// punctuation run of 7 gives 4. Values of the wrong type are not converted: the string "5" leaves
// the default 3, and "false" or 0 leaves a flag on. A blank template becomes the default, while "
// {message} " keeps its outer spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    ::testing::Values(
        SettingsReadCase{"letters_zero", R"({"maxRepeatedLetters":0})",
                         [](const auto &s) { return s.maxRepeatedLetters() == 1; }},
        SettingsReadCase{"letters_too_many", R"({"maxRepeatedLetters":25})",
                         [](const auto &s) { return s.maxRepeatedLetters() == 10; }},
        SettingsReadCase{"letters_truncated", R"({"maxRepeatedLetters":2.9})",
                         [](const auto &s) { return s.maxRepeatedLetters() == 2; }},
        SettingsReadCase{"letters_string", R"({"maxRepeatedLetters":"5"})",
                         [](const auto &s) { return s.maxRepeatedLetters() == 3; }},
        SettingsReadCase{"punctuation_clamped", R"({"maxPunctuationRunLength":7})",
                         [](const auto &s) { return s.maxPunctuationRunLength() == 4; }},
        SettingsReadCase{"blank_template", R"({"template":"   "})",
                         [](const auto &s) { return s.templateText() == TtsTextSettings::defaultTemplate(); }},
        SettingsReadCase{"template_kept_untrimmed", R"({"template":" {message} "})",
                         [](const auto &s) { return s.templateText() == " {message} "; }},
        SettingsReadCase{"flag_not_boolean", R"({"speakEmoji":"false","skipMusicCommands":0})",
                         [](const auto &s) { return s.speakEmoji() && s.skipMusicCommands(); }},
        SettingsReadCase{"flags_read", R"({"speakEmoji":false,"speakTwitchSharedChatMessages":false})",
                         [](const auto &s) { return !s.speakEmoji() && !s.speakTwitchSharedChatMessages(); }},
        SettingsReadCase{"not_an_object", R"([1,2])", [](const auto &s) { return s == TtsTextSettings(); }}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(TextSettings, WritesSchemaVersionThenTheTwelveFieldsInOrder)
{
    // The adjacent literals join into one text without breaks. Key order and the version number
    // are part of the comparison, so adding or moving a field has to be reflected here.
    EXPECT_EQ(dumpJson(TtsTextSettings().toJson()),
              R"({"schemaVersion":5,"template":"{name}: {message}","skipTemplateForConsecutiveUser":true,)"
              R"("collapseRepeatedLetters":true,"maxRepeatedLetters":3,"normalizePunctuation":true,)"
              R"("maxPunctuationRunLength":1,"removeSpecialCharacters":true,"speakEmoji":true,)"
              R"("speakPlatformEmotes":true,"speakOnlyFirstPlatformEmote":false,"skipMusicCommands":true,)"
              R"("speakTwitchSharedChatMessages":true})");
    const auto changed = S({.maxRepeatedLetters = 7, .speakEmoji = false});
    EXPECT_EQ(TtsTextSettings::fromJson(changed.toJson()), changed);
    EXPECT_NE(changed, TtsTextSettings());
    // Equal settings have to hash alike, or hashed Qt containers would miss them.
    EXPECT_EQ(qHash(changed), qHash(TtsTextSettings::fromJson(changed.toJson())));
}

} // namespace
