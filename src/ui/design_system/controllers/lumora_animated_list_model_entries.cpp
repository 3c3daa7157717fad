// The live list model's entries: the items handed over, diffed into the two
// parts with their enter and leave animations, and each frame's motion.

#include "ui/design_system/controllers/lumora_animated_list_model.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"

#include <QEasingCurve>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

double enteringCurve(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(t);
}

double leavingCurve(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(t);
}

} // namespace

struct LumoraAnimatedListModel::Target {
    const Source *source = nullptr;
    qsizetype begin = 0;
    qsizetype count = 0;
    bool reversed = false;

    qsizetype sourceIndex(qsizetype i) const { return reversed ? begin + count - 1 - i : begin + i; }
    const QString &keyAt(qsizetype i) const { return source->keyAt(sourceIndex(i)); }
};

void LumoraAnimatedListModel::setItems(const Source &items, TimePoint now)
{
    // The owners hand over their whole list on every change of their data,
    // and often it is what the list shows already (the events panel's, on
    // each chat message): that lays out and paints nothing.
    const quint64 editsBefore = _edits;
    const bool hadAnchor = _hasAnchor;
    const QString anchorBefore = _anchorKey;
    const auto unchanged = [&] { return _edits == editsBefore && _hasAnchor == hadAnchor && _anchorKey == anchorBefore; };
    const auto anchors = captureReadingAnchors();
    const qsizetype n = items.count();
    if (n == 0) {
        const Target empty{&items, 0, 0, false};
        if (synchronizeSegment(Part::head, empty, now) && synchronizeSegment(Part::tail, empty, now)) {
            _hasAnchor = false;
            _anchorKey.clear();
        }
        if (unchanged())
            return;
        relayout(anchors);
        emit changed();
        return;
    }

    // The anchor is the first live entry of the tail, so the first item whose
    // key is live in the tail is the anchor itself when the anchor stayed, and
    // the entry that takes its place when it went. (Were the anchor further
    // down the new list, entries before it would have moved from the tail to
    // the head: a reorder, which resets the list either way.)
    qsizetype a = -1;
    if (!_hasAnchor) {
        _anchorKey = items.keyAt(0);
        _hasAnchor = true;
        a = 0;
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            if (_tail.liveKeys.contains(items.keyAt(i))) {
                a = i;
                break;
            }
        }
        if (a < 0) {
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
    if (!synced)
        hardReset(items);
    if (unchanged())
        return;
    relayout(anchors);
    emit changed();
}

bool LumoraAnimatedListModel::synchronizeSegment(Part part, const Target &target, TimePoint now)
{
    Segment &seg = segment(part);
    const Segment &other = segment(part == Part::head ? Part::tail : Part::head);
    std::deque<Entry> &entries = seg.entries;
    const Source &source = *target.source;

    const auto replace = [&](Entry &entry, qsizetype targetIndex) {
        ++_edits;
        entry.payload = source.payloadAt(target.sourceIndex(targetIndex));
        ++entry.revision;
        entry.measured = false;
    };
    const auto replaceIfChanged = [&](Entry &entry, qsizetype targetIndex) {
        if (!source.sameItem(target.sourceIndex(targetIndex), entry.payload))
            replace(entry, targetIndex);
    };
    // Whether the entry at `place` is target item i. The same item has the
    // same key, so the (possibly costly) key is read only for changed items,
    // which are then noted for replacement.
    const auto matches = [&](std::size_t place, qsizetype i, std::vector<std::pair<std::size_t, qsizetype>> &changed) {
        if (source.sameItem(target.sourceIndex(i), entries[place].payload))
            return true;
        if (!seg.keyEquals(place, target.keyAt(i)))
            return false;
        changed.emplace_back(place, i);
        return true;
    };

    // Live entries are found past the leaving ones (few, and known).
    const std::vector<std::size_t> leaving = leavingPlaces(part);
    struct LiveCursor {
        const std::vector<std::size_t> &leaving;
        std::size_t skipped = 0;
        // The place of the i-th live entry; i must not decrease between calls.
        std::size_t place(std::size_t i)
        {
            std::size_t p = i + skipped;
            while (skipped < leaving.size() && leaving[skipped] <= p) {
                ++skipped;
                ++p;
            }
            return p;
        }
    };
    const std::size_t liveCount = static_cast<std::size_t>(seg.liveKeys.size());
    std::vector<std::pair<std::size_t, qsizetype>> changed;

    // 1. The same keys in the same order: only changed items are swapped.
    if (static_cast<qsizetype>(liveCount) == target.count) {
        bool same = true;
        LiveCursor cursor{leaving};
        for (std::size_t i = 0; same && i < liveCount; ++i)
            same = matches(cursor.place(i), static_cast<qsizetype>(i), changed);
        if (same) {
            for (const auto &[place, i] : changed)
                replace(entries[place], i);
            return true;
        }
        changed.clear();
    }

    const bool animate = _controller->followTail() && _options.insertDuration.count() > 0;
    const auto insertAt = [&](std::size_t place, qsizetype targetIndex) {
        ++_edits;
        Entry entry = makeEntry(source, target.sourceIndex(targetIndex));
        seg.liveKeys.insert(entry.key);
        seg.insert(place, std::move(entry));
        if (animate)
            startEntering(part, place, now);
    };

    // 2. The usual live case, found without hashing the whole list: some
    // entries trimmed at the start, the rest in place, new ones at the end.
    // It gives exactly what the general steps below would.
    {
        std::vector<std::size_t> trimmedPlaces;
        std::size_t trimmed = liveCount;
        LiveCursor scan{leaving};
        for (std::size_t r = 0; r < liveCount; ++r) {
            const std::size_t place = scan.place(r);
            if (target.count > 0 && matches(place, 0, changed)) {
                trimmed = r;
                break;
            }
            trimmedPlaces.push_back(place);
        }
        const std::size_t kept = liveCount - trimmed;
        bool simple = static_cast<qsizetype>(kept) <= target.count;
        if (simple && kept > 0) {
            LiveCursor check{leaving};
            check.place(trimmed); // already matched above
            for (std::size_t j = 1; simple && j < kept; ++j)
                simple = matches(check.place(trimmed + j), static_cast<qsizetype>(j), changed);
        }
        if (simple) {
            QSet<QString> added;
            for (qsizetype j = static_cast<qsizetype>(kept); simple && j < target.count; ++j) {
                const QString &key = target.keyAt(j);
                simple = !seg.liveKeys.contains(key) && !other.liveKeys.contains(key) && !added.contains(key);
                added.insert(key);
            }
        }
        if (simple) {
            for (const auto &[place, i] : changed)
                replace(entries[place], i);
            for (std::size_t r = trimmedPlaces.size(); r-- > 0;)
                startLeaving(part, trimmedPlaces[r], now);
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
    for (std::size_t p = entries.size(); p-- > 0;) {
        if (entries[p].motion != Motion::leaving && !targetKeys.contains(entries[p].key))
            startLeaving(part, p, now);
    }

    // 4. Insertions in target order; a key found at another place is a reorder.
    std::size_t p = 0;
    for (qsizetype i = 0; i < target.count; ++i) {
        while (p < entries.size() && entries[p].motion == Motion::leaving)
            ++p;
        const QString &key = target.keyAt(i);
        if (p < entries.size() && seg.keyEquals(p, key)) {
            replaceIfChanged(entries[p], i);
            ++p;
            continue;
        }
        if (seg.liveKeys.contains(key) || other.liveKeys.contains(key))
            return false;
        insertAt(p, i);
        ++p;
    }
    return true;
}

std::vector<std::size_t> LumoraAnimatedListModel::leavingPlaces(Part part)
{
    const Segment &seg = segment(part);
    const std::size_t expected = seg.entries.size() - static_cast<std::size_t>(seg.liveKeys.size());
    std::vector<std::size_t> places;
    if (expected == 0)
        return places;
    places.reserve(expected);
    for (auto it = _motions.begin(); it != _motions.end(); ++it) {
        if (it->part != part)
            continue;
        const auto index = locate(part, it.key(), it->hint);
        if (!index)
            continue;
        it->hint = *index;
        if (seg.entries[*index].motion == Motion::leaving)
            places.push_back(*index);
    }
    if (places.size() != expected) {
        // Not expected to happen; the entries themselves tell.
        places.clear();
        for (std::size_t p = 0; p < seg.entries.size(); ++p) {
            if (seg.entries[p].motion == Motion::leaving)
                places.push_back(p);
        }
    }
    std::sort(places.begin(), places.end());
    return places;
}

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

void LumoraAnimatedListModel::startEntering(Part part, std::size_t index, TimePoint now)
{
    Segment &seg = segment(part);
    Entry &entry = seg.entries[index];
    entry.motion = Motion::entering;
    entry.value = 0;
    entry.heldBack = part == Part::tail && _options.growInPlace;
    seg.refreshSlot(index);
    const quint64 animation = joinAnimation(Motion::entering, now, _options.insertDuration, 0);
    _motions.insert(entry.id, MotionState{part, index, animation});
    _tallestMoving = std::max(_tallestMoving, entry.height);
}

quint64 LumoraAnimatedListModel::joinAnimation(Motion kind, TimePoint now, Duration duration, double startProgress)
{
    // Entries that start moving before the next frame move together.
    for (auto it = _animations.begin(); it != _animations.end(); ++it) {
        Animation &animation = it.value();
        if (animation.open && animation.kind == kind && animation.duration == duration
            && animation.startProgress == startProgress) {
            ++animation.members;
            return it.key();
        }
    }
    const quint64 id = _nextAnimationId++;
    const double value = kind == Motion::entering ? enteringCurve(startProgress) : leavingCurve(startProgress);
    _animations.insert(id, Animation{kind, now, duration, startProgress, startProgress, value, 1, true});
    return id;
}

void LumoraAnimatedListModel::leaveAnimation(quint64 id)
{
    const auto it = _animations.find(id);
    if (it != _animations.end() && --it->members <= 0)
        _animations.erase(it);
}

void LumoraAnimatedListModel::startLeaving(Part part, std::size_t index, TimePoint now)
{
    ++_edits;
    Segment &seg = segment(part);
    Entry &entry = seg.entries[index];
    seg.liveKeys.remove(entry.key);
    const bool animate = _controller->followTail() && _options.removeDuration.count() > 0;
    const auto running = _motions.constFind(entry.id);
    double progress = 1.0;
    if (running != _motions.constEnd()) {
        // A row still entering leaves from where its entrance got to.
        if (const auto animation = _animations.constFind(running->animation); animation != _animations.constEnd())
            progress = animation->progress;
        leaveAnimation(running->animation);
        _motions.erase(running);
    }
    if (!animate) {
        seg.erase(index);
        return;
    }
    entry.motion = Motion::leaving;
    entry.heldBack = false;
    entry.value = leavingCurve(progress);
    seg.refreshSlot(index);
    const quint64 animation = joinAnimation(Motion::leaving, now, _options.removeDuration, progress);
    _motions.insert(entry.id, MotionState{part, index, animation});
    _tallestMoving = std::max(_tallestMoving, entry.height);
}

void LumoraAnimatedListModel::resetFrom(const Source &items)
{
    QHash<QString, double> heights;
    for (const Segment *seg : {&_head, &_tail}) {
        for (const Entry &entry : seg->entries) {
            if (entry.motion != Motion::leaving)
                heights.insert(entry.key, entry.height);
        }
    }
    _head.clear();
    _tail.clear();
    _motions.clear();
    _animations.clear();
    _heldBack = 0;
    const qsizetype n = items.count();
    _tail.slotHeights.reserve(static_cast<std::size_t>(n));
    _tail.keyRefs.reserve(static_cast<std::size_t>(n));
    _tail.liveKeys.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (_tail.liveKeys.contains(items.keyAt(i)))
            continue; // a repeated key: the first one wins
        Entry entry = makeEntry(items, i);
        if (const auto known = heights.constFind(entry.key); known != heights.constEnd())
            entry.height = *known;
        _tail.liveKeys.insert(entry.key);
        _tail.slotHeights.push_back(entry.height);
        _tail.keyRefs.push_back(KeyRef{entry.key.constData(), entry.key.size()});
        _tail.entries.push_back(std::move(entry));
    }
    _hasAnchor = n > 0;
    _anchorKey = n > 0 ? items.keyAt(0) : QString();
}

void LumoraAnimatedListModel::hardReset(const Source &items)
{
    ++_edits;
    resetFrom(items);
    ++_resetCount;
    _pendingTailJump = true;
}

bool LumoraAnimatedListModel::advance(TimePoint now)
{
    if (_motions.isEmpty())
        return false;
    const auto anchors = captureReadingAnchors();
    // Each animation steps once per frame; its entries take its value.
    for (Animation &animation : _animations) {
        animation.open = false;
        const double duration = static_cast<double>(animation.duration.count());
        const double elapsed = std::max(0.0, static_cast<double>((now - animation.start).count()));
        const double run = duration > 0 ? elapsed / duration : 1.0;
        if (animation.kind == Motion::entering) {
            animation.progress = std::min(1.0, animation.startProgress + run);
            animation.value = std::clamp(enteringCurve(animation.progress), 0.0, 1.0);
        } else {
            animation.progress = std::max(0.0, animation.startProgress - run);
            animation.value = std::clamp(leavingCurve(animation.progress), 0.0, 1.0);
        }
    }
    _tallestMoving = 0;
    for (auto it = _motions.begin(); it != _motions.end();) {
        MotionState &motion = it.value();
        Segment &seg = segment(motion.part);
        const std::optional<std::size_t> index = locate(motion.part, it.key(), motion.hint);
        const auto animation = _animations.constFind(motion.animation);
        if (!index || animation == _animations.constEnd()) {
            leaveAnimation(motion.animation);
            it = _motions.erase(it);
            continue;
        }
        motion.hint = *index;
        Entry &entry = seg.entries[*index];
        const bool ended = entry.motion == Motion::entering ? animation->progress >= 1.0 : animation->progress <= 0.0;
        if (ended) {
            if (entry.motion == Motion::entering) {
                entry.motion = Motion::none;
                entry.value = 1;
                entry.heldBack = false;
                seg.refreshSlot(*index);
            } else {
                seg.erase(*index);
            }
            leaveAnimation(motion.animation);
            it = _motions.erase(it);
            continue;
        }
        entry.value = animation->value;
        seg.refreshSlot(*index);
        _tallestMoving = std::max(_tallestMoving, entry.height);
        ++it;
    }
    relayout(anchors);
    emit changed();
    return !_motions.isEmpty();
}
