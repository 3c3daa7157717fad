/*
 * Checks how IdentityResolver merges stored user overrides with what a platform reports, and how
 * it saves changes. An upsert or removal takes effect in memory and is announced through
 * overrideChanged at once, while the repository write follows asynchronously; flush() or dispose()
 * must be awaited before the writes are inspected. An in-memory repository can hold or fail those
 * writes, and the fixture collects announcements and write errors in two lists. A parameterised
 * suite covers the choice of display name.
 */
#include "core/policy/application/identity_resolver.h"

#include "core/common/lumora_exception.h"

#include "support/await_task.h"
#include "support/in_memory_user_override_repository.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Fills in an avatar, one role and one badge, so that a test can tell whether resolving carries
// them over.
PlatformUser viewer(const QString &id, const QString &displayName, StreamPlatform platform = StreamPlatform::twitch)
{
    return PlatformUser(platform, id, displayName, QStringLiteral("https://a.example/%1.png").arg(id),
                        {PlatformUserRole::vip}, {PlatformUserBadge(QStringLiteral("vip"))});
}

class IdentityResolverTest : public ::testing::Test {
protected:
    IdentityResolverTest()
    {
        // Connected in the constructor body, when all members already exist, so the lambda can
        // append to changes even though that list is declared after the resolver.
        QObject::connect(&resolver, &IdentityResolver::overrideChanged, &resolver,
                         [this](const UserOverrideChange &change) { changes.append(change); });
    }

    InMemoryUserOverrideRepository repository;
    QList<std::exception_ptr> writeErrors;
    // Declared after the repository and writeErrors because it uses both; reverse destruction then
    // ends the resolver before either of them.
    IdentityResolver resolver{[this](const std::exception_ptr &error) { writeErrors.append(error); }, repository};
    QList<UserOverrideChange> changes;
};

TEST_F(IdentityResolverTest, InitializeLoadsTheStoredOverridesInOrder)
{
    repository.stored = {UserOverride(StreamPlatform::kick, QStringLiteral("k1"), QStringLiteral("Kay")),
                         UserOverride(StreamPlatform::twitch, QStringLiteral("t1"), std::nullopt, false)};
    awaitTask(resolver.initialize());
    ASSERT_EQ(resolver.overrides().size(), 2);
    EXPECT_EQ(resolver.overrides().at(0).key(), QStringLiteral("kick:k1"));
    // Compares with false rather than testing for a value: an unset preference would be an empty
    // optional and fail here.
    EXPECT_EQ(resolver.overrideFor(viewer(QStringLiteral("t1"), QStringLiteral("T")))->ttsEnabled(), false);

    // Replacing keeps the place; new keys go last.
    resolver.upsertOverride(UserOverride(StreamPlatform::kick, QStringLiteral("k1"), QStringLiteral("Kai")));
    resolver.upsertOverride(UserOverride(StreamPlatform::youtube, QStringLiteral("y1")));
    const QList<UserOverride> all = resolver.overrides();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).customName(), QStringLiteral("Kai"));
    EXPECT_EQ(all.at(2).key(), QStringLiteral("youtube:y1"));
}

TEST_F(IdentityResolverTest, InitializeFailureReachesTheCaller)
{
    repository.failAll = true;
    // A failed load comes out of the awaited task as an exception, unlike a failed write, which
    // goes to the error callback.
    EXPECT_THROW(awaitTask(resolver.initialize()), StateError);
}

// One row of the name table: platformName and customName are the input, the remaining fields after
// name are the expected result. An empty customName means that no override is stored at all, which
// differs from an override whose name is blank.
struct NameCase {
    const char *name;
    QString platformName;
    std::optional<QString> customName;
    QString displayName;
    QString platformDisplayName;
    bool hasCustomName;
};

// Inherits the whole fixture and adds the parameter, so each row starts with a fresh resolver and
// no overrides.
class ResolveNameTest : public IdentityResolverTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ResolveNameTest, AppliesTheCustomName)
{
    const NameCase &c = GetParam();
    if (c.customName)
        resolver.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("u"), c.customName));
    const PlatformUser user = viewer(QStringLiteral("u"), c.platformName);
    const ResolvedPlatformUser resolved = resolver.resolve(user);
    EXPECT_EQ(resolved.displayName(), c.displayName);
    EXPECT_EQ(resolved.platformDisplayName(), c.platformDisplayName);
    EXPECT_EQ(resolved.hasCustomName(), c.hasCustomName);
    EXPECT_EQ(resolved.platformUserId(), QStringLiteral("u"));
    // Apart from the name, the resolved user must carry the platform's data unchanged, whether or
    // not an override exists.
    EXPECT_EQ(resolved.avatarUrl(), user.avatarUrl());
    EXPECT_EQ(resolved.roles(), user.roles());
    EXPECT_EQ(resolved.badges().size(), 1);
}

// The first half of a surrogate pair without its second half, which is not valid UTF-16; U+FFFD is
// the standard replacement character.
const QString lone = QString(QChar(0xD83D));
const QString replacement = QString(QChar(0xFFFD));

// A custom name is trimmed at its ends only, so "  Queen A " becomes "Queen A", and one that is
// blank after trimming counts as none. The platform's own name keeps its outer blanks.
// hasCustomName says whether the shown name differs from the platform's: a custom "Alice" over a
// platform "Alice" gives false. Broken surrogates are replaced in both names.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveNameTest,
    ::testing::Values(
        NameCase{"NoOverride", QStringLiteral("Alice"), std::nullopt, QStringLiteral("Alice"), QStringLiteral("Alice"),
                 false},
        NameCase{"BlankCustomName", QStringLiteral("Alice"), QStringLiteral("   "), QStringLiteral("Alice"),
                 QStringLiteral("Alice"), false},
        NameCase{"CustomNameTrimmed", QStringLiteral("Alice"), QStringLiteral("  Queen A "), QStringLiteral("Queen A"),
                 QStringLiteral("Alice"), true},
        NameCase{"PlatformNameKeepsItsBlanks", QStringLiteral(" Alice "), std::nullopt, QStringLiteral(" Alice "),
                 QStringLiteral(" Alice "), false},
        NameCase{"CustomNameEqualToPlatformName", QStringLiteral("Alice"), QStringLiteral("Alice"),
                 QStringLiteral("Alice"), QStringLiteral("Alice"), false},
        NameCase{"LoneSurrogatesRepaired", QStringLiteral("Al") + lone, QStringLiteral("Q") + lone,
                 QStringLiteral("Q") + replacement, QStringLiteral("Al") + replacement, true}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(IdentityResolverTest, ChangesApplyAtOnceAndAreWrittenInOrder)
{
    // Held writes separate the two effects of a change: memory and listeners can be checked before
    // anything has reached the repository.
    repository.holdWrites = true;
    const UserOverride muted(StreamPlatform::twitch, QStringLiteral("u"), std::nullopt, false);
    resolver.upsertOverride(muted);
    resolver.removeOverride(QStringLiteral("twitch:u"));
    resolver.upsertOverride(muted.copyWith({.voiceOverride = QStringLiteral("voice-b")}));

    // Memory and listeners see the changes synchronously.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.at(0).key, QStringLiteral("twitch:u"));
    // A removal is announced with the key and an empty override.
    EXPECT_FALSE(changes.at(1).override.has_value());
    EXPECT_EQ(changes.at(2).override->voiceOverride(), QStringLiteral("voice-b"));
    EXPECT_EQ(resolver.overrideForKey(QStringLiteral("twitch:u"))->voiceOverride(), QStringLiteral("voice-b"));

    auto flushed = resolver.flush();
    // Gives pending work a chance to run, so the empty list below shows that writes are really
    // held and not merely unstarted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(repository.writes.isEmpty()); // held
    repository.holdWrites = false;
    repository.release();
    // Awaited only after the release, since the flush cannot finish while its writes are held.
    awaitTask(std::move(flushed));
    // All three writes arrive, in call order. The two upserts of the same key are not merged,
    // although the last one alone would give the same final state.
    EXPECT_EQ(repository.writes, (QStringList{QStringLiteral("upsert twitch:u"), QStringLiteral("remove twitch:u"),
                                               QStringLiteral("upsert twitch:u")}));
}

TEST_F(IdentityResolverTest, FailedWriteIsReportedAndMemoryKeepsTheValue)
{
    repository.failWrites = true;
    resolver.upsertOverride(UserOverride(StreamPlatform::kick, QStringLiteral("k"), QStringLiteral("Kay")));
    // The flush completes normally despite the failed write; the error reaches the callback
    // instead of the caller.
    awaitTask(resolver.flush());
    ASSERT_EQ(writeErrors.size(), 1);
    EXPECT_EQ(resolver.overrideForKey(QStringLiteral("kick:k"))->customName(), QStringLiteral("Kay"));

    repository.failWrites = false;
    resolver.removeOverride(QStringLiteral("kick:nobody")); // announced though nothing was stored
    awaitTask(resolver.flush());
    // Still the one earlier error: a failed write does not stop the later ones from going through.
    EXPECT_EQ(writeErrors.size(), 1);
    EXPECT_EQ(repository.writes, QStringList{QStringLiteral("remove kick:nobody")});
    // One announcement for the upsert whose write failed, one for the removal of an unknown key.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(IdentityResolverTest, DisposeWaitsForWritesAndStopsAnnouncing)
{
    resolver.upsertOverride(UserOverride(StreamPlatform::kick, QStringLiteral("k")));
    awaitTask(resolver.dispose());
    // No flush() came first: dispose() itself waits for the queued write.
    EXPECT_EQ(repository.writes, QStringList{QStringLiteral("upsert kick:k")});
    resolver.upsertOverride(UserOverride(StreamPlatform::kick, QStringLiteral("j")));
    // Only the change made before dispose() was announced.
    EXPECT_EQ(changes.size(), 1);
}

TEST(UserOverride, CopyWithKeepsOrClearsEachField)
{
    const UserOverride full(StreamPlatform::youtube, QStringLiteral("y"), QStringLiteral("Why"), true, false, true,
                            QStringLiteral("v"));
    // Each field here is an optional around an optional. An empty inner value, as for customName,
    // is a given value that clears the field; std::nullopt, as for ttsEnabled, leaves the outer
    // one empty, which means not given, so the old value stays.
    const UserOverride cleared = full.copyWith({.customName = std::optional<QString>(), .ttsEnabled = std::nullopt});
    EXPECT_FALSE(cleared.customName().has_value());
    EXPECT_EQ(cleared.ttsEnabled(), true); // not given: kept
    const UserOverride defaults(StreamPlatform::kick, QStringLiteral("k"));
    // The optionals are tested for holding a value, not for being true: a default of false would
    // fail this check just as true would.
    EXPECT_FALSE(defaults.ttsEnabled() || defaults.widgetMessagesEnabled() || defaults.musicRequestsEnabled()
                 || defaults.voiceOverride() || defaults.customName());
    EXPECT_EQ(defaults.key(), QStringLiteral("kick:k"));
}

} // namespace
