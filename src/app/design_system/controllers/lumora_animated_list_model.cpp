/*
 * Keeps the rows of a scrolling list with their heights and enter and leave animations, and tells
 * a view where to draw them. Rows lie in two segments around offset 0: the tail grows down and the
 * head grows up into negative offsets, so rows added before the anchor key do not move the tail.
 * setItems compares a new source with both segments and rebuilds everything on a reorder, while
 * advance moves the animations on. Geometry changes follow one order: capture reading anchors,
 * change entries, relayout, emit changed. The controller holds the scroll offset and whether the
 * list follows its end.
 */
#include "app/design_system/controllers/lumora_animated_list_model.h"

#include "app/design_system/controllers/lumora_live_scroll_controller.h"

#include <QEasingCurve>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Height and offset differences up to this size count as rounding: they cause no relayout and do
// not end following.
constexpr double precisionErrorTolerance = 1e-10;
// How far a leaving entry moves up while it shrinks, as a share of its height.
constexpr double leavingShift = 0.18;
// Entries kept as reading anchors while the list does not follow.
constexpr std::size_t readingAnchorCount = 3;

double enteringCurve(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(t);
}

// Used with a progress that runs from 1 down to 0. It is slow at both ends: 0.5 gives 0.5, but
// 0.25 gives only 0.0625.
double leavingCurve(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(t);
}

} // namespace

// The slice of a source that one segment should show, in that segment's own order. It points to
// the source without owning it, so it must not outlive the call that received the source.
struct LumoraAnimatedListModel::Target {
    const Source *source = nullptr;
    qsizetype begin = 0;
    qsizetype count = 0;
    bool reversed = false;

    // The head is stored from the anchor outwards. With begin 0 and count 3, reversed, the indices
    // 0, 1, 2 read the source items 2, 1, 0.
    qsizetype sourceIndex(qsizetype i) const { return reversed ? begin + count - 1 - i : begin + i; }
    const QString &keyAt(qsizetype i) const { return source->keyAt(sourceIndex(i)); }
};

// Brings the running sums of slot heights up to date, on demand. prefix[i] is the total of the
// first i slots, so heights 10, 20, 30 give 0, 10, 30, 60. Sums before dirtyFrom still hold and
// are reused; any change to a slot height must therefore mark its entry dirty.
void LumoraAnimatedListModel::Segment::ensurePrefix() const
{
    const std::size_t n = entries.size();
    // Another number of entries needs another array length, and then all sums are computed afresh.
    if (prefix.size() != n + 1) {
        prefix.resize(n + 1);
        dirtyFrom = 0;
    }
    if (dirtyFrom >= n + 1)
        return;
    prefix[0] = 0;
    for (std::size_t i = std::max<std::size_t>(dirtyFrom, 1); i <= n; ++i)
        prefix[i] = prefix[i - 1] + slotHeight(entries[i - 1]);
    // One past the last index stands for "nothing to do" and meets the early return above.
    dirtyFrom = n + 1;
}

// An empty segment yields 0, because its prefix still holds the one leading zero.
double LumoraAnimatedListModel::Segment::extent() const
{
    ensurePrefix();
    return prefix.back();
}

// Passing null makes the model create a controller of its own, so the other methods can use
// _controller without a null test.
LumoraAnimatedListModel::LumoraAnimatedListModel(QObject *parent) : QObject(parent)
{
    setController(nullptr);
}

// Disconnecting comes first, so that neither detach nor the end of the owned controller calls back
// into a model being destroyed. A controller from outside is only detached; its owner deletes it.
LumoraAnimatedListModel::~LumoraAnimatedListModel()
{
    if (_controller) {
        QObject::disconnect(_controller, nullptr, this, nullptr);
        if (_controller != _ownedController.get())
            _controller->detach();
    }
}

// Switches to the given controller, or to one owned by the model when given null, and carries the
// scroll offset over. Asking for the controller already in use, or for an own one while that is in
// use, changes nothing.
void LumoraAnimatedListModel::setController(LumoraLiveScrollController *controller)
{
    LumoraLiveScrollController *const current = _controller.data();
    if (controller != nullptr && controller == current)
        return;
    if (controller == nullptr && current != nullptr && current == _ownedController.get())
        return;

    // Stays empty if the old controller never had a position. The new one is then left as it came,
    // and the first setViewportExtent attaches it if needed.
    std::optional<double> pixels;
    if (current) {
        QObject::disconnect(current, nullptr, this, nullptr);
        if (current->hasPosition())
            pixels = current->pixels();
        current->detach();
    }
    // Keeps the model's former own controller alive until this call ends, after the new one is
    // connected and the signals have gone out.
    std::unique_ptr<LumoraLiveScrollController> retired;
    if (controller) {
        retired = std::move(_ownedController);
        _controller = controller;
    } else {
        _ownedController = std::make_unique<LumoraLiveScrollController>();
        _controller = _ownedController.get();
    }
    connect(_controller, &LumoraLiveScrollController::scrolled, this,
            &LumoraAnimatedListModel::onControllerScrolled);
    connect(_controller, &LumoraLiveScrollController::followTailChanged, this,
            &LumoraAnimatedListModel::publishLiveEdge);
    connect(_controller, &QObject::destroyed, this, [this] {
        // An owner's controller went away while we still used it.
        if (!_ownedController)
            setController(nullptr);
    });
    // The offset itself is kept, so relayout gets no anchors and only sets the scroll range on the
    // new controller.
    if (pixels) {
        _controller->attach(*pixels, _viewport);
        relayout({});
    }
    publishLiveEdge();
    emit changed();
}

// Paddings and growInPlace act at once. Entries already present keep their heights, and running
// animations keep the duration stored in them; a new estimate or duration applies to later ones.
void LumoraAnimatedListModel::setOptions(const Options &options)
{
    const auto anchors = captureReadingAnchors();
    _options = options;
    relayout(anchors);
    emit changed();
}

// Replaces the list without animation and without holding the reader's place. Unlike hardReset it
// neither counts as a reset nor asks for a jump to the tail.
void LumoraAnimatedListModel::reset(const Source &items)
{
    resetFrom(items);
    relayout({});
    emit changed();
}

// Splits the items at the anchor key and brings each segment in line. With items A B C D and
// anchor C, the head gets B, A and the tail gets C, D. Items put before A later extend the head
// only.
void LumoraAnimatedListModel::setItems(const Source &items, TimePoint now)
{
    const auto anchors = captureReadingAnchors();
    const qsizetype n = items.count();
    if (n == 0) {
        const Target empty{&items, 0, 0, false};
        // Both segments are emptied, with a leave animation if the list follows. Dropping the
        // anchor lets the next filled list choose its own first item.
        if (synchronizeSegment(Part::head, empty, now) && synchronizeSegment(Part::tail, empty, now)) {
            _hasAnchor = false;
            _anchorKey.clear();
        }
        relayout(anchors);
        emit changed();
        return;
    }

    if (!_hasAnchor) {
        _anchorKey = items.keyAt(0);
        _hasAnchor = true;
    }
    qsizetype a = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (items.keyAt(i) == _anchorKey) {
            a = i;
            break;
        }
    }
    // Typical for a list trimmed at the start: tail C D E and new items D E F make D the anchor.
    // Nothing then lies before it, so the head is emptied.
    if (a < 0) {
        // The anchor went: the first item that is still in the tail takes its place.
        for (qsizetype i = 0; i < n; ++i) {
            if (_tail.liveKeys.contains(items.keyAt(i))) {
                a = i;
                break;
            }
        }
        if (a < 0) {
            // No item of the tail is left to hold on to, so there is no common place to compare
            // from.
            _anchorKey = items.keyAt(0);
            hardReset(items);
            relayout(anchors);
            emit changed();
            return;
        }
        _anchorKey = items.keyAt(a);
    }

    const bool synced = synchronizeSegment(Part::head, Target{&items, 0, a, true}, now)
                        && synchronizeSegment(Part::tail, Target{&items, a, n - a, false}, now);
    // A failed comparison may leave a segment half changed, so it must be followed by a full
    // rebuild. The anchors captured at the start still work, since relayout can find them by key.
    if (!synced)
        hardReset(items);
    relayout(anchors);
    emit changed();
}

// Turns the live entries of one segment into the target, trying the cheapest way first. Entries
// that are leaving stay among the others until their animation ends, so every step has to skip
// them. Returns false if a key sits at another place or occurs twice; some changes may already
// have been made by then.
bool LumoraAnimatedListModel::synchronizeSegment(Part part, const Target &target, TimePoint now)
{
    Segment &seg = segment(part);
    const Segment &other = segment(part == Part::head ? Part::tail : Part::head);
    std::vector<Entry> &entries = seg.entries;
    const Source &source = *target.source;

    // The entry keeps its id and its old height, so the row stays in place until it is measured
    // again. The higher revision marks the new content.
    const auto replaceIfChanged = [&](Entry &entry, qsizetype targetIndex) {
        const qsizetype sourceIndex = target.sourceIndex(targetIndex);
        if (source.sameItem(sourceIndex, entry.payload))
            return;
        entry.payload = source.payloadAt(sourceIndex);
        ++entry.revision;
        entry.measured = false;
    };

    // 1. The same keys in the same order: only changed items are swapped.
    if (seg.liveKeys.size() == target.count) {
        // liveKeys holds exactly the keys of the entries that are not leaving. Equal counts
        // therefore also keep i within the target.
        bool same = true;
        qsizetype i = 0;
        for (const Entry &entry : entries) {
            if (entry.motion == Motion::leaving)
                continue;
            if (entry.key != target.keyAt(i++)) {
                same = false;
                break;
            }
        }
        if (same) {
            // Payloads are touched only after all keys have matched, so a mismatch hands unchanged
            // entries to the steps below.
            i = 0;
            for (Entry &entry : entries) {
                if (entry.motion != Motion::leaving)
                    replaceIfChanged(entry, i++);
            }
            return true;
        }
    }

    const bool follow = _controller->followTail();
    // Inserts a target item at an index of entries, leaving ones included. Only a following list
    // animates it: the slot starts at height 0 and grows. For a reader further up, the row takes
    // its full height at once and the anchors hold the view still.
    const auto insertAt = [&](std::size_t place, qsizetype targetIndex) {
        Entry entry = makeEntry(source, target.sourceIndex(targetIndex));
        if (follow && _options.insertDuration.count() > 0) {
            entry.motion = Motion::entering;
            entry.motionStart = now;
            entry.motionDuration = _options.insertDuration;
            entry.startProgress = 0;
            entry.progress = 0;
            entry.value = 0;
            ++_animating;
            _tallestMoving = std::max(_tallestMoving, entry.height);
        }
        // The key has to be recorded before the entry is moved into the vector.
        seg.liveKeys.insert(entry.key);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
        seg.markDirty(place);
    };

    // 2. The usual live case, found without hashing the whole list: some
    // entries trimmed at the start, the rest in place, new ones at the end.
    // It gives exactly what the general steps below would.
    {
        // Positions of the entries that are not leaving. With live A B C D and target C D E,
        // trimmed is 2 and kept is 2: B and A leave and E is appended.
        std::vector<std::size_t> live;
        live.reserve(static_cast<std::size_t>(seg.liveKeys.size()));
        for (std::size_t p = 0; p < entries.size(); ++p) {
            if (entries[p].motion != Motion::leaving)
                live.push_back(p);
        }
        const std::size_t liveCount = live.size();
        std::size_t trimmed = liveCount;
        if (target.count > 0) {
            const QString &first = target.keyAt(0);
            for (std::size_t r = 0; r < liveCount; ++r) {
                if (entries[live[r]].key == first) {
                    trimmed = r;
                    break;
                }
            }
        } else {
            trimmed = liveCount;
        }
        // If the first target key is not live, nothing is kept: every old entry would leave and
        // every target item be added, provided that the checks below find no old key among them.
        const std::size_t kept = liveCount - trimmed;
        // Tested first, so that the loop never reads a target key past the end.
        bool simple = static_cast<qsizetype>(kept) <= target.count;
        for (std::size_t j = 0; simple && j < kept; ++j)
            simple = entries[live[trimmed + j]].key == target.keyAt(static_cast<qsizetype>(j));
        if (simple) {
            QSet<QString> added;
            for (qsizetype j = static_cast<qsizetype>(kept); simple && j < target.count; ++j) {
                const QString &key = target.keyAt(j);
                // A key that is still live in either segment, or repeated among the new ones, is
                // no plain append. Nothing has been changed yet, so the general steps start from
                // intact entries.
                simple = !seg.liveKeys.contains(key) && !other.liveKeys.contains(key) && !added.contains(key);
                added.insert(key);
            }
        }
        if (simple) {
            // Updates come before removals, and removals run from the back: startLeaving may erase
            // an entry at once, which shifts the positions stored in live for all entries after
            // it.
            for (std::size_t j = 0; j < kept; ++j)
                replaceIfChanged(entries[live[trimmed + j]], static_cast<qsizetype>(j));
            for (std::size_t r = trimmed; r-- > 0;)
                startLeaving(seg, live[r], now);
            for (qsizetype j = static_cast<qsizetype>(kept); j < target.count; ++j)
                insertAt(entries.size(), j);
            return true;
        }
    }

    // 3. Removals, from the last entry to the first.
    QSet<QString> targetKeys;
    targetKeys.reserve(target.count);
    for (qsizetype i = 0; i < target.count; ++i)
        targetKeys.insert(target.keyAt(i));
    // Going backwards keeps the indices still to be visited valid when an entry is erased.
    for (std::size_t p = entries.size(); p-- > 0;) {
        if (entries[p].motion != Motion::leaving && !targetKeys.contains(entries[p].key))
            startLeaving(seg, p, now);
    }

    // 4. Insertions in target order; a key found at another place is a reorder.
    std::size_t p = 0;
    for (qsizetype i = 0; i < target.count; ++i) {
        // New entries go behind leaving ones at the same spot. With A, leaving X, B and the target
        // A N B, N lands between X and B.
        while (p < entries.size() && entries[p].motion == Motion::leaving)
            ++p;
        const QString &key = target.keyAt(i);
        if (p < entries.size() && entries[p].key == key) {
            replaceIfChanged(entries[p], i);
            ++p;
            continue;
        }
        // Step 3 has removed the live keys that are not in the target, so a live key that is not
        // at p belongs elsewhere: it was moved, repeated, or sits in the other segment.
        if (seg.liveKeys.contains(key) || other.liveKeys.contains(key))
            return false;
        insertAt(p, i);
        ++p;
    }
    return true;
}

// An entry not yet measured gets the average of the heights measured so far, so 40 and 60 give 50;
// before the first measurement it gets the estimate from the options. Each entry takes a fresh id,
// even when its key was here before.
LumoraAnimatedListModel::Entry LumoraAnimatedListModel::makeEntry(const Source &items, qsizetype index)
{
    Entry entry;
    entry.id = _nextId++;
    entry.key = items.keyAt(index);
    entry.payload = items.payloadAt(index);
    entry.height = _measuredCount > 0 ? _measuredSum / static_cast<double>(_measuredCount)
                                      : _options.estimatedRowHeight;
    return entry;
}

// Takes an entry out of the live set and either erases it or starts its leave animation. The entry
// must not be leaving already. Callers that remove several go from the last index to the first,
// because an erase shifts what follows.
void LumoraAnimatedListModel::startLeaving(Segment &seg, std::size_t index, TimePoint now)
{
    Entry &entry = seg.entries[index];
    // The key is free from here on, so an item with the same key can come back as a new entry
    // while the old one still shrinks.
    seg.liveKeys.remove(entry.key);
    seg.markDirty(index);
    const bool animate = _controller->followTail() && _options.removeDuration.count() > 0;
    if (!animate) {
        // An entry removed in the middle of its entrance was counted as animating and has to be
        // taken off the count.
        if (entry.motion != Motion::none)
            --_animating;
        seg.entries.erase(seg.entries.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    // An entering entry is already counted and only changes direction.
    if (entry.motion == Motion::none)
        ++_animating;
    _tallestMoving = std::max(_tallestMoving, entry.height);
    entry.motion = Motion::leaving;
    entry.motionStart = now;
    entry.motionDuration = _options.removeDuration;
    // Leaving goes on from where an unfinished entrance stood: from progress 0.4 it takes 40% of
    // the remove duration.
    entry.startProgress = entry.progress;
}

// Rebuilds the list without animation. All items go into the tail, the head becomes empty and the
// first key becomes the anchor.
void LumoraAnimatedListModel::resetFrom(const Source &items)
{
    // Heights known by key outlive the rebuild, so rows keep their size and a reading anchor finds
    // its row at a fitting offset.
    QHash<QString, double> heights;
    for (const Segment *seg : {&_head, &_tail}) {
        for (const Entry &entry : seg->entries) {
            if (entry.motion != Motion::leaving)
                heights.insert(entry.key, entry.height);
        }
    }
    for (Segment *seg : {&_head, &_tail}) {
        seg->entries.clear();
        seg->liveKeys.clear();
        seg->markDirty(0);
    }
    _animating = 0;
    const qsizetype n = items.count();
    _tail.entries.reserve(static_cast<std::size_t>(n));
    _tail.liveKeys.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (_tail.liveKeys.contains(items.keyAt(i)))
            continue; // a repeated key: the first one wins
        Entry entry = makeEntry(items, i);
        if (const auto known = heights.constFind(entry.key); known != heights.constEnd())
            entry.height = *known;
        _tail.liveKeys.insert(entry.key);
        _tail.entries.push_back(std::move(entry));
    }
    _hasAnchor = n > 0;
    _anchorKey = n > 0 ? items.keyAt(0) : QString();
}

// The rebuild used when a comparison fails. It is counted, and it leaves a request for a jump that
// takePendingTailJump hands out.
void LumoraAnimatedListModel::hardReset(const Source &items)
{
    resetFrom(items);
    ++_resetCount;
    _pendingTailJump = true;
}

// Reading the request clears it, so that it is acted on once. Several resets before the call merge
// into one.
bool LumoraAnimatedListModel::takePendingTailJump()
{
    return std::exchange(_pendingTailJump, false);
}

// The first call gives an unattached controller its position, at the top of the content; until
// then relayout does nothing. The anchors are taken with the old extent, and a negative extent
// counts as 0.
void LumoraAnimatedListModel::setViewportExtent(double extent)
{
    const auto anchors = captureReadingAnchors();
    _viewport = std::max(0.0, extent);
    if (!_controller->hasPosition())
        _controller->attach(contentTop(), _viewport);
    _controller->setViewportExtent(_viewport);
    relayout(anchors);
    emit changed();
}

double LumoraAnimatedListModel::viewportExtent() const
{
    return _viewport;
}

// Moves all animations to the time `now` and returns whether any are still running, so a caller
// can stop its timer on false. With nothing to animate it emits no signal.
bool LumoraAnimatedListModel::advance(TimePoint now)
{
    if (_animating == 0)
        return false;
    const auto anchors = captureReadingAnchors();
    // Built up again from the entries that are still moving after this step, as finished ones no
    // longer widen the search in appendPlacements.
    _tallestMoving = 0;
    for (Segment *seg : {&_head, &_tail}) {
        std::vector<Entry> &entries = seg->entries;
        for (std::size_t p = entries.size(); p-- > 0;) {
            Entry &entry = entries[p];
            if (entry.motion == Motion::none)
                continue;
            const double duration = static_cast<double>(entry.motionDuration.count());
            const double elapsed = static_cast<double>((now - entry.motionStart).count());
            // A time before the start counts as no time passed, and a duration of zero ends the
            // motion in this step.
            const double run = duration > 0 ? std::max(0.0, elapsed) / duration : 1.0;
            seg->markDirty(p);
            if (entry.motion == Motion::entering) {
                // Halfway through its duration a row has progress 0.5 and value 0.875, so a row 40
                // high takes up 35.
                entry.progress = std::min(1.0, entry.startProgress + run);
                if (entry.progress >= 1.0) {
                    entry.motion = Motion::none;
                    entry.value = 1;
                    --_animating;
                    continue;
                }
                entry.value = std::clamp(enteringCurve(entry.progress), 0.0, 1.0);
            } else {
                // After three quarters of the duration, a row that began at progress 1 stands at
                // 0.25 with value 0.0625: of a height of 40, its slot keeps 2.5.
                entry.progress = std::max(0.0, entry.startProgress - run);
                if (entry.progress <= 0.0) {
                    // The entry goes for good here. The backward loop makes this safe for the
                    // entries still to be visited.
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(p));
                    --_animating;
                    continue;
                }
                entry.value = std::clamp(leavingCurve(entry.progress), 0.0, 1.0);
            }
            _tallestMoving = std::max(_tallestMoving, entry.height);
        }
    }
    relayout(anchors);
    emit changed();
    return _animating > 0;
}

// For callers that know only the id. The tail is searched first, and an id that is no longer
// present is ignored.
void LumoraAnimatedListModel::setMeasuredHeight(quint64 id, double height)
{
    for (Part part : {Part::tail, Part::head}) {
        if (const auto index = locate(part, id, 0)) {
            setMeasuredHeights({Measurement{id, part, *index, height}});
            return;
        }
    }
}

// Applies a batch with a single relayout and at most one changed signal. The anchors must be taken
// before the first height is written, because their offsets come from the old layout.
void LumoraAnimatedListModel::setMeasuredHeights(const std::vector<Measurement> &measurements)
{
    const auto anchors = captureReadingAnchors();
    bool changedHeight = false;
    for (const Measurement &m : measurements) {
        Part part = m.part;
        std::optional<std::size_t> index = locate(part, m.id, m.indexHint);
        if (!index) {
            // The part and index given are only a starting point; the other segment is tried
            // before the measurement is dropped.
            part = part == Part::head ? Part::tail : Part::head;
            index = locate(part, m.id, 0);
        }
        if (!index)
            continue;
        Segment &seg = segment(part);
        Entry &entry = seg.entries[*index];
        const double height = std::max(0.0, m.height);
        // Feeds the average that makeEntry uses. A repeated report for a measured entry is not
        // added, but one after a content change is, so the average is over measurements and not
        // over entries.
        if (!entry.measured) {
            _measuredSum += height;
            ++_measuredCount;
        }
        entry.measured = true;
        if (std::abs(entry.height - height) > precisionErrorTolerance) {
            entry.height = height;
            seg.markDirty(*index);
            changedHeight = true;
        }
    }
    // Entries may have become measured without any height changing; the layout still holds then,
    // and no signal is sent.
    if (!changedHeight)
        return;
    relayout(anchors);
    emit changed();
}

// Asks for new measurements but keeps the present heights as estimates, so nothing moves and no
// signal is sent. Old measurements stay in the average.
void LumoraAnimatedListModel::invalidateMeasurements()
{
    for (Segment *seg : {&_head, &_tail}) {
        for (Entry &entry : seg->entries)
            entry.measured = false;
    }
}

// Finds an entry by id, first near the hint and then in the whole segment. A hint past the end is
// pulled back to the last entry; hint 100 in a long list tries 84 to 116 first.
std::optional<std::size_t> LumoraAnimatedListModel::locate(Part part, quint64 id, std::size_t hint) const
{
    const std::vector<Entry> &entries = segment(part).entries;
    const std::size_t n = entries.size();
    if (n == 0)
        return std::nullopt;
    hint = std::min(hint, n - 1);
    // Structural changes move entries by a few places at a time.
    constexpr std::size_t window = 16;
    const std::size_t lo = hint > window ? hint - window : 0;
    const std::size_t hi = std::min(n, hint + window + 1);
    for (std::size_t i = lo; i < hi; ++i) {
        if (entries[i].id == id)
            return i;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The space an entry takes up now: its full height at rest, the animated share of it while it
// moves.
double LumoraAnimatedListModel::slotHeight(const Entry &entry)
{
    return entry.motion == Motion::none ? entry.height : entry.height * entry.value;
}

// The tail counts down from 0 and the head up from it. Heights 10 and 20 give the tops 0 and 10 in
// the tail, but -10 and -30 in the head, where index 0 lies just above offset 0.
double LumoraAnimatedListModel::slotTop(Part part, std::size_t index) const
{
    const Segment &seg = segment(part);
    seg.ensurePrefix();
    return part == Part::tail ? seg.prefix[index] : -seg.prefix[index + 1];
}

// Describes one row for drawing. The layout values are the slot that other rows make room for;
// paintTop is where the row is drawn, which differs from it only in motion.
LumoraAnimatedListModel::Placement LumoraAnimatedListModel::placementOf(Part part, std::size_t index) const
{
    const Entry &entry = segment(part).entries[index];
    Placement placement;
    placement.id = entry.id;
    placement.key = entry.key;
    placement.payload = entry.payload;
    placement.revision = entry.revision;
    placement.part = part;
    placement.index = index;
    placement.leaving = entry.motion == Motion::leaving;
    placement.measured = entry.measured;
    placement.layoutTop = slotTop(part, index);
    placement.layoutHeight = slotHeight(entry);
    placement.fullHeight = entry.height;
    placement.paintTop = placement.layoutTop;
    const double h = entry.height;
    const double v = entry.value;
    switch (entry.motion) {
    case Motion::none:
        break;
    case Motion::entering:
        if (part == Part::head) {
            // Slides down from one height above, the row aligned at the top.
            placement.paintTop = placement.layoutTop - (1 - v) * h;
        } else if (!_options.growInPlace) {
            // Slides up from one height below, the row aligned at the bottom.
            placement.paintTop = placement.layoutTop + (1 - v) * h;
            // With height 40 and value 0.25 the slot is 10 high, the row is drawn 30 below the
            // slot's top, and the content offset is -30.
            placement.contentOffset = placement.layoutHeight - h;
        }
        break;
    case Motion::leaving:
        // With height 40 and value 0.5 the row is drawn 0.5 * 0.18 * 40 = 3.6 above its slot.
        placement.paintTop = placement.layoutTop - (1 - v) * leavingShift * h;
        break;
    }
    return placement;
}

// Finds the candidates by binary search in the running sums, over a range widened by the tallest
// moving entry, and then keeps those that really meet the range.
void LumoraAnimatedListModel::appendPlacements(Part part, double from, double to,
                                               std::vector<Placement> &out) const
{
    const Segment &seg = segment(part);
    seg.ensurePrefix();
    const std::vector<double> &prefix = seg.prefix;
    const std::size_t n = seg.entries.size();
    if (n == 0)
        return;
    // Moving entries may be drawn up to one height away from their slot.
    const double lo = from - _tallestMoving;
    const double hi = to + _tallestMoving;
    std::size_t first = 0;
    std::size_t last = 0; // exclusive
    if (part == Part::tail) {
        // From the first entry whose end reaches lo. With heights 10, 20, 30, nothing moving and
        // the range 12 to 25, first is 1 and last is 2, so only the entry from 10 to 30 is looked
        // at.
        first = static_cast<std::size_t>(std::lower_bound(prefix.begin() + 1, prefix.end(), lo) - (prefix.begin() + 1));
        last = static_cast<std::size_t>(std::lower_bound(prefix.begin(), prefix.end() - 1, hi) - prefix.begin());
    } else {
        // Head slot j spans [-prefix[j + 1], -prefix[j]].
        first = static_cast<std::size_t>(std::lower_bound(prefix.begin() + 1, prefix.end(), -hi) - (prefix.begin() + 1));
        // Head offsets are the sums negated, so both bounds change sign and role: the range -25 to
        // -12 searches the sums for 12 and 25.
        last = static_cast<std::size_t>(std::upper_bound(prefix.begin(), prefix.end() - 1, -lo) - prefix.begin());
    }
    // A row counts if either its slot or its drawn area meets the range. A slot without height
    // counts when its top lies inside, so a row just inserted at value 0 is reported too.
    const auto meets = [&](const Placement &p) {
        const double slotEnd = p.layoutTop + p.layoutHeight;
        const double paintEnd = p.paintTop + p.layoutHeight;
        const bool slotMeets = p.layoutTop < to && (slotEnd > from || (p.layoutHeight <= 0 && p.layoutTop >= from));
        return slotMeets || (p.layoutHeight > 0 && p.paintTop < to && paintEnd > from);
    };
    const std::size_t start = out.size();
    for (std::size_t i = first; i < last && i < n; ++i) {
        Placement placement = placementOf(part, i);
        if (meets(placement))
            out.push_back(std::move(placement));
    }
    // Head entries were visited upwards from the anchor. Only the part added here is turned round,
    // so the output runs from top to bottom.
    if (part == Part::head)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

// Head before tail gives all rows from top to bottom across both segments.
std::vector<LumoraAnimatedListModel::Placement> LumoraAnimatedListModel::placements(double from, double to) const
{
    std::vector<Placement> out;
    appendPlacements(Part::head, from, to, out);
    appendPlacements(Part::tail, from, to, out);
    return out;
}

// Zero or negative: the head and the top padding lie above offset 0.
double LumoraAnimatedListModel::contentTop() const
{
    return -(_head.extent() + std::max(0.0, _options.topPadding));
}

double LumoraAnimatedListModel::contentBottom() const
{
    return _tail.extent() + std::max(0.0, _options.bottomPadding);
}

// Notes the first visible rows and their distance from the top of the view, for relayout to
// restore. Several are kept in case the first one is removed. The result is empty while the list
// follows its end, as then no reading place is to be held.
std::vector<LumoraAnimatedListModel::ReadingAnchor> LumoraAnimatedListModel::captureReadingAnchors() const
{
    std::vector<ReadingAnchor> anchors;
    if (!_controller->hasPosition() || _controller->followTail())
        return anchors;
    const double top = _controller->pixels();
    // A height of at least 1 lets a view without extent still find the row at its top.
    for (const Placement &p : placements(top, top + std::max(_viewport, 1.0))) {
        if (p.leaving || p.layoutHeight <= 0)
            continue;
        anchors.push_back(ReadingAnchor{p.id, p.key, p.part, p.index, p.layoutTop - top});
        if (anchors.size() == readingAnchorCount)
            break;
    }
    return anchors;
}

// Gives the controller the new scroll range and puts the first surviving anchor back at its old
// distance from the top of the view. With content from -50 to 400 and a view of 300, the range is
// -50 to 100.
void LumoraAnimatedListModel::relayout(const std::vector<ReadingAnchor> &anchors)
{
    if (!_controller->hasPosition())
        return;
    const double minExtent = contentTop();
    _controller->applyContentDimensions(minExtent, contentBottom() - _viewport);
    if (_controller->followTail())
        return;
    for (const ReadingAnchor &anchor : anchors) {
        std::optional<Part> part;
        std::optional<std::size_t> index = locate(anchor.part, anchor.id, anchor.hint);
        if (index) {
            part = anchor.part;
        } else {
            // Entries got new identities (a reset): find the key again.
            for (Part candidate : {Part::tail, Part::head}) {
                const std::vector<Entry> &entries = segment(candidate).entries;
                for (std::size_t i = 0; i < entries.size() && !index; ++i) {
                    if (entries[i].motion != Motion::leaving && entries[i].key == anchor.key)
                        index = i;
                }
                if (index) {
                    part = candidate;
                    break;
                }
            }
        }
        // A row that is gone or on its way out cannot hold the place, so the next anchor is tried.
        // If none is left, no correction is made.
        if (!index || segment(*part).entries[*index].motion == Motion::leaving)
            continue;
        // A row whose top stood at 90 with the view at 100 has screen offset -10. If its top is
        // now 130, the view goes to 140 and the row looks unmoved.
        _controller->correctPixels(slotTop(*part, *index) - anchor.screenOffset);
        return;
    }
}

// Ends following as soon as the offset is away from the tail, whichever caller scrolled.
void LumoraAnimatedListModel::onControllerScrolled()
{
    if (_controller->hasPosition() && _controller->followTail() && !_controller->isAtTail())
        _controller->setFollowTail(false);
    publishLiveEdge();
    emit changed();
}

// Switching on also moves to the end of the content; switching off leaves the offset alone.
void LumoraAnimatedListModel::setFollowTail(bool follow)
{
    _controller->setFollowTail(follow);
    if (follow && _controller->hasPosition())
        _controller->jumpTo(_controller->maxScrollExtent());
    publishLiveEdge();
}

// Sends the signal only when the state differs from the last one sent. The new state is stored
// first, so a listener that calls back in gets no second signal.
void LumoraAnimatedListModel::publishLiveEdge()
{
    const bool following = _controller->followTail();
    if (following == _liveEdge)
        return;
    _liveEdge = following;
    emit liveEdgeChanged(following);
}

// Takes effect on the first call only, so later calls cannot pull a reader back to the end.
void LumoraAnimatedListModel::applyInitialTail()
{
    if (_initialTailApplied)
        return;
    _initialTailApplied = true;
    _controller->jumpToTail();
    publishLiveEdge();
}

bool LumoraAnimatedListModel::canScrollTowardsStart() const
{
    return _controller->hasPosition()
           && _controller->pixels() > _controller->minScrollExtent() + precisionErrorTolerance;
}

// Negative deltas go towards the start. Following is released before the jump, but only if there
// is room to move, so a list already at its start keeps following. endUserScroll turns following
// on again if the move ends at the tail.
void LumoraAnimatedListModel::wheel(double deltaPixels)
{
    if (!_controller->hasPosition())
        return;
    if (deltaPixels < 0 && canScrollTowardsStart())
        setFollowTail(false);
    _controller->jumpTo(_controller->pixels() + deltaPixels);
    endUserScroll();
}

void LumoraAnimatedListModel::beginUserScroll()
{
    _userScrolling = true;
}

// Only a real move towards the start releases following here. Reaching the tail does not switch it
// on again until endUserScroll.
void LumoraAnimatedListModel::userScrollTo(double pixels)
{
    if (!_controller->hasPosition())
        return;
    if (pixels < _controller->pixels() - precisionErrorTolerance && canScrollTowardsStart())
        setFollowTail(false);
    _controller->jumpTo(pixels);
}

// Where the scroll comes to rest decides: at the tail the list follows again, anywhere else
// onControllerScrolled ends following.
void LumoraAnimatedListModel::endUserScroll()
{
    _userScrolling = false;
    if (!_controller->hasPosition())
        return;
    if (_controller->isAtTail()) {
        setFollowTail(true);
        return;
    }
    onControllerScrolled();
}

// Runs from the anchor upwards, the reverse of the list order: items A B C D with anchor C give B,
// A.
QStringList LumoraAnimatedListModel::headKeys() const
{
    QStringList keys;
    for (const Entry &entry : _head.entries) {
        if (entry.motion != Motion::leaving)
            keys.append(entry.key);
    }
    return keys;
}

QStringList LumoraAnimatedListModel::tailKeys() const
{
    QStringList keys;
    for (const Entry &entry : _tail.entries) {
        if (entry.motion != Motion::leaving)
            keys.append(entry.key);
    }
    return keys;
}

// Counts leaving entries too, so it can exceed the number of items during an animation.
qsizetype LumoraAnimatedListModel::entryCount() const
{
    return static_cast<qsizetype>(_head.entries.size() + _tail.entries.size());
}

// Gives the top of the slot, not the drawn position, which may differ in motion. Leaving entries
// are passed over, since a newer entry may have the same key.
std::optional<double> LumoraAnimatedListModel::topOf(const QString &key) const
{
    for (Part part : {Part::tail, Part::head}) {
        const std::vector<Entry> &entries = segment(part).entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].motion != Motion::leaving && entries[i].key == key)
                return slotTop(part, i);
        }
    }
    return std::nullopt;
}
