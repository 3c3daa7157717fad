/*
 * Checks the chat behaviour settings first as a value and then as a file. The value tests cover
 * reading JSON field by field, the exact text written, copying with changes, and equality with
 * hashing. The file tests run the store in a nested folder below a temporary one, and cover
 * missing and damaged files, overlapping writes and a write that fails. Expected values are mostly
 * built by applying a few changes to the defaults, so copyWith() supports the other tests as well.
 */
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/settings/domain/chat_behavior_settings.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/test_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Panel = StreamWorkspacePanel;

struct ChatBehaviorReadCase {
    const char *name;
    const char *json;
    ChatBehaviorSettings::Changes expected; // applied to the defaults
};

// GoogleTest prints the parameter of a failing case through this, so the row's name appears
// instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const ChatBehaviorReadCase &c) { return out << c.name; }

class ChatBehaviorSettingsRead : public ::testing::TestWithParam<ChatBehaviorReadCase> {};

// Each row lists only the fields that should differ from the defaults, so an unexpected change in
// another field fails too. Comparing the JSON first shows which field is off, while the second
// check exercises operator== itself.
TEST_P(ChatBehaviorSettingsRead, FallsBackFieldByField)
{
    const ChatBehaviorReadCase &c = GetParam();
    const ChatBehaviorSettings read = ChatBehaviorSettings::fromJson(parseJson(std::string_view(c.json)));
    const ChatBehaviorSettings expected = ChatBehaviorSettings().copyWith(c.expected);
    EXPECT_EQ(read.toJson(), expected.toJson());
    EXPECT_TRUE(read == expected);
}

// A value of the wrong type costs only its own field: the text "false" leaves showEventsPanel at
// its default of true. Widths are taken as they come, so 5000 and 12 both survive. In a panel
// order, repeats and unknown entries are dropped first: events, topLikers, events, liveViewers,
// topDonators becomes four distinct panels and is kept. If a panel is still missing after that,
// the whole default order is used. The row names become test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatBehaviorSettingsRead,
    ::testing::Values(
        ChatBehaviorReadCase{"empty_object", "{}", {}},
        ChatBehaviorReadCase{"text_false_keeps_events_shown", R"({"showEventsPanel":"false"})", {}},
        ChatBehaviorReadCase{"number_keeps_notes_hidden", R"({"showNotesPanel":1})", {}},
        ChatBehaviorReadCase{"only_json_true_turns_on",
                             R"({"showModerationEventsInChat":true,"speakModerationEvents":"true",
                                 "showTopLikersPanel":null,"tiktokPanelVisibilityConfigured":true})",
                             {.showModerationEventsInChat = true, .tiktokPanelVisibilityConfigured = true}},
        ChatBehaviorReadCase{"stored_false_hides_default_on_options",
                             R"({"showEventsPanel":false,"showTwitchSharedChatMessages":false,
                                 "showPlatformBadgesInChat":null})",
                             {.showEventsPanel = false, .showTwitchSharedChatMessages = false}},
        ChatBehaviorReadCase{"width_read_without_clamp", R"({"streamNotesWidth":5000,"streamMusicWidth":12})",
                             {.streamMusicWidth = 12.0, .streamNotesWidth = 5000.0}},
        ChatBehaviorReadCase{"width_of_wrong_type_uses_its_own_default",
                             R"({"streamNotesWidth":"wide","streamRankingsWidth":null,"streamImportantWidth":300.5})",
                             {.streamImportantWidth = 300.5}},
        ChatBehaviorReadCase{"heights_null_missing_text_or_number",
                             R"({"streamTopLikersHeight":null,"streamLiveViewersHeight":"150"})", {}},
        ChatBehaviorReadCase{"height_as_number", R"({"streamTopLikersHeight":150})",
                             {.streamTopLikersHeight = 150.0}},
        ChatBehaviorReadCase{
            "panel_order_first_occurrence_wins",
            R"({"streamWorkspacePanelOrder":["events","topLikers","events","liveViewers","topDonators"]})",
            {.streamWorkspacePanelOrder =
                 StreamPanelOrder{Panel::events, Panel::topLikers, Panel::liveViewers, Panel::topDonators}}},
        ChatBehaviorReadCase{
            "panel_order_skips_unknown_elements",
            R"({"streamWorkspacePanelOrder":["liveViewers","chat",3,null,"events","topDonators","topLikers"]})",
            {.streamWorkspacePanelOrder =
                 StreamPanelOrder{Panel::liveViewers, Panel::events, Panel::topDonators, Panel::topLikers}}},
        ChatBehaviorReadCase{"panel_order_missing_a_panel_is_the_default",
                             R"({"streamWorkspacePanelOrder":["events","topLikers","liveViewers"]})", {}},
        ChatBehaviorReadCase{"panel_order_not_an_array", R"({"streamWorkspacePanelOrder":"events"})", {}},
        ChatBehaviorReadCase{"one_bad_field_leaves_the_others",
                             R"({"streamMusicWidth":"x","showNotesPanel":true,"streamLiveColumnWidth":400})",
                             {.showNotesPanel = true, .streamLiveColumnWidth = 400.0}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ChatBehaviorSettingsValue, WritesTheEighteenKeysInFieldOrder)
{
    // Setting just one of the two heights shows both written forms: null for the unset one and
    // 200.0 for the other. The comparison is on text, so key order and the ".0" of whole numbers
    // count as well.
    const auto settings = ChatBehaviorSettings().copyWith({.streamLiveViewersHeight = 200.0});
    EXPECT_EQ(dumpJson(settings.toJson()),
              R"({"showModerationEventsInChat":false,"speakModerationEvents":false,"showEventsPanel":true,)"
              R"("showNotesPanel":false,"showTwitchSharedChatMessages":true,"showPlatformBadgesInChat":true,)"
              R"("showTopLikersPanel":false,"showTopDonatorsPanel":false,"showLiveViewersPanel":false,)"
              R"("tiktokPanelVisibilityConfigured":false,"streamRankingsWidth":248.0,"streamLiveColumnWidth":248.0,)"
              R"("streamMusicWidth":248.0,"streamNotesWidth":320.0,"streamImportantWidth":248.0,)"
              R"("streamTopLikersHeight":null,"streamLiveViewersHeight":200.0,)"
              R"("streamWorkspacePanelOrder":["topLikers","topDonators","liveViewers","events"]})");
}

TEST(ChatBehaviorSettingsValue, CopyWithChangesOnlyWhatItIsGiven)
{
    const ChatBehaviorSettings defaults;
    const auto wider = defaults.copyWith({.streamMusicWidth = 400.0});
    EXPECT_DOUBLE_EQ(wider.streamMusicWidth(), 400.0);
    // Going from 248 to 400 and back must equal the defaults, which shows that no other field
    // moved on the way.
    EXPECT_TRUE(wider.copyWith({.streamMusicWidth = 248.0}) == defaults);

    // A set height cannot be cleared back to none through copyWith.
    const auto tall = defaults.copyWith({.streamTopLikersHeight = 150.0});
    EXPECT_EQ(tall.copyWith({.showNotesPanel = true}).streamTopLikersHeight(), 150.0);
    // An empty optional in the changes means "not given", the same as leaving the field out, so
    // 150 stays.
    EXPECT_EQ(tall.copyWith({.streamTopLikersHeight = std::nullopt}).streamTopLikersHeight(), 150.0);
}

// Reading JSON quietly falls back to the default order, but copyWith() throws, so a caller in code
// learns of the mistake. The first list has the right length of four but repeats events and lacks
// topDonators; the second is simply too short.
TEST(ChatBehaviorSettingsValue, RefusesAPanelOrderThatIsNotEachPanelOnce)
{
    const ChatBehaviorSettings defaults;
    const StreamPanelOrder repeated{Panel::events, Panel::events, Panel::topLikers, Panel::liveViewers};
    EXPECT_THROW(defaults.copyWith({.streamWorkspacePanelOrder = repeated}), ArgumentError);
    EXPECT_THROW(defaults.copyWith({.streamWorkspacePanelOrder = StreamPanelOrder{Panel::events}}), ArgumentError);
}

TEST(ChatBehaviorSettingsValue, EqualityAndHashFollowEveryField)
{
    const ChatBehaviorSettings defaults;
    // The same four panels in another sequence, so equality and hash must depend on position and
    // not just on which panels are present.
    const auto reordered = defaults.copyWith(
        {.streamWorkspacePanelOrder = StreamPanelOrder{Panel::topDonators, Panel::topLikers, Panel::liveViewers,
                                                       Panel::events}});
    EXPECT_FALSE(reordered == defaults);
    EXPECT_NE(qHash(reordered), qHash(defaults));
    EXPECT_FALSE(defaults.copyWith({.streamTopLikersHeight = 80.0}) == defaults);

    // A trip through JSON must give back an equal value, and equal values must hash alike.
    const auto same = ChatBehaviorSettings::fromJson(reordered.toJson());
    EXPECT_TRUE(same == reordered);
    EXPECT_EQ(qHash(same), qHash(reordered));
    EXPECT_TRUE(ChatBehaviorSettings::fromJson(Json::object()) == defaults);
}

// The nested folder does not exist when a test starts, so the store has to cope with that itself.
class ChatBehaviorSettingsFile : public ::testing::Test {
protected:
    QString dir() const { return _dir.path() + QStringLiteral("/support/nested"); }
    JsonPreferenceFile::DirectoryProvider provider() const
    {
        // Captures the path by value, so the provider does not depend on the fixture object after
        // it is made.
        return [path = dir()] { return path; };
    }
    QString path() const { return QDir(dir()).filePath(ChatBehaviorSettingsStore::fileName()); }
    void put(const QByteArray &bytes) const { writeTestFile(path(), bytes); }
    QByteArray contents() const { return readTestFile(path()); }

    // Must stay above the store, whose initializer already asks for this folder's path.
    QTemporaryDir _dir;
    ChatBehaviorSettingsStore _store{provider()};
};

TEST_F(ChatBehaviorSettingsFile, AMissingFileGivesTheDefaults)
{
    EXPECT_TRUE(awaitTask(_store.read()) == ChatBehaviorSettings());
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(path()));
}

// Every damaged version is kept whole under a name of its own, so a second
// damage never costs the first.
TEST_F(ChatBehaviorSettingsFile, ABadFileGivesTheDefaultsAndIsKeptWholeUnderItsOwnName)
{
    QList<QByteArray> damaged;
    // Covers text cut off midway, valid JSON that is not an object (an array and null), and bytes
    // that are not JSON at all.
    for (const QByteArray &bytes : {QByteArray(R"({"showNotesPanel": tru)"), QByteArray("[true]"), QByteArray("null"),
                                   QByteArray("\xff\xfe{")}) {
        put(bytes);
        damaged.append(bytes);
        EXPECT_TRUE(awaitTask(_store.read()) == ChatBehaviorSettings()) << bytes.constData();
        // The list of kept copies grows by one each round and must match in content and order.
        // After the third round it holds three entries, so a copy that overwrote an earlier one
        // would show up here.
        EXPECT_EQ(setAsideTestFiles(path()), damaged);
    }
}

TEST_F(ChatBehaviorSettingsFile, WrittenSettingsReadBackEqual)
{
    // The fractional width 301.25 has an exact binary form, so comparing for equality after the
    // round trip is sound.
    const auto settings = ChatBehaviorSettings().copyWith(
        {.speakModerationEvents = true,
         .showEventsPanel = false,
         .showTopDonatorsPanel = true,
         .tiktokPanelVisibilityConfigured = true,
         .streamRankingsWidth = 301.25,
         .streamNotesWidth = 640.0,
         .streamTopLikersHeight = 150.0,
         .streamWorkspacePanelOrder =
             StreamPanelOrder{Panel::events, Panel::liveViewers, Panel::topLikers, Panel::topDonators}});
    awaitTask(_store.write(settings)); // also creates the missing folders
    EXPECT_TRUE(awaitTask(_store.read()) == settings);
    // The file holds exactly the serialized settings, with nothing added around them.
    EXPECT_EQ(contents(), dumpJsonBytes(settings.toJson()));
}

TEST_F(ChatBehaviorSettingsFile, EachWriteReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    // The two values change different fields, so a mixture of both writes would equal neither.
    const auto first = ChatBehaviorSettings().copyWith({.showNotesPanel = true});
    const auto second = ChatBehaviorSettings().copyWith({.streamMusicWidth = 500.0});
    // Started back to back: the later one must be what stays.
    QCoro::Task<void> writingFirst = _store.write(first);
    // A QCoro task starts running when it is called, so this write begins before the first has
    // been awaited.
    QCoro::Task<void> writingSecond = _store.write(second);
    awaitTask(std::move(writingFirst));
    awaitTask(std::move(writingSecond));
    EXPECT_TRUE(awaitTask(_store.read()) == second);
    // Hidden and system files are listed too, so a leftover temporary file with a leading dot
    // would also be caught.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({ChatBehaviorSettingsStore::fileName()}));
}

TEST_F(ChatBehaviorSettingsFile, AFailedWriteReachesTheCaller)
{
    // A folder where the file belongs makes the replacement fail.
    QDir().mkpath(path());
    // The exception is stored in the task and rethrown when it is awaited, which is how the
    // failure gets to the caller.
    EXPECT_THROW(awaitTask(_store.write(ChatBehaviorSettings())), StateError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    // The filter leaves folders out, so the one standing in the file's place is not listed. An
    // empty result means the failed write left no temporary file behind.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

} // namespace
