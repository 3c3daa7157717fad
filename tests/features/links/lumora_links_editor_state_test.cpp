/*
 * Drives a LumoraLinksEditorState through loading, editing, saving, platform sync, block
 * operations and image import. An edit marks the draft dirty and schedules a write, which starts
 * once the virtual clock has moved past the save delay or when save, flush or dispose asks for it.
 * Writes go to a store that the tests can hold back, make fail and count, and the draft file is
 * then read back from disk. The fixture owns the folder, clock, platforms and store used by every
 * state it makes, and collects the reported messages in errors and notices.
 */
#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/application/lumora_links_platform_source.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/test_file.h"
#include "support/virtual_clock.h"
#include "links_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class LumoraLinksEditorStateTest : public ::testing::Test {
protected:
    // The store is created in the constructor body, when folder and clock already exist. As it is
    // declared after them, the fixture also lets go of it before they are destroyed.
    LumoraLinksEditorStateTest() { store = std::make_shared<GatedLinksStore>(QStringLiteral("user-1"), folder.path(), clock); }

    // Every call gives a new state on the same store, clock and platforms, so a test can open a
    // second screen over the same draft file.
    std::unique_ptr<LumoraLinksEditorState> makeState()
    {
        LumoraLinksEditorHooks hooks{
            [](const QString &key) {
                if (key == QLatin1String("lumora_links.aboutMe"))
                    return QStringLiteral("About me");
                if (key == QLatin1String("lumora_links.copySuffix"))
                    return QStringLiteral("copy");
                if (key == QLatin1String("lumora_links.newLink"))
                    return QStringLiteral("New link");
                // Other keys come back unchanged, which is why the tests compare reported errors
                // with bare keys.
                return key;
            },
            [this](const QString &text) { errors << text; }, [this](const QString &text) { notices << text; }};
        // The lambda captures this copy instead of the fixture, so the store lives at least as
        // long as the state keeps the lambda.
        std::shared_ptr<GatedLinksStore> shared = store;
        return std::make_unique<LumoraLinksEditorState>([shared] { return shared; }, clock, &platforms,
                                                        LumoraLinksSettings(), std::move(hooks));
    }

    // A started state with its draft loaded.
    std::unique_ptr<LumoraLinksEditorState> loadedState()
    {
        auto state = makeState();
        state->start();
        // start only begins the load, so the wait is needed before the draft can be used. EXPECT
        // is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !state->isLoading(); }));
        return state;
    }

    // Reads the file itself, not the state's draft, so a test sees what a later load would get. It
    // throws if the file does not hold a valid draft.
    LumoraLinksDraft stored() { return LumoraLinksDraft::fromJson(parseJson(readTestFile(store->draftFile()))); }
    // The condition is never true, so the wait ends only at its limit, which gives asynchronous
    // work time to run. The virtual clock does not move.
    static void turn() { waitUntil([] { return false; }, 20); }

    QTemporaryDir folder;
    VirtualClock clock;
    ScriptedLinksPlatforms platforms;
    std::shared_ptr<GatedLinksStore> store;
    QStringList errors;
    QStringList notices;
};

TEST_F(LumoraLinksEditorStateTest, LoadsTranslatesTheAboutMeTitleAndStartsClean)
{
    auto state = loadedState();
    ASSERT_EQ(state->draft().blocks.size(), 1);
    // The default title is replaced with the translated one during the load, and this does not
    // count as an edit.
    EXPECT_EQ(state->draft().blocks[0].title, QStringLiteral("About me"));
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(state->section(), LumoraLinksSection::profile);
    EXPECT_EQ(state->expandedBlockId(), std::nullopt);
    // Five seconds is far beyond the save delay, so no write by then means that none was
    // scheduled.
    clock.advance(5s);
    EXPECT_EQ(store->writesStarted, 0);
}

TEST_F(LumoraLinksEditorStateTest, TenEditsAHundredMillisecondsApartGiveOneWriteAfterTheLast)
{
    auto state = loadedState();
    for (int edit = 0; edit < 10; ++edit) {
        state->change([&](LumoraLinksDraft &draft) { draft.displayName = QStringLiteral("Name %1").arg(edit); });
        clock.advance(100ms);
    }
    EXPECT_EQ(state->revision(), 10);
    // Each edit restarts the delay of 900 ms. The loop already moved the clock 100 ms past the
    // last edit, so 799 ms more makes 899, still too early, and the next millisecond starts the
    // single write.
    clock.advance(799ms);
    EXPECT_EQ(store->writesStarted, 0);
    EXPECT_TRUE(state->isDirty());
    clock.advance(1ms);
    turn();
    EXPECT_EQ(store->writesStarted, 1);
    EXPECT_EQ(stored().displayName, QStringLiteral("Name 9"));
    EXPECT_FALSE(state->isDirty());
    EXPECT_FALSE(state->isSaving());
}

TEST_F(LumoraLinksEditorStateTest, AnEditDuringAWriteKeepsTheDraftDirtyAndWritesAgain)
{
    auto state = loadedState();
    // While this gate is set and not completed, a write that has started stays unfinished, which
    // leaves room for an edit in the middle of it.
    store->writeGate = Completion();
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("one"); });
    clock.advance(900ms);
    EXPECT_TRUE(state->isSaving());
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("two"); });
    store->writeGate->complete();
    // Removes the gate so that the second write is not held.
    store->writeGate.reset();
    EXPECT_TRUE(waitUntil([&] { return !state->isSaving(); }));
    // The write that just ended carried "one" while the draft already says "two". Clearing the
    // dirty flag here would lose the second edit.
    EXPECT_TRUE(state->isDirty()) << "the finished write carried an older revision";
    EXPECT_EQ(stored().slug, QStringLiteral("one"));
    // The clock has not moved since the second edit, so its full delay is still to run.
    clock.advance(900ms);
    turn();
    EXPECT_EQ(store->written.size(), 2);
    EXPECT_EQ(stored().slug, QStringLiteral("two"));
    EXPECT_FALSE(state->isDirty());
}

TEST_F(LumoraLinksEditorStateTest, WritesRunOneAtATimeInOrder)
{
    auto state = loadedState();
    store->writeGate = Completion();
    for (const char *slug : {"a", "b", "c"}) {
        state->change([&](LumoraLinksDraft &draft) { draft.slug = QString::fromLatin1(slug); });
        // save does not wait for the delay, so three writes are requested while the first is held
        // by the gate.
        state->save();
    }
    turn();
    EXPECT_EQ(store->writesStarted, 1) << "the later writes wait for the first";
    store->writeGate->complete();
    store->writeGate.reset();
    // Waiting writes are not merged: all three reach the store, and the file ends with the last
    // slug because their order is kept.
    EXPECT_TRUE(waitUntil([&] { return store->written.size() == 3; }));
    EXPECT_EQ(stored().slug, QStringLiteral("c"));
    EXPECT_FALSE(state->isDirty());
}

TEST_F(LumoraLinksEditorStateTest, SaveWritesAtOnceAndNothingWhenClean)
{
    auto state = loadedState();
    state->save();
    turn();
    EXPECT_EQ(store->writesStarted, 0);
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("now"); });
    EXPECT_TRUE(state->hasPendingSave());
    // Saving by hand also cancels the scheduled write. Otherwise the two seconds below would
    // produce a second one.
    state->save();
    EXPECT_FALSE(state->hasPendingSave());
    turn();
    EXPECT_EQ(store->writesStarted, 1);
    clock.advance(2s);
    EXPECT_EQ(store->writesStarted, 1);
}

TEST_F(LumoraLinksEditorStateTest, AFailedWriteShowsTheErrorAndTheNextChangeWritesAgain)
{
    auto state = loadedState();
    store->failWrites = true;
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("x"); });
    clock.advance(900ms);
    turn();
    EXPECT_EQ(errors, QStringList{QStringLiteral("lumora_links.errors.save")});
    // The edit is still only in memory after a failed write, so the draft must stay dirty while
    // the saving flag goes off.
    EXPECT_TRUE(state->isDirty());
    EXPECT_FALSE(state->isSaving());
    store->failWrites = false;
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("y"); });
    clock.advance(900ms);
    turn();
    EXPECT_EQ(stored().slug, QStringLiteral("y"));
    EXPECT_FALSE(state->isDirty());
}

// A full disk refuses the draft: told once while it stays full, and written
// by itself once there is room, with no further edit.
TEST_F(LumoraLinksEditorStateTest, ADraftRefusedByAFullDiskIsToldOnceAndWrittenOnceThereIsRoom)
{
    auto state = loadedState();
    {
        // The disk counts as full until the end of this block, so room returns without any call to
        // the state.
        const ScopedFullDisk full;
        state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("kept"); });
        clock.advance(LumoraLinksEditorState::saveDelay);
        turn();
        ASSERT_EQ(errors, QStringList{QStringLiteral("lumora_links.errors.save")});
        // Three retry periods pass on the full disk. The draft stays dirty, but the list of errors
        // does not grow.
        for (int i = 0; i < 3; ++i) {
            clock.advance(LumoraLinksEditorState::saveRetryDelay);
            turn();
        }
        EXPECT_EQ(errors.size(), 1) << "the retries are not told again";
        EXPECT_TRUE(state->isDirty());
    }
    // One more retry period is enough to write the draft, with neither an edit nor a save call.
    clock.advance(LumoraLinksEditorState::saveRetryDelay);
    turn();
    EXPECT_EQ(stored().slug, QStringLiteral("kept"));
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(LumoraLinksEditorStateTest, LeavingShortlyAfterAnEditStillWritesIt)
{
    auto state = loadedState();
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("kept"); });
    clock.advance(200ms);
    // Only 200 of the 900 ms have passed, so dispose itself must start the write. The state is
    // destroyed right after, so whatever is left of the write must manage without it.
    state->dispose();
    state.reset();
    turn();
    EXPECT_EQ(stored().slug, QStringLiteral("kept"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LumoraLinksEditorStateTest, FlushWritesThePendingEditBeforeTheProgramCloses)
{
    auto state = loadedState();
    state->change([](LumoraLinksDraft &draft) { draft.displayName = QStringLiteral("Last words"); });
    // The clock is not moved at all in this test, so flush cannot be relying on the save delay.
    awaitTask(state->flush());
    EXPECT_EQ(stored().displayName, QStringLiteral("Last words"));
    EXPECT_FALSE(state->isDirty());
    EXPECT_FALSE(state->hasPendingSave());
}

TEST_F(LumoraLinksEditorStateTest, AnUnreadableDraftIsShownAsDefaultsAndKeptAsideByTheFirstWrite)
{
    writeTestFile(store->draftFile(), "this is not json");
    // Linked before the load so that the sync has a block to add. With a readable draft that would
    // make it dirty; here it must not, or the unreadable file would be replaced without an edit.
    platforms.link(StreamPlatform::twitch, QStringLiteral("Streamer"));
    auto state = loadedState();
    EXPECT_EQ(errors, QStringList{QStringLiteral("lumora_links.errors.load")});
    EXPECT_FALSE(state->isDirty());
    clock.advance(5s);
    EXPECT_EQ(store->writesStarted, 0);

    // Platform changes while the page is open follow on the page but write
    // nothing: only the streamer's own edit may replace the stored draft.
    ASSERT_EQ(state->draft().blocks.size(), 2);
    // Index 0 is the about-me block of the default draft, and the platform's block follows it. The
    // channel name is put in lower case in the url.
    EXPECT_EQ(state->draft().blocks[1].id, QStringLiteral("connected-twitch"));
    EXPECT_EQ(state->draft().blocks[1].url, QStringLiteral("https://www.twitch.tv/streamer"));
    platforms.link(StreamPlatform::kick, QStringLiteral("streamer"));
    platforms.notify();
    EXPECT_EQ(state->draft().blocks.size(), 3);
    platforms.unlink(StreamPlatform::twitch);
    platforms.notify();
    // Unlinking empties the url but leaves the block in place.
    EXPECT_TRUE(state->draft().blocks[1].url.isEmpty());
    EXPECT_FALSE(state->isDirty());
    clock.advance(5s);
    turn();
    EXPECT_EQ(store->writesStarted, 0);
    awaitTask(state->flush());
    EXPECT_EQ(store->writesStarted, 0) << "closing the program writes nothing either";
    EXPECT_EQ(readTestFile(store->draftFile()), QByteArray("this is not json"));

    // The first real edit lifts the hold on writing. The whole draft goes out, including the
    // blocks that the sync had added only on the page.
    state->change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("fresh"); });
    clock.advance(900ms);
    turn();
    EXPECT_EQ(stored().slug, QStringLiteral("fresh"));
    EXPECT_EQ(stored().blocks.size(), 3) << "the first edit writes the platforms' blocks with it";

    // From then on the sync writes like an edit.
    platforms.link(StreamPlatform::twitch, QStringLiteral("Streamer"));
    platforms.notify();
    EXPECT_TRUE(state->isDirty());
    ASSERT_TRUE(store->unreadableDraftKeptAt().has_value());
    // The old bytes must survive unchanged in the file that was set aside.
    EXPECT_EQ(readTestFile(*store->unreadableDraftKeptAt()), QByteArray("this is not json"));
    ASSERT_EQ(notices.size(), 1);
    // The fixture's translator returns the bare key, which has no place for a file name, so that
    // text is accepted as well.
    EXPECT_TRUE(notices[0].contains(QFileInfo(*store->unreadableDraftKeptAt()).fileName()) ||
                notices[0] == QStringLiteral("lumora_links.unreadableKeptAside"));
}

TEST_F(LumoraLinksEditorStateTest, ALoadThatFinishesAfterLeavingChangesNothing)
{
    platforms.link(StreamPlatform::youtube, QStringLiteral("UC1"));
    // Holds the load in the middle of its read, so that dispose comes before the result.
    store->readGate = Completion();
    auto state = makeState();
    state->start();
    turn();
    state->dispose();
    store->readGate->complete();
    turn();
    // The late result is dropped entirely, so even the loading flag stays set. Had it been used,
    // the linked platform would have added a block and a write would have followed.
    EXPECT_TRUE(state->isLoading());
    EXPECT_EQ(state->revision(), 0);
    clock.advance(2s);
    EXPECT_EQ(store->writesStarted, 0);
}

TEST_F(LumoraLinksEditorStateTest, LinkedPlatformsGetBlocksThatAreSavedLikeEdits)
{
    platforms.link(StreamPlatform::youtube, QStringLiteral("UCabc"));
    platforms.link(StreamPlatform::twitch, QStringLiteral("StreamerX"));
    auto state = loadedState();
    ASSERT_EQ(state->draft().blocks.size(), 3);
    EXPECT_EQ(state->draft().blocks[1].id, QStringLiteral("connected-youtube"));
    EXPECT_EQ(state->draft().blocks[1].title, QStringLiteral("YouTube"));
    EXPECT_EQ(state->draft().blocks[2].url, QStringLiteral("https://www.twitch.tv/streamerx"));
    // On a readable draft the blocks added by the sync count as a change and are written after the
    // usual delay.
    EXPECT_TRUE(state->isDirty());
    clock.advance(900ms);
    turn();
    EXPECT_EQ(stored().blocks.size(), 3);

    // Notifications while in step change nothing.
    const int revision = state->revision();
    platforms.notify();
    EXPECT_EQ(state->revision(), revision);

    platforms.unlink(StreamPlatform::twitch);
    // The draft follows the unlink at once, without a notify call from the test.
    EXPECT_EQ(state->draft().blocks[2].url, QString());
    // The platform id outlives the link, so linking again can fill this block instead of adding
    // another.
    EXPECT_EQ(state->draft().blocks[2].platformId, QStringLiteral("twitch"));
    EXPECT_FALSE(state->isLinked(QStringLiteral("twitch")));
    EXPECT_EQ(state->matchingPlatform(state->draft().blocks[2]), std::nullopt);
    platforms.link(StreamPlatform::twitch, QStringLiteral("streamerx"));
    EXPECT_EQ(state->draft().blocks.size(), 3) << "linking again fills the same block";
    EXPECT_EQ(state->draft().blocks[2].url, QStringLiteral("https://www.twitch.tv/streamerx"));
}

QStringList titles(const LumoraLinksEditorState &state)
{
    QStringList result;
    for (const LumoraLinksBlock &block : state.draft().blocks)
        result << block.title;
    return result;
}

TEST_F(LumoraLinksEditorStateTest, AddsDuplicatesMovesAndRemovesBlocks)
{
    auto state = loadedState();
    // Removes the about-me block so that the indexes below count only blocks added here.
    state->change([](LumoraLinksDraft &draft) { draft.blocks.clear(); });
    state->addBlock(LumoraLinksBlockType::link);
    state->addBlock(LumoraLinksBlockType::link);
    const QString first = state->draft().blocks[0].id;
    const QString second = state->draft().blocks[1].id;
    EXPECT_NE(first, second) << "same microsecond, different counter";
    // An id is the clock's microseconds, a dash and a counter that starts at 0. The virtual clock
    // stands still between the two calls, so only the counter keeps the ids apart.
    EXPECT_EQ(first, QStringLiteral("%1-0").arg(clock.now().micros()));
    EXPECT_EQ(state->expandedBlockId(), std::optional<QString>(second));
    EXPECT_EQ(state->draft().blocks[0].title, QStringLiteral("New link"));

    state->change([&](LumoraLinksDraft &draft) {
        draft.blocks[0].title = QStringLiteral("A");
        draft.blocks[1].title = QStringLiteral("B");
    });
    state->addBlock(LumoraLinksBlockType::divider);
    state->change([&](LumoraLinksDraft &draft) { draft.blocks[2].title = QStringLiteral("C"); });

    state->duplicateBlock(second);
    // The copy goes directly after its source, not at the end, and becomes the expanded block.
    EXPECT_EQ(titles(*state), (QStringList{"A", "B", "B (copy)", "C"}));
    EXPECT_EQ(state->expandedBlockId(), std::optional<QString>(state->draft().blocks[2].id));

    // The target is a gap counted before the block is taken out: in a list of four, 4 is the gap
    // after the last block, so A ends up at index 3. Moving towards the front, as in the next
    // call, needs no such shift.
    state->moveBlock(0, 4);
    EXPECT_EQ(titles(*state), (QStringList{"B", "B (copy)", "C", "A"}));
    state->moveBlock(3, 0);
    EXPECT_EQ(titles(*state), (QStringList{"A", "B", "B (copy)", "C"}));

    const QString copy = state->draft().blocks[2].id;
    state->removeBlock(copy);
    EXPECT_EQ(titles(*state), (QStringList{"A", "B", "C"}));
    // The copy was the expanded block, so removing it must leave none expanded instead of an id
    // that no longer exists.
    EXPECT_EQ(state->expandedBlockId(), std::nullopt);

    // A new screen counts from 0 again.
    auto other = makeState();
    other->start();
    EXPECT_TRUE(waitUntil([&] { return !other->isLoading(); }));
    other->addBlock(LumoraLinksBlockType::text);
    EXPECT_TRUE(other->draft().blocks.last().id.endsWith(QStringLiteral("-0")));
}

TEST_F(LumoraLinksEditorStateTest, ConnectedPlatformBlocksCannotBeDuplicatedOrRemoved)
{
    platforms.link(StreamPlatform::kick, QStringLiteral("chan"));
    auto state = loadedState();
    // Read after the load, because adding the platform's block has already changed the draft. Both
    // calls below must then be ignored without a new revision.
    const int revision = state->revision();
    state->duplicateBlock(QStringLiteral("connected-kick"));
    state->removeBlock(QStringLiteral("connected-kick"));
    EXPECT_EQ(state->revision(), revision);
    EXPECT_EQ(state->draft().blocks.size(), 2);
}

TEST_F(LumoraLinksEditorStateTest, HandEditsMakeTheThemeCustomAndPresetsApply)
{
    auto state = loadedState();
    // customize makes the edit and also sets the theme id to custom. Applying a preset later
    // replaces both the id and the radius set by hand.
    state->customize([](LumoraLinksDraft &draft) { draft.radius = 13.6; });
    EXPECT_EQ(state->draft().themeId, QStringLiteral("custom"));
    EXPECT_DOUBLE_EQ(state->draft().radius, 13.6);
    state->applyPreset(LumoraLinksThemePreset::builtIn().at(2));
    EXPECT_EQ(state->draft().themeId, QStringLiteral("pastel"));
    EXPECT_DOUBLE_EQ(state->draft().radius, 28);
    EXPECT_TRUE(state->isDirty());
}

TEST_F(LumoraLinksEditorStateTest, ImportsAnImageAsOneChangeOrShowsTheImageError)
{
    auto state = loadedState();
    const QString picked = folder.filePath(QStringLiteral("avatar.png"));
    // The PNG signature followed by zeros is enough to be accepted, so the import does not need an
    // image that can be decoded.
    writeTestFile(picked, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, '\0'));
    awaitTask(state->importImage(picked, [](LumoraLinksDraft &draft, const QString &id) { draft.avatarMediaId = id; }));
    EXPECT_TRUE(LumoraLinksDraftStore::isMediaId(state->draft().avatarMediaId));
    // The import and the assignment of its id count as a single revision.
    EXPECT_EQ(state->revision(), 1);

    const QString text = folder.filePath(QStringLiteral("notes.png"));
    // The name ends in .png but the content is text, so the import must refuse it by its bytes.
    // The callback's assignment never reaches the draft, and the revision stays at 1.
    writeTestFile(text, "plain text");
    awaitTask(state->importImage(text, [](LumoraLinksDraft &draft, const QString &id) { draft.coverMediaId = id; }));
    EXPECT_EQ(state->draft().coverMediaId, QString());
    EXPECT_EQ(state->revision(), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("lumora_links.errors.image")});
}

TEST_F(LumoraLinksEditorStateTest, AnImageImportOnAFullDiskSaysTheDiskIsFull)
{
    auto state = loadedState();
    const QString picked = folder.filePath(QStringLiteral("avatar.png"));
    writeTestFile(picked, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64 * 1024, '\0'));
    store->mediaFolder();
    {
        const ScopedFullDisk full;
        awaitTask(state->importImage(picked, [](LumoraLinksDraft &draft, const QString &id) { draft.avatarMediaId = id; }));
    }
    EXPECT_EQ(state->draft().avatarMediaId, QString());
    EXPECT_EQ(state->revision(), 0);
    // A full disk has its own message, apart from the one for a file that is not an image.
    EXPECT_EQ(errors, QStringList{QStringLiteral("lumora_links.errors.imageDiskFull")});
    // Hidden files are listed too, so a partly written file left under a dotted name would also
    // fail the test.
    EXPECT_EQ(QDir(store->mediaFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace

