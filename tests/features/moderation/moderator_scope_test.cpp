/*
 * Checks which moderator scopes let which commands run, and how moderator records are read from
 * JSON. Most tests walk a table of rows and put each row through one call, so a new rule usually
 * means a new row. The command tests reuse one moderator whose scopes and active flag are
 * rewritten before each decision; the verdict depends on the age of the moderator list, the
 * moderator, the command and the state of what it acts on. The reader tests expect either a filled
 * record or a FormatException with an exact message.
 */
#include "features/moderation/domain/moderator_command_access.h"
#include "features/moderation/domain/moderator_device.h"
#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"

#include "core/common/lumora_exception.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using Scope = ModeratorScope;
using Type = ModerationRelayCommandType;

// Loops over the enum's own values, so a scope added later is tested for its round trip without a
// change here. The literal names below pin the spelling itself, which a round trip alone would not
// notice if it changed.
TEST(ModeratorScopeTest, WireNamesRoundTripAndNormalisationAddsViewMessagesOnlyForMessageScopes)
{
    for (const Scope scope : enumValues<Scope>())
        EXPECT_EQ(moderatorScopeFromWire(moderatorScopeWireName(scope)), scope) << toString(scope).toStdString();
    EXPECT_EQ(moderatorScopeWireName(Scope::hideRestoreMessages), u"hide_restore_messages");
    EXPECT_EQ(moderatorScopeWireName(Scope::manageUserVoice), u"manage_user_voice");
    // Wire names are matched with their case: this differs from a lower-case name in its capitals
    // alone and yields no scope.
    EXPECT_FALSE(moderatorScopeFromWire(QStringLiteral("View_Messages")));
    EXPECT_EQ(toString(Scope::skipTts), u"ModeratorScope.skipTts");

    // Each row gives a set and what normalising makes of it. markSpoilers alone gains
    // viewMessages; the TTS and pin scopes stay as they are; the empty set stays empty;
    // renameUsers given twice is kept once and the viewMessages already there is not added again.
    const struct {
        ModeratorScopeSet given;
        ModeratorScopeSet normalized;
    } rows[] = {
        {{Scope::markSpoilers}, {Scope::markSpoilers, Scope::viewMessages}},
        {{Scope::manageTts, Scope::skipTts, Scope::managePin}, {Scope::manageTts, Scope::skipTts, Scope::managePin}},
        {{}, {}},
        {{Scope::renameUsers, Scope::renameUsers, Scope::viewMessages}, {Scope::renameUsers, Scope::viewMessages}},
        {allModeratorScopes(), allModeratorScopes()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(normalizeModeratorScopes(row.given), row.normalized);

    // The fixed count makes a change in which scopes need messages show up here. viewMessages is
    // the scope the others lean on, so it does not count as needing itself.
    int messageScopes = 0;
    for (const Scope scope : enumValues<Scope>())
        messageScopes += moderatorScopeRequiresMessages(scope) ? 1 : 0;
    EXPECT_EQ(messageScopes, 6);
    EXPECT_FALSE(moderatorScopeRequiresMessages(Scope::viewMessages));
}

// Every command against every single scope, the empty set and full access:
// only the listed scope (with viewMessages where the command acts on a
// message or viewer) lets it run.
struct CommandScopeRow {
    Type type;
    Scope needs;
    // When true, viewMessages must be held besides the scope in needs; holding either one alone is
    // refused.
    bool needsMessages;
};

// Builds the expected verdict from the table and compares it with the real decision for a range of
// scope sets, then checks the three refusals that come before scopes matter: a disabled moderator,
// an unknown one and a stale list.
TEST(ModeratorCommandAccessTest, EachCommandRunsOnlyWithItsScopes)
{
    const CommandScopeRow rows[] = {
        {Type::hideMessage, Scope::hideRestoreMessages, true},
        {Type::restoreMessage, Scope::hideRestoreMessages, true},
        {Type::markSpoiler, Scope::markSpoilers, true},
        {Type::restoreSpoiler, Scope::markSpoilers, true},
        {Type::markImportant, Scope::manageImportant, true},
        {Type::removeImportant, Scope::manageImportant, true},
        {Type::setStreamerImportantMessagesVisible, Scope::manageImportant, false},
        {Type::addBlacklistWord, Scope::manageUserPolicies, false},
        {Type::updateBlacklistWord, Scope::manageUserPolicies, false},
        {Type::removeBlacklistWord, Scope::manageUserPolicies, false},
        {Type::skipTts, Scope::skipTts, false},
        {Type::clearTtsQueue, Scope::manageTts, false},
        {Type::setPin, Scope::managePin, false},
        {Type::clearPin, Scope::managePin, false},
        {Type::setUserTtsEnabled, Scope::manageTts, true},
        {Type::setUserWidgetMessagesEnabled, Scope::manageUserPolicies, true},
        {Type::setUserMusicRequestsEnabled, Scope::manageUserPolicies, true},
        {Type::setUserVoiceOverride, Scope::manageUserVoice, true},
        {Type::renameUser, Scope::renameUsers, true},
        {Type::createStreamMarker, Scope::viewMessages, false},
        {Type::updateStreamMarker, Scope::viewMessages, false},
        {Type::deleteStreamMarker, Scope::viewMessages, false},
    };
    // Stops the test when the table and the enum differ in length, so a new command cannot go by
    // without a row for it.
    ASSERT_EQ(std::size(rows), enumValues<Type>().size()) << "every command has a row";

    ModeratorUser moderator;
    moderator.id = QStringLiteral("m1");
    // Captures by reference: each call sees the scopes and the active flag as they were last set
    // in the loops below.
    const auto decide = [&](Type type) {
        return ModeratorCommandAccess::decide(ModeratorListAge::fresh, moderator, type);
    };
    for (const CommandScopeRow &row : rows) {
        const std::string name = toName(row.type).toStdString();
        // Starts with no scopes and with full access; the loop then adds one set for each single
        // scope, which shows that no other scope opens the command.
        QList<ModeratorScopeSet> sets{{}, allModeratorScopes()};
        for (const Scope scope : enumValues<Scope>())
            sets.append({scope});
        // Without this pair, a command that needs messages would be allowed for full access alone,
        // since no single scope satisfies it. For the marker commands it just names viewMessages
        // twice.
        sets.append({row.needs, Scope::viewMessages});
        for (const ModeratorScopeSet &set : sets) {
            moderator.scopes = set;
            moderator.active = true;
            // Works out the expected answer. For hideMessage, {hideRestoreMessages} has the scope
            // but lacks viewMessages, so it is refused; {hideRestoreMessages, viewMessages} is
            // allowed. For skipTts, {skipTts} is enough.
            const bool allowed = set.contains(row.needs) && (!row.needsMessages || set.contains(Scope::viewMessages));
            EXPECT_EQ(decide(row.type),
                      allowed ? ModeratorCommandVerdict::allowed : ModeratorCommandVerdict::notPermitted)
                << name << " with " << set.size() << " scopes";
        }
        // Full scopes here, so that the inactive flag is the one thing that can cause the refusal.
        moderator.scopes = allModeratorScopes();
        moderator.active = false;
        EXPECT_EQ(decide(row.type), ModeratorCommandVerdict::disabledModerator) << name;
        // Made active again, so that the stale list below is the sole reason to refuse a moderator
        // with full access.
        moderator.active = true;
        EXPECT_EQ(ModeratorCommandAccess::decide(ModeratorListAge::fresh, std::nullopt, row.type),
                  ModeratorCommandVerdict::unknownModerator)
            << name;
        EXPECT_EQ(ModeratorCommandAccess::decide(ModeratorListAge::stale, moderator, row.type),
                  ModeratorCommandVerdict::listStale)
            << name << ": full access is no pass on a stale list";
    }
}

// What a message or marker command needs on its subject as it is now. A
// disposition is left only with the right that made it; someone else's
// marker needs full access.
TEST(ModeratorCommandAccessTest, TheSubjectsStateAddsTheRightThatMadeIt)
{
    using Disposition = MessageModerationDisposition;
    // Each of these sets holds viewMessages, which the commands need in any case. The rows then
    // differ just in the right that the message's present state asks for.
    const ModeratorScopeSet spoilers{Scope::markSpoilers, Scope::viewMessages};
    const ModeratorScopeSet hides{Scope::hideRestoreMessages, Scope::viewMessages};
    const ModeratorScopeSet both{Scope::markSpoilers, Scope::hideRestoreMessages, Scope::viewMessages};
    const ModeratorScopeSet viewing{Scope::viewMessages};
    // Lacks one scope that has nothing to do with markers. It shows that acting on someone else's
    // marker takes the complete set, not merely many scopes.
    ModeratorScopeSet allButOne = allModeratorScopes();
    allButOne.removeOne(Scope::manageUserVoice);
    const struct {
        const char *name;
        Type type;
        // Message rows fill the first member, the disposition the message has now; marker rows
        // fill the second, true for the moderator's own marker. Creating a marker has no subject
        // yet, so both stay empty.
        ModeratorCommandSubject subject;
        ModeratorScopeSet scopes;
        bool allowed;
    } rows[] = {
        {"restoreSpoilerOnSpoiler", Type::restoreSpoiler, {Disposition::spoiler, {}}, spoilers, true},
        {"restoreSpoilerOnHidden", Type::restoreSpoiler, {Disposition::hidden, {}}, spoilers, false},
        {"restoreSpoilerOnHiddenMayAlsoRestoreHidden", Type::restoreSpoiler, {Disposition::hidden, {}}, both, true},
        {"restoreSpoilerOnVisible", Type::restoreSpoiler, {Disposition::visible, {}}, spoilers, true},
        {"markSpoilerOnVisible", Type::markSpoiler, {Disposition::visible, {}}, spoilers, true},
        {"markSpoilerOnHidden", Type::markSpoiler, {Disposition::hidden, {}}, spoilers, false},
        {"markSpoilerOnHiddenMayAlsoHide", Type::markSpoiler, {Disposition::hidden, {}}, both, true},
        {"hideOnVisible", Type::hideMessage, {Disposition::visible, {}}, hides, true},
        {"hideOnHidden", Type::hideMessage, {Disposition::hidden, {}}, hides, true},
        {"hideOnSpoiler", Type::hideMessage, {Disposition::spoiler, {}}, hides, false},
        {"hideOnSpoilerMayAlsoRestoreSpoilers", Type::hideMessage, {Disposition::spoiler, {}}, both, true},
        {"restoreOnHidden", Type::restoreMessage, {Disposition::hidden, {}}, hides, true},
        {"restoreOnSpoiler", Type::restoreMessage, {Disposition::spoiler, {}}, hides, false},
        {"restoreOnSpoilerWithBoth", Type::restoreMessage, {Disposition::spoiler, {}}, both, true},
        {"createMarkerViewing", Type::createStreamMarker, {}, viewing, true},
        {"deleteOwnMarkerViewing", Type::deleteStreamMarker, {{}, true}, viewing, true},
        {"updateOwnMarkerViewing", Type::updateStreamMarker, {{}, true}, viewing, true},
        {"deleteOthersMarkerViewing", Type::deleteStreamMarker, {{}, false}, viewing, false},
        {"updateOthersMarkerViewing", Type::updateStreamMarker, {{}, false}, viewing, false},
        {"deleteOthersMarkerAllButOne", Type::deleteStreamMarker, {{}, false}, allButOne, false},
        {"deleteOthersMarkerFullAccess", Type::deleteStreamMarker, {{}, false}, allModeratorScopes(), true},
    };
    ModeratorUser moderator;
    moderator.id = QStringLiteral("m1");
    moderator.active = true;
    for (const auto &row : rows) {
        // Scopes are replaced per row, nothing carries over. markSpoilerOnHidden shows the rule:
        // the moderator may mark spoilers, but the message was hidden under hideRestoreMessages,
        // so the command is refused until that right is held too, as in the row after it.
        moderator.scopes = row.scopes;
        EXPECT_EQ(ModeratorCommandAccess::decide(ModeratorListAge::fresh, moderator, row.type, row.subject),
                  row.allowed ? ModeratorCommandVerdict::allowed : ModeratorCommandVerdict::notPermitted)
            << row.name;
    }
    // The two refusals reach the other side under different codes: a missing right is
    // permission_denied, while a stale list says nothing about the moderator's rights and is
    // reported as command_failed.
    EXPECT_EQ(ModeratorCommandAccess::refusalCode(ModeratorCommandVerdict::notPermitted), u"permission_denied");
    EXPECT_EQ(ModeratorCommandAccess::refusalCode(ModeratorCommandVerdict::listStale), u"command_failed");
}

struct RecordCase {
    const char *name;
    const char *json;
    const char *error; // nullptr: reads
    // GoogleTest finds this function through the argument's type and uses it to print the
    // parameter, so a failure shows the row's name rather than its raw bytes.
    friend void PrintTo(const RecordCase &row, std::ostream *out) { *out << row.name; }
};

class ModeratorUserReaderTest : public ::testing::TestWithParam<RecordCase> {};

// One body serves good and bad records. Whichever way the reader goes, the first assertion checks
// that the row expected that way; an exception of another type is not caught here and fails the
// test.
TEST_P(ModeratorUserReaderTest, ReadsOrFailsWithItsText)
{
    const RecordCase &row = GetParam();
    try {
        const ModeratorUser user = ModeratorUser::fromJson(parseJson(QByteArray(row.json)));
        // Reached when the record was read. A row that carries an error text should not come this
        // far, and the failure message says which text was missing.
        ASSERT_EQ(row.error, nullptr) << "expected " << row.error;
        EXPECT_EQ(user.id, u"m1");
    } catch (const FormatException &error) {
        // Must stop before the next line: a null text would turn into an empty string there and
        // add a second, misleading failure.
        ASSERT_NE(row.error, nullptr) << error.message().toStdString();
        EXPECT_EQ(error.message(), QString::fromUtf8(row.error));
    }
}

// Glues string literals into one JSON text at compile time. Each argument is raw JSON, so a text
// value has to bring its own quotes: "true" gives the boolean, R"("true")" gives a JSON string.
#define MODERATOR_JSON(scopes, active, count, created)                                                               \
    R"({"id":"m1","name":"Ann","scopes":)" scopes R"(,"active":)" active R"(,"deviceCount":)" count                 \
    R"(,"createdAt":)" created R"(,"updatedAt":"2026-01-01T00:00:00Z"})"

// Apart from missingName, which has nothing but an id, each failing row spoils one field of the
// valid record, so its message belongs to that field. The row's name becomes part of the test name
// and may therefore hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Records, ModeratorUserReaderTest,
    ::testing::Values(
        RecordCase{"valid", MODERATOR_JSON(R"(["view_messages"])", "true", "1", R"("2026-01-01T00:00:00Z")"), nullptr},
        RecordCase{"activeAsText", MODERATOR_JSON("[]", R"("true")", "1", R"("2026-01-01T00:00:00Z")"),
                   "Invalid moderator response."},
        RecordCase{"countAsText", MODERATOR_JSON("[]", "true", R"("1")", R"("2026-01-01T00:00:00Z")"),
                   "Invalid moderator response."},
        RecordCase{"scopeNotText", MODERATOR_JSON("[1]", "true", "1", R"("2026-01-01T00:00:00Z")"),
                   "Invalid moderator scope response."},
        RecordCase{"unknownScope", MODERATOR_JSON(R"(["view_all"])", "true", "1", R"("2026-01-01T00:00:00Z")"),
                   "Unknown moderator scope response."},
        RecordCase{"badTime", MODERATOR_JSON("[]", "true", "1", R"("yesterday")"),
                   "Invalid moderator timestamp response."},
        RecordCase{"missingName", R"({"id":"m1"})", "Invalid moderator response."}),
    [](const ::testing::TestParamInfo<RecordCase> &row) { return std::string(row.param.name); });

#undef MODERATOR_JSON

TEST(ModeratorRecordsTest, ScopesCollapseCountsTruncateAndRoomsCheckTheirShape)
{
    // One record with several oddities that must still read: a scope sent twice, a fractional
    // device count, a time with an offset and an unknown key "x", which is ignored.
    const ModeratorUser user = ModeratorUser::fromJson(parseJson(QByteArray(
        R"({"id":"m1","name":"Ann","scopes":["mark_spoilers","mark_spoilers","manage_pin"],"active":false,)"
        R"("deviceCount":2.9,"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-02T00:00:00+02:00","x":1})")));
    EXPECT_EQ(user.scopes, (ModeratorScopeSet{Scope::markSpoilers, Scope::managePin})) << "kept as sent, not normalised";
    // A fractional count loses its fraction and is not rounded: 2.9 reads as 2.
    EXPECT_EQ(user.deviceCount, 2);
    EXPECT_FALSE(user.active);
    // Midnight on 2 January at +02:00 is 22:00 UTC on 1 January, so the offset is applied and not
    // dropped.
    EXPECT_EQ(user.updatedAt, UtcTime::parseIso8601(QStringLiteral("2026-01-01T22:00:00Z")));

    const ModeratorRoomSnapshot room = ModeratorRoomSnapshot::fromJson(parseJson(QByteArray(R"({"id":"r","moderators":[]})")));
    EXPECT_EQ(room.id, u"r");
    EXPECT_TRUE(room.moderators.isEmpty());
    // The error tells how deep the reading got: a missing list or an id that is no text is a room
    // error, a list entry that is no object is a room user error, and an object lacking its fields
    // gives the moderator reader's own text.
    const struct {
        const char *json;
        const char *error;
    } rooms[] = {
        {R"({"id":"r"})", "Invalid moderator room response."},
        {R"({"id":5,"moderators":[]})", "Invalid moderator room response."},
        {R"({"id":"r","moderators":[5]})", "Invalid moderator room user response."},
        {R"({"id":"r","moderators":[{"id":"m"}]})", "Invalid moderator response."},
    };
    for (const auto &row : rooms) {
        try {
            ModeratorRoomSnapshot::fromJson(parseJson(QByteArray(row.json)));
            // A reader that wrongly accepts the text throws nothing, so without this line the row
            // would pass unnoticed.
            ADD_FAILURE() << row.json;
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.error)) << row.json;
        }
    }
}

TEST(ModeratorRecordsTest, DevicesAndEnrollmentsReadOptionalFieldsAndRefuseBadTimes)
{
    // A null deviceName reads like an absent one, and with no revokedAt the device counts as
    // active.
    const ModeratorDevice bare = ModeratorDevice::fromJson(
        parseJson(QByteArray(R"({"id":"d1","createdAt":"2026-01-01T00:00:00Z","deviceName":null})")));
    EXPECT_FALSE(bare.deviceName);
    EXPECT_TRUE(bare.isActive());
    // A revocation time, once present, is what makes the device inactive.
    const ModeratorDevice revoked = ModeratorDevice::fromJson(parseJson(QByteArray(
        R"({"id":"d2","createdAt":"2026-01-01T00:00:00Z","revokedAt":"2026-01-03T00:00:00Z","ipAddress":"10.0.0.1"})")));
    EXPECT_FALSE(revoked.isActive());
    EXPECT_EQ(revoked.ipAddress, QStringLiteral("10.0.0.1"));

    // An empty revokedAt is not taken as absent but refused as a bad time; a wrong type or a
    // missing id gives the general device error instead.
    const struct {
        const char *json;
        const char *error;
    } rows[] = {
        {R"({"id":"d","createdAt":"2026-01-01T00:00:00Z","revokedAt":""})",
         "Invalid moderator device timestamp response."},
        {R"({"id":"d","createdAt":"soon"})", "Invalid moderator device timestamp response."},
        {R"({"id":"d","createdAt":"2026-01-01T00:00:00Z","timezone":3})", "Invalid moderator device response."},
        {R"({"createdAt":"2026-01-01T00:00:00Z"})", "Invalid moderator device response."},
    };
    for (const auto &row : rows) {
        try {
            ModeratorDevice::fromJson(parseJson(QByteArray(row.json)));
            ADD_FAILURE() << row.json;
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.error)) << row.json;
        }
    }

    const ModeratorEnrollment enrollment =
        ModeratorEnrollment::fromJson(parseJson(QByteArray(R"({"token":"abc","expiresAt":"2026-01-01T01:00:00Z"})")));
    EXPECT_EQ(enrollment.token, u"abc");
    // std::pair deduces plain character pointers from the literals, so both entries share one type
    // despite their different lengths. A missing expiry is a response error, an unreadable one has
    // its own text.
    for (const auto &[json, error] : {std::pair{R"({"token":"abc"})", "Invalid moderator enrollment response."},
                                      std::pair{R"({"token":"abc","expiresAt":"never"})",
                                                "Invalid moderator enrollment expiry."}}) {
        try {
            ModeratorEnrollment::fromJson(parseJson(QByteArray(json)));
            ADD_FAILURE() << json;
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(error));
        }
    }
}

TEST(ModeratorRecordsTest, TimesWithoutAZoneAreLocal)
{
    const QByteArray local = "2026-03-05T09:07:00";
    const std::optional<UtcTime> parsed = parseModeratorTime(QString::fromLatin1(local));
    ASSERT_TRUE(parsed);
    // The expected moment is built by Qt in the machine's own zone, so the test holds wherever it
    // runs. The same clock time with a Z must be read as UTC instead.
    const QDateTime expected(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime);
    EXPECT_EQ(parsed->millis(), expected.toMSecsSinceEpoch());
    EXPECT_EQ(parseModeratorTime(QStringLiteral("2026-03-05T09:07:00Z"))->millis(),
              QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC).toMSecsSinceEpoch());
}

} // namespace
