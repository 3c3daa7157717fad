/*
 * Drives the animated list model with whole-list snapshots and a clock moved by hand, then checks
 * keys, row geometry, scroll position and signals. Most tests fill the model through the fixture's
 * create, hand it a new list with update, and move the shared time before calling advance, so
 * nothing depends on real time. Rows are 20 px in a 100 px viewport, which lets expected positions
 * be worked out from row counts. A plain key-list reference is run beside the model over thousands
 * of random updates. The last tests use the scroll controller alone and swap an owner's controller
 * into a model.
 */
#include "ui/design_system/controllers/lumora_animated_list_model.h"
#include "ui/design_system/controllers/lumora_live_scroll_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace std::chrono_literals;

// Stays in the global namespace because QString lives there: GoogleTest finds PrintTo through
// argument-dependent lookup, which would not look inside the unnamed namespace below.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
using Model = LumoraAnimatedListModel;

namespace {

struct Item {
    QString key;
    int value = 0;
    // Compares the key and the value, so an entry with the same key but another value counts as
    // edited in sameItem.
    bool operator==(const Item &) const = default;
};

// The owner's list: keys with an integer payload.
class ItemSource final : public Model::Source {
public:
    explicit ItemSource(std::vector<Item> items) : _items(std::move(items)) {}
    qsizetype count() const override { return static_cast<qsizetype>(_items.size()); }
    // Returns a reference into the source's own vector, so it is valid only while the source
    // lives.
    const QString &keyAt(qsizetype i) const override { return _items[static_cast<std::size_t>(i)].key; }
    bool sameItem(qsizetype i, const Model::Payload &current) const override
    {
        // The cast is unchecked: it holds only while the model's payloads come from payloadAt
        // below, which stores an Item behind the type-erased pointer.
        return *static_cast<const Item *>(current.get()) == _items[static_cast<std::size_t>(i)];
    }
    Model::Payload payloadAt(qsizetype i) const override
    {
        // Copies the item, so a payload stays valid after the temporary source passed to reset or
        // setItems is gone.
        return std::make_shared<const Item>(_items[static_cast<std::size_t>(i)]);
    }

private:
    std::vector<Item> _items;
};

// Half-open: range(3, 5) gives k3 and k4, and equal bounds give an empty list. Negative numbers
// work too, as in k-5.
std::vector<Item> range(int from, int to)
{
    std::vector<Item> items;
    for (int i = from; i < to; ++i)
        items.push_back({QStringLiteral("k%1").arg(i), 0});
    return items;
}

QStringList keysOf(const std::vector<Item> &items)
{
    QStringList keys;
    for (const Item &item : items)
        keys.append(item.key);
    return keys;
}

// A list of 20 px rows in a 100 px viewport, measured as the view would.
class AnimatedListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Model::Options options;
        options.insertDuration = 260ms;
        options.removeDuration = 180ms;
        options.estimatedRowHeight = 20;
        model.setOptions(options);
    }

    // The jump to the end comes last because its target needs both the content height and the
    // viewport: ten rows make 200 px, so the view starts at 100.
    void create(const std::vector<Item> &items)
    {
        model.reset(ItemSource(items));
        model.setViewportExtent(100);
        model.applyInitialTail();
    }

    // Leaves the clock alone, so an animation begun here has made no progress until a test moves
    // now and calls advance.
    void update(const std::vector<Item> &items) { model.setItems(ItemSource(items), now); }

    // Runs 16 ms frames until advance returns false. The limit of 100 frames, 1.6 s, is far beyond
    // the 260 ms animation and keeps a model that never comes to rest from hanging the test.
    void settle()
    {
        for (int i = 0; i < 100 && model.advance(now); ++i)
            now += 16ms;
    }

    LumoraLiveScrollController &controller() { return *model.controller(); }
    // Position relative to the top of the viewport. Equal values before and after an update mean
    // the row did not move for the reader, even if its content position and the scroll position
    // both changed. The key must be in the list, since the result of topOf is dereferenced
    // unchecked.
    double screenTopOf(const QString &key) { return *model.topOf(key) - controller().pixels(); }

    Model model;
    Model::TimePoint now{1'000'000};
};

TEST_F(AnimatedListModelTest, CreationAnchorsTheFirstEntryAndFollowsWithoutTellingTheLiveEdge)
{
    // Connected before create, so a signal sent during the first layout would be counted too.
    QSignalSpy edge(&model, &Model::liveEdgeChanged);
    create(range(0, 10));
    EXPECT_EQ(model.anchorKey(), "k0");
    EXPECT_TRUE(model.headKeys().isEmpty());
    EXPECT_EQ(model.tailKeys(), keysOf(range(0, 10)));
    EXPECT_TRUE(controller().followTail());
    EXPECT_DOUBLE_EQ(controller().pixels(), 200 - 100);
    EXPECT_EQ(edge.count(), 0);
}

TEST_F(AnimatedListModelTest, FirstEntriesOfAnEmptyListBecomeTheAnchorAndTheViewEndsAtTheNewest)
{
    create({});
    EXPECT_EQ(model.anchorKey(), QString());
    update(range(0, 8));
    EXPECT_EQ(model.anchorKey(), "k0");
    EXPECT_TRUE(model.isAnimating());
    settle();
    // Eight rows make 160 px, but only once they have finished growing, hence the settle before
    // this check.
    EXPECT_DOUBLE_EQ(controller().maxScrollExtent(), 160 - 100);
    EXPECT_DOUBLE_EQ(controller().pixels(), controller().maxScrollExtent());
}

TEST_F(AnimatedListModelTest, NewEntriesWhileFollowingAnimateInAndTheViewStaysAtTheEnd)
{
    create(range(0, 10));
    update(range(0, 12));
    ASSERT_TRUE(model.isAnimating());
    // The entering rows start with no height and grow; the view keeps the end in view each frame.
    EXPECT_DOUBLE_EQ(model.contentBottom(), 200);
    // Twenty frames cover 320 ms, so the check runs through the whole 260 ms animation and for a
    // few frames after it.
    for (int frame = 0; frame < 20; ++frame) {
        now += 16ms;
        model.advance(now);
        EXPECT_DOUBLE_EQ(controller().pixels(), controller().maxScrollExtent());
    }
    settle();
    EXPECT_DOUBLE_EQ(model.contentBottom(), 240);
    EXPECT_DOUBLE_EQ(controller().pixels(), 140);
}

TEST_F(AnimatedListModelTest, NewEntriesWhileNotFollowingAppearAtOnceAndTheViewDoesNotMove)
{
    create(range(0, 20));
    // A negative delta scrolls towards the start, which ends following. The insertion below then
    // takes its full height at once: 25 rows of 20 px give 500.
    model.wheel(-60);
    ASSERT_FALSE(controller().followTail());
    const double pixels = controller().pixels();
    update(range(0, 25));
    EXPECT_FALSE(model.isAnimating());
    EXPECT_DOUBLE_EQ(model.contentBottom(), 500);
    EXPECT_DOUBLE_EQ(controller().pixels(), pixels);
}

TEST_F(AnimatedListModelTest, EntriesLoadedAboveTheAnchorDoNotMoveTheVisibleEntries)
{
    create(range(10, 20));
    model.wheel(-40);
    const double before = screenTopOf("k15");
    update(range(0, 20));
    EXPECT_EQ(model.anchorKey(), "k10");
    // Head keys run outwards from the anchor, nearest first, so they are in reverse list order.
    // The ten rows take the space from 0 up to -200, which leaves the offsets of the tail rows as
    // they were.
    EXPECT_EQ(model.headKeys(), (QStringList{"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}));
    EXPECT_DOUBLE_EQ(screenTopOf("k15"), before);
    EXPECT_DOUBLE_EQ(controller().minScrollExtent(), -200);
    // While following, older entries loaded above keep the view at the end too.
    controller().jumpToTail();
    update(range(-5, 20));
    settle();
    EXPECT_DOUBLE_EQ(controller().pixels(), controller().maxScrollExtent());
}

TEST_F(AnimatedListModelTest, RemovingTheAnchorMovesItToTheFirstRemainingTailEntryOrResets)
{
    create(range(0, 10));
    // k0 is gone, and k3 is the first new item that was already in the tail, so it takes over as
    // anchor without a reset.
    update(range(3, 10));
    EXPECT_EQ(model.anchorKey(), "k3");
    EXPECT_EQ(model.resetCount(), 0u);
    // None of these keys was in the old tail, so there is nothing to anchor to and the list is
    // rebuilt from its first item.
    update(range(50, 55));
    EXPECT_EQ(model.anchorKey(), "k50");
    EXPECT_EQ(model.tailKeys(), keysOf(range(50, 55)));
    EXPECT_EQ(model.resetCount(), 1u);
}

struct ReorderCase {
    const char *name;
    std::vector<int> before;
    std::vector<int> after;
    // Shows the case name in failure messages instead of the raw bytes GoogleTest prints for a
    // type it can't format.
    friend void PrintTo(const ReorderCase &row, std::ostream *out) { *out << row.name; }
};

class AnimatedListReorderTest : public AnimatedListModelTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(AnimatedListReorderTest, EntriesThatSwapPlacesResetWithoutAnimation)
{
    const auto items = [](const std::vector<int> &numbers) {
        std::vector<Item> out;
        for (int n : numbers)
            out.push_back({QStringLiteral("k%1").arg(n), 0});
        return out;
    };
    create(items(GetParam().before));
    update(items(GetParam().after));
    // The filling done by create is not part of this count; it covers only resets forced by an
    // update.
    EXPECT_EQ(model.resetCount(), 1u);
    EXPECT_FALSE(model.isAnimating());
    QStringList expected = keysOf(items(GetParam().after));
    expected.removeDuplicates(); // a repeated key keeps its first place
    EXPECT_EQ(model.tailKeys(), expected);
    // Taking the pending jump also clears it, so the second call returns false.
    EXPECT_TRUE(model.takePendingTailJump());
    EXPECT_FALSE(model.takePendingTailJump());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Swaps, AnimatedListReorderTest,
    ::testing::Values(ReorderCase{"inTail", {0, 1, 2, 3}, {0, 2, 1, 3}},
                      ReorderCase{"acrossTheAnchor", {0, 1}, {1, 0}},
                      ReorderCase{"withAnInsertion", {0, 1, 2}, {0, 9, 2, 1}},
                      ReorderCase{"repeatedKey", {0, 1}, {0, 1, 1}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AnimatedListModelTest, OneWheelNotchUpStopsFollowingAndScrollingBackToTheEndFollowsAgain)
{
    create(range(0, 30));
    std::vector<bool> told;
    QObject::connect(&model, &Model::liveEdgeChanged, [&](bool following) { told.push_back(following); });
    model.wheel(-48);
    // Exactly one notification: the wheel step leaves the end once and must not repeat the news.
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(controller().followTail());
    model.beginUserScroll();
    // 1.5 px short of the end is within the 2 px that count as the tail, so ending the scroll
    // follows again and lands exactly on the end.
    model.userScrollTo(controller().maxScrollExtent() - 1.5);
    model.endUserScroll();
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_DOUBLE_EQ(controller().pixels(), controller().maxScrollExtent());
}

TEST_F(AnimatedListModelTest, WheelOnAListThatFitsKeepsFollowing)
{
    // Three rows take 60 px of the 100 px viewport, so there is no room to scroll and the wheel
    // can't leave the end.
    create(range(0, 3));
    QSignalSpy edge(&model, &Model::liveEdgeChanged);
    model.wheel(-48);
    EXPECT_TRUE(controller().followTail());
    EXPECT_EQ(edge.count(), 0);
}

TEST_F(AnimatedListModelTest, ADragTowardsTheStartStopsFollowingAndEndingAwayFromTheEndStaysThere)
{
    create(range(0, 30));
    model.beginUserScroll();
    model.userScrollTo(controller().pixels() - 10);
    // Following stops during the drag, not at its end. The 40 px covered in both moves are well
    // beyond the 2 px tolerance, so the release does not bring it back.
    EXPECT_FALSE(controller().followTail());
    model.userScrollTo(controller().pixels() - 30);
    model.endUserScroll();
    EXPECT_FALSE(controller().followTail());
    EXPECT_FALSE(model.liveEdge());
    // An owner's "back to the newest" control.
    controller().jumpToTail();
    EXPECT_TRUE(model.liveEdge());
    EXPECT_DOUBLE_EQ(controller().pixels(), controller().maxScrollExtent());
}

TEST_F(AnimatedListModelTest, JumpToTailWhileAlreadyAtTheEndStillTellsTheLiveEdge)
{
    create(range(0, 30));
    // Thirty rows end at 500. After the trim to twenty the end is 300, which is above where the
    // reader was, so the view is pushed onto the end while following stays off. jumpToTail then
    // has no distance to cover but must still report the live edge.
    model.wheel(-48);
    // Trimming the end moves the view to the new end without a scroll of the user's.
    update(range(0, 20));
    ASSERT_FALSE(model.liveEdge());
    controller().jumpToTail();
    EXPECT_TRUE(model.liveEdge());
}

TEST_F(AnimatedListModelTest, WhileReadingOlderEntriesTrimmingAndMeasuringAboveKeepTheirPlace)
{
    create(range(0, 100));
    model.wheel(-600);
    ASSERT_FALSE(controller().followTail());
    // k60 serves as the fixed point for the rest of the test: each change below happens above it
    // and must leave this value alone.
    const double reading = screenTopOf("k60");

    update(range(5, 100)); // old entries trimmed, the anchor among them
    EXPECT_EQ(model.anchorKey(), "k5");
    EXPECT_DOUBLE_EQ(screenTopOf("k60"), reading);

    auto middle = range(5, 100);
    // Index 20 of a list starting at k5 is k25.
    middle.erase(middle.begin() + 20); // hidden between the anchor and the view
    update(middle);
    EXPECT_DOUBLE_EQ(screenTopOf("k60"), reading);

    // A row above the view measured taller than its estimate.
    const auto above = model.placements(*model.topOf("k30"), *model.topOf("k30") + 1);
    ASSERT_EQ(above.size(), 1u);
    // k30 goes from 20 to 64 px, pushing the rows below it 44 px down in the content. The scroll
    // position has to take up the same 44 px for k60 to stay put.
    model.setMeasuredHeights({{above[0].id, above[0].part, above[0].index, 64}});
    EXPECT_DOUBLE_EQ(screenTopOf("k60"), reading);

    // A reset (two entries swapped) keeps the place by key.
    auto swapped = middle;
    std::swap(swapped[1], swapped[2]);
    update(swapped);
    EXPECT_EQ(model.resetCount(), 1u);
    EXPECT_DOUBLE_EQ(screenTopOf("k60"), reading);
}

TEST_F(AnimatedListModelTest, RemovedEntriesLeaveWithAnimationOnlyWhileFollowing)
{
    create(range(0, 10));
    update(range(0, 9));
    // The removed row still counts as an entry while it shrinks, though tailKeys drops it at once.
    // Removal takes 180 ms, so it is present after 100 ms and gone after 200.
    EXPECT_EQ(model.entryCount(), 10);
    EXPECT_EQ(model.tailKeys(), keysOf(range(0, 9)));
    now += 100ms;
    model.advance(now);
    EXPECT_EQ(model.entryCount(), 10);
    now += 100ms;
    model.advance(now);
    EXPECT_EQ(model.entryCount(), 9);
    EXPECT_FALSE(model.isAnimating());

    model.wheel(-40);
    update(range(0, 8));
    EXPECT_EQ(model.entryCount(), 8);
    EXPECT_FALSE(model.isAnimating());
}

TEST_F(AnimatedListModelTest, EditsWithTheSameKeysSwapOnlyTheChangedEntries)
{
    create(range(0, 5));
    auto edited = range(0, 5);
    edited[2].value = 7;
    const auto before = model.placements(-1000, 1000);
    update(edited);
    const auto after = model.placements(-1000, 1000);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        // The id stays with the entry while the revision counts its content changes, so only index
        // 2 goes up, by one.
        EXPECT_EQ(after[i].revision, before[i].revision + (i == 2 ? 1u : 0u)) << i;
    }
    EXPECT_EQ(static_cast<const Item *>(after[2].payload.get())->value, 7);
    EXPECT_FALSE(model.isAnimating());
}

// Each case gets its own model, and the spy is made after the setup so that signals from reset and
// the viewport do not count. Only whether changed was sent matters, not how often.
TEST_F(AnimatedListModelTest, OnlyAnUpdateThatChangesTheEntriesAsksForALayout)
{
    struct Case {
        const char *name;
        std::vector<Item> items;
        bool changes;
    };
    auto edited = range(0, 5);
    edited[4].value = 1;
    auto swapped = range(0, 5);
    std::swap(swapped[1], swapped[3]);
    const std::vector<Case> cases{
        {"the same list", range(0, 5), false},
        {"an edited entry", edited, true},
        {"a new entry", range(0, 6), true},
        {"a trimmed entry", range(1, 5), true},
        {"a reorder", swapped, true},
        {"nothing", {}, true},
    };
    for (const Case &c : cases) {
        Model fresh;
        fresh.reset(ItemSource(range(0, 5)));
        fresh.setViewportExtent(100);
        QSignalSpy changed(&fresh, &Model::changed);
        fresh.setItems(ItemSource(c.items), now);
        EXPECT_EQ(changed.count() > 0, c.changes) << c.name;
        // Handing the same list again changes nothing more.
        changed.clear();
        fresh.setItems(ItemSource(c.items), now);
        EXPECT_EQ(changed.count(), 0) << c.name;
    }
}

TEST_F(AnimatedListModelTest, TransitionsMoveTheClipBoxAsEachKindOfEntryAsks)
{
    create(range(10, 15));
    update(range(9, 16)); // one above the anchor, one at the end
    now += 130ms;
    model.advance(now);
    const auto placements = model.placements(-1000, 1000);
    ASSERT_EQ(placements.size(), 7u);
    const Model::Placement &above = placements.front();
    const Model::Placement &below = placements.back();
    // Share of the height reached at 130 of 260 ms. Both new rows began in the same update, so the
    // value read from the lower one also holds for the upper one.
    const double v = below.layoutHeight / below.fullHeight;
    ASSERT_GT(v, 0.5);
    ASSERT_LT(v, 1.0);
    // With v at 0.75, for example, both rows have 15 px of layout height. The upper one is painted
    // 5 px above its layout place with its content unshifted; the lower one is painted 5 px below
    // it with its content moved up by 5 px.
    EXPECT_DOUBLE_EQ(above.paintTop, above.layoutTop - (1 - v) * 20);
    EXPECT_DOUBLE_EQ(above.contentOffset, 0);
    EXPECT_DOUBLE_EQ(below.paintTop, below.layoutTop + (1 - v) * 20);
    EXPECT_DOUBLE_EQ(below.contentOffset, below.layoutHeight - 20);

    settle();
    update(range(10, 16));
    // Half of the 180 ms removal. The leaving row is therefore drawn 0.5 * 0.18 * 20 = 1.8 px
    // above its layout place.
    now += 90ms;
    model.advance(now);
    const auto leaving = model.placements(-1000, 1000).front();
    ASSERT_TRUE(leaving.leaving);
    const double shrink = leaving.layoutHeight / leaving.fullHeight;
    EXPECT_NEAR(shrink, 0.5, 1e-9); // the in-out curve is half way at half time
    EXPECT_DOUBLE_EQ(leaving.paintTop, leaving.layoutTop - (1 - shrink) * 0.18 * 20);
}

TEST_F(AnimatedListModelTest, GrowInPlaceOpensRowsAtTheEndWithoutSliding)
{
    // Starts from the current options so that the durations and row height from SetUp are kept.
    Model::Options options = model.options();
    options.growInPlace = true;
    model.setOptions(options);
    create(range(0, 3));
    update(range(0, 4));
    now += 100ms;
    model.advance(now);
    const auto last = model.placements(-1000, 1000).back();
    EXPECT_GT(last.layoutHeight, 0);
    EXPECT_LT(last.layoutHeight, 20);
    EXPECT_DOUBLE_EQ(last.paintTop, last.layoutTop);
    EXPECT_DOUBLE_EQ(last.contentOffset, 0);
}

// What the live rows show: how many are cut (shown with part of their
// height), and whether everything after the first row not shown whole is
// hidden (rows are revealed in order, never a whole row below a cut one).
struct EnteringView {
    int cut = 0;
    bool wholeAboveTheCut = true;
};

EnteringView enteringView(const Model &model)
{
    EnteringView view;
    bool shortened = false;
    for (const Model::Placement &placement : model.placements(-1e9, 1e9)) {
        // Leaving rows are meant to be partly shown while they shrink, so they say nothing about
        // the order in which new rows open.
        if (placement.leaving)
            continue;
        const bool whole = placement.layoutHeight >= placement.fullHeight - 1e-9;
        if (placement.layoutHeight > 0 && !whole)
            ++view.cut;
        // Heights of 20, 8, 0 are in order. With 20, 8, 20 a whole row follows a cut one, and with
        // 20, 8, 8 there is a second cut row; both clear the flag.
        if (shortened && placement.layoutHeight > 0 && (whole || view.cut > 1))
            view.wholeAboveTheCut = false;
        // Updated after the check, so a row is judged by the rows above it and not by itself.
        shortened = shortened || !whole;
    }
    return view;
}

class GrowInPlaceModelTest : public AnimatedListModelTest {
protected:
    void SetUp() override
    {
        AnimatedListModelTest::SetUp();
        Model::Options options = model.options();
        options.growInPlace = true;
        model.setOptions(options);
    }

    void frame()
    {
        // Time moves first; advancing at the old time would show the animation's starting state
        // again.
        now += 16ms;
        model.advance(now);
    }
};

TEST_F(GrowInPlaceModelTest, RowsArrivingWithinOneFrameShareOneAnimationAndEndWhole)
{
    create(range(0, 10));
    // Three updates 5 ms apart with no advance between them join a single animation. Only a row
    // arriving after a frame has been shown starts another.
    update(range(0, 11));
    now += 5ms;
    update(range(0, 12));
    now += 5ms;
    update(range(0, 13));
    EXPECT_EQ(model.animationCount(), 1);
    EXPECT_DOUBLE_EQ(model.contentBottom(), 200) << "nothing is revealed before the first frame";

    frame();
    update(range(0, 14)); // a row during the animation: a second one
    EXPECT_EQ(model.animationCount(), 2);
    double bottom = model.contentBottom();
    // Ten frames are 160 ms, so both animations are still running throughout and their combined
    // effect on the bottom edge is checked.
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_GE(model.contentBottom(), bottom);
        bottom = model.contentBottom();
        EXPECT_NEAR(controller().pixels(), controller().maxScrollExtent(), 1e-6);
        const EnteringView view = enteringView(model);
        EXPECT_LE(view.cut, 1) << "frame " << i;
    }
    now += 260ms;
    model.advance(now);
    EXPECT_FALSE(model.isAnimating());
    EXPECT_EQ(model.animationCount(), 0);
    EXPECT_DOUBLE_EQ(model.contentBottom(), 280);
    EXPECT_EQ(enteringView(model).cut, 0);
}

TEST_F(GrowInPlaceModelTest, AtTwoHundredRowsASecondOnlyTheRowAtTheEndIsCutAndAllEndWhole)
{
    std::vector<Item> items = range(0, 100);
    create(items);
    int next = 100;
    int maxAnimations = 0;
    // One second of chat: a row every 5 ms, the oldest trimmed beyond 100 rows,
    // a frame every 16 ms (frames come late now and then, as on a busy machine).
    for (int ms = 5, nextFrame = 16; ms <= 1000; ms += 5) {
        items.push_back({QStringLiteral("k%1").arg(next++), 0});
        // The list holds 100 rows from the start, so from the first arrival on one row enters and
        // one leaves at every step.
        if (items.size() > 100)
            items.erase(items.begin());
        now += 5ms;
        update(items);
        // Time moves in 5 ms steps, so the frame due at 16 comes at 20 and the one due at 36 at
        // 40. The frame at 160 sets the next to 208, which is taken at 210.
        if (ms >= nextFrame) {
            model.advance(now);
            nextFrame = ms + (ms % 160 == 0 ? 48 : 16);
            maxAnimations = std::max(maxAnimations, model.animationCount());
            const EnteringView view = enteringView(model);
            ASSERT_LE(view.cut, 1) << ms << " ms";
            ASSERT_TRUE(view.wholeAboveTheCut) << ms << " ms";
            ASSERT_NEAR(controller().pixels(), controller().maxScrollExtent(), 1e-6);
        }
    }
    // At most one animation per frame of the last 260 ms (and one per kind: rows leave too).
    EXPECT_LE(maxAnimations, 2 * (260 / 16 + 1));
    // Longer than both durations, so a single late frame must finish every running animation.
    now += 300ms;
    model.advance(now);
    EXPECT_FALSE(model.isAnimating());
    EXPECT_EQ(model.tailKeys().size() + model.headKeys().size(), 100);
    EXPECT_EQ(enteringView(model).cut, 0);
    // Measured from edge to edge, which holds wherever the anchor sits after all the trimming.
    EXPECT_DOUBLE_EQ(model.contentBottom() - model.contentTop(), 100 * 20);
}

TEST_F(GrowInPlaceModelTest, AResetDuringAnAnimationLeavesEveryRowWholeAndNothingMoving)
{
    create(range(0, 10));
    update(range(0, 14));
    frame();
    ASSERT_TRUE(model.isAnimating());
    std::vector<Item> reordered = range(0, 14);
    // k12 is one of the four rows still opening, so the swap both forces the reset and involves a
    // row in mid-animation.
    std::swap(reordered[2], reordered[12]);
    update(reordered);
    EXPECT_EQ(model.resetCount(), 1u);
    EXPECT_FALSE(model.isAnimating());
    EXPECT_EQ(model.animationCount(), 0);
    EXPECT_EQ(enteringView(model).cut, 0);
    EXPECT_DOUBLE_EQ(model.contentBottom(), 280);
}

TEST_F(AnimatedListModelTest, PlacementsHoldOnlyTheEntriesInTheAskedRange)
{
    create(range(0, 10'000));
    const double pixels = controller().pixels();
    // The content is 200,000 px high and the view covers its last 100. k9994 ends exactly at the
    // upper edge and is left out, so exactly five rows remain.
    const auto visible = model.placements(pixels, pixels + 100);
    ASSERT_EQ(visible.size(), 5u);
    EXPECT_EQ(visible.front().key, "k9995");
    EXPECT_EQ(visible.back().key, "k9999");
}

// The list's steps written out plainly over key lists: the model must end in
// the same parts, anchor and resets for any sequence of updates.
class ReferenceList {
public:
    // Entries before the anchor, nearest first. The tail starts with the anchor itself and runs in
    // list order.
    QStringList head;
    QStringList tail;
    std::optional<QString> anchor;
    int resets = 0;

    // Puts everything in the tail and keeps the first of any repeated key. The first filling calls
    // this directly, so it does not add to resets.
    void resetFrom(const QStringList &items)
    {
        head.clear();
        tail.clear();
        for (const QString &key : items) {
            if (!tail.contains(key))
                tail.append(key);
        }
        anchor = items.isEmpty() ? std::nullopt : std::optional<QString>(items.first());
    }

    // Finds the anchor in the new list, or a replacement for it, splits the list there, and syncs
    // both parts. If either part can't be reached by removals and insertions alone, the whole list
    // is rebuilt.
    void update(const QStringList &items)
    {
        if (items.isEmpty()) {
            // An empty target only causes removals, so neither sync can fail here and the anchor
            // is cleared without a reset.
            if (sync(head, tail, {}) && sync(tail, head, {}))
                anchor.reset();
            return;
        }
        if (!anchor)
            anchor = items.first();
        qsizetype a = items.indexOf(*anchor);
        if (a < 0) {
            // The replacement is the first new item already in the tail; keys from the head are
            // not considered.
            for (qsizetype i = 0; i < items.size() && a < 0; ++i) {
                if (tail.contains(items[i]))
                    a = i;
            }
            if (a < 0) {
                anchor = items.first();
                hardReset(items);
                return;
            }
            anchor = items[a];
        }
        // For k8, k9, k10 with k10 as anchor, the part before it becomes k9, k8 to match the
        // head's order.
        QStringList before = items.mid(0, a);
        std::reverse(before.begin(), before.end());
        // The head must come first. Turning k0, k1 into k1, k0 with k0 as anchor asks the head for
        // k1 while the tail still holds it, which gives a reset. Syncing the tail first would have
        // removed k1 and hidden the move.
        if (!sync(head, tail, before) || !sync(tail, head, items.mid(a)))
            hardReset(items);
    }

private:
    // Returns false when a key would have to change places, within this part or from the other
    // one. The part may then be half changed, so the caller has to rebuild it.
    static bool sync(QStringList &current, const QStringList &other, const QStringList &target)
    {
        if (current == target)
            return true;
        // Runs backwards so that a removal does not shift the indices still to be visited.
        for (qsizetype i = current.size(); i-- > 0;) {
            if (!target.contains(current[i]))
                current.removeAt(i);
        }
        for (qsizetype i = 0; i < target.size(); ++i) {
            if (i < current.size() && current[i] == target[i])
                continue;
            // From k0, k1, k2 to k0, k9, k2, k1: k9 is inserted, then k2 is wanted where k1 stands
            // but is already further down, so this is a move. A repeated key in the target ends
            // here as well.
            if (current.contains(target[i]) || other.contains(target[i]))
                return false;
            current.insert(i, target[i]);
        }
        return true;
    }

    void hardReset(const QStringList &items)
    {
        resetFrom(items);
        ++resets;
    }
};

TEST_F(AnimatedListModelTest, AnySequenceOfUpdatesEndsAsTheStepByStepRulesSay)
{
    // A fixed seed with an engine defined by the standard gives the same sequence on every run, so
    // a failing step number can be reproduced.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1; the lower limit of 1 avoids a division by zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(std::max(1, n))); };
    int next = 0;
    // No key is handed out twice, so the random lists never contain a repeated key.
    const auto fresh = [&] { return QStringLiteral("n%1").arg(next++); };
    QStringList items;
    for (int i = 0; i < 30; ++i)
        items.append(fresh());
    ReferenceList reference;
    reference.resetFrom(items);
    std::vector<Item> initial;
    for (const QString &key : items)
        initial.push_back({key, 0});
    create(initial);

    for (int step = 0; step < 3000; ++step) {
        switch (pick(9)) {
        case 0: // live messages
            for (int i = pick(4); i >= 0; --i)
                items.append(fresh());
            break;
        case 1: // trimming
            // Limited to the list's size, so trimming a short list leaves it empty.
            items = items.mid(std::min<qsizetype>(items.size(), pick(4)));
            break;
        case 2: // a hidden entry
            if (!items.isEmpty())
                items.removeAt(pick(static_cast<int>(items.size())));
            break;
        case 3: // an older page
            for (int i = pick(5); i >= 0; --i)
                items.prepend(fresh());
            break;
        case 4: // an entry restored in the middle
            // One more than the size, so the new entry can also go at the end or into an empty
            // list.
            items.insert(pick(static_cast<int>(items.size()) + 1), fresh());
            break;
        case 5: // a rare reorder
            if (items.size() > 2 && pick(4) == 0)
                items.swapItemsAt(pick(static_cast<int>(items.size())), pick(static_cast<int>(items.size())));
            break;
        case 6: // the reader scrolls or comes back
            // Turns following on and off, so updates run both with and without animation. The
            // resulting keys must be the same either way.
            if (pick(2) == 0)
                model.wheel(-static_cast<double>(pick(200)));
            else
                controller().jumpToTail();
            break;
        case 7: // time passes
            // Up to 299 ms, so later updates meet animations at their start, part way through or
            // already finished.
            now += std::chrono::milliseconds(pick(300));
            model.advance(now);
            break;
        default:
            if (pick(20) == 0)
                items.clear();
            break;
        }
        reference.update(items);
        std::vector<Item> current;
        for (const QString &key : items)
            current.push_back({key, 0});
        update(current);
        ASSERT_EQ(model.tailKeys(), reference.tail) << "step " << step;
        ASSERT_EQ(model.headKeys(), reference.head) << "step " << step;
        ASSERT_EQ(model.anchorKey(), reference.anchor.value_or(QString())) << "step " << step;
        ASSERT_EQ(model.resetCount(), static_cast<quint64>(reference.resets)) << "step " << step;
    }
    settle();
    // entryCount also includes rows that are still leaving, so it matches the reference only after
    // settle.
    EXPECT_EQ(model.entryCount(), reference.head.size() + reference.tail.size());
}

TEST(LiveScrollController, KeepsTheEndInViewOnlyWhileFollowing)
{
    LumoraLiveScrollController controller;
    EXPECT_TRUE(controller.isAtTail()); // no position yet
    controller.attach(0, 100);
    controller.applyContentDimensions(0, 400);
    controller.jumpTo(400);
    // The result tells whether the view was moved to keep up with the end. With unchanged extents
    // there is nothing to follow.
    EXPECT_FALSE(controller.applyContentDimensions(0, 400));
    EXPECT_TRUE(controller.applyContentDimensions(0, 450));
    EXPECT_DOUBLE_EQ(controller.pixels(), 450);
    EXPECT_TRUE(controller.applyContentDimensions(0, 420)); // shrinking moves back too
    EXPECT_DOUBLE_EQ(controller.pixels(), 420);

    controller.setFollowTail(false);
    controller.jumpTo(300);
    EXPECT_FALSE(controller.applyContentDimensions(0, 900));
    EXPECT_DOUBLE_EQ(controller.pixels(), 300);
    // The position is cut from 300 to 250 because the content ends there, yet the result is false:
    // limiting is not reported as following.
    EXPECT_FALSE(controller.applyContentDimensions(0, 250)); // only limited to the extents
    EXPECT_DOUBLE_EQ(controller.pixels(), 250);
}

TEST(LiveScrollController, CountsTwoPixelsFromTheEndAsAtTheTail)
{
    LumoraLiveScrollController controller;
    controller.attach(0, 100);
    // Turned off before the extents are set, so the controller does not move to the end by itself.
    // The limit is inclusive: 498 is exactly 2 px from 500, while 497.9 is just outside.
    controller.setFollowTail(false);
    controller.applyContentDimensions(0, 500);
    controller.jumpTo(498);
    EXPECT_TRUE(controller.isAtTail());
    controller.jumpTo(497.9);
    EXPECT_FALSE(controller.isAtTail());
    QSignalSpy follow(&controller, &LumoraLiveScrollController::followTailChanged);
    controller.jumpToTail();
    EXPECT_TRUE(controller.followTail());
    EXPECT_DOUBLE_EQ(controller.pixels(), 500);
    EXPECT_EQ(follow.count(), 1);
}

TEST(AnimatedListModelController, AnOwnersControllerReplacesTheOwnedOneAndKeepsThePosition)
{
    Model model;
    model.reset(ItemSource(range(0, 50)));
    model.setViewportExtent(100);
    model.applyInitialTail();
    LumoraLiveScrollController *owned = model.controller();
    const double pixels = owned->pixels();
    // Becomes null when the controller is deleted, which shows that the model disposed of its own
    // one. The raw pointer must not be used after the exchange.
    QPointer<LumoraLiveScrollController> ownedAlive(owned);

    LumoraLiveScrollController given;
    model.setController(&given);
    EXPECT_EQ(model.controller(), &given);
    EXPECT_TRUE(ownedAlive.isNull());
    EXPECT_TRUE(given.hasPosition());
    EXPECT_DOUBLE_EQ(given.pixels(), pixels);
    // Detaches the owner's controller, which then has no position. It is a local declared after
    // the model and so destroyed before it, which makes letting go of it here matter.
    model.setController(nullptr);
    EXPECT_FALSE(given.hasPosition());
    EXPECT_NE(model.controller(), &given);
}

} // namespace
