// The live list model's construction, scroll controller, measurements,
// layout, scrolling and views; the entries and their motion are in
// lumora_animated_list_model_entries.cpp.

#include "ui/design_system/controllers/lumora_animated_list_model.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"

#include <algorithm>
#include <cmath>

namespace {

// Taken from the scroll controller instead of being set here, so height and scroll comparisons in
// the model use the controller's own tolerance.
constexpr double precisionErrorTolerance = LumoraLiveScrollController::precisionErrorTolerance;
// How far a leaving entry moves up while it shrinks, as a share of its height.
constexpr double leavingShift = 0.18;
// Entries kept as reading anchors while the list does not follow.
constexpr std::size_t readingAnchorCount = 3;

} // namespace

// A moving entry takes its height times the motion's value: 40 high at value 0.25 takes 10. A
// held-back entry takes its full height at once, because refreshHeldBack() accounts for its hidden
// part at the end of the tail instead.
double LumoraAnimatedListModel::slotOf(const Entry &entry)
{
    return entry.motion != Motion::none && !entry.heldBack ? entry.height * entry.value : entry.height;
}

// Keeps the three parallel containers in step and leaves liveKeys to the caller. The slot and the
// key reference must be read before the entry is moved away; the reference stays right afterwards
// because moving a QString keeps its text buffer where it is.
void LumoraAnimatedListModel::Segment::insert(std::size_t index, Entry entry)
{
    const double slot = slotOf(entry);
    keyRefs.insert(keyRefs.begin() + static_cast<std::ptrdiff_t>(index), KeyRef{entry.key.constData(), entry.key.size()});
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    slotHeights.insert(slotHeights.begin() + static_cast<std::ptrdiff_t>(index), slot);
    markDirty(index);
}

void LumoraAnimatedListModel::Segment::erase(std::size_t index)
{
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    slotHeights.erase(slotHeights.begin() + static_cast<std::ptrdiff_t>(index));
    keyRefs.erase(keyRefs.begin() + static_cast<std::ptrdiff_t>(index));
    // The sum before the erased place does not include it, so only the sums after it need work.
    markDirty(index);
}

bool LumoraAnimatedListModel::Segment::keyEquals(std::size_t index, const QString &key) const
{
    const KeyRef &ref = keyRefs[index];
    if (ref.size != key.size())
        return false;
    // Keys sharing one buffer are equal without reading their text. Equal text may also live in
    // two buffers, so a different pointer proves nothing and the texts are compared.
    return ref.data == key.constData() || entries[index].key == key;
}

void LumoraAnimatedListModel::Segment::refreshSlot(std::size_t index)
{
    const double slot = slotOf(entries[index]);
    // An unchanged slot leaves the sums alone; otherwise each refresh would make ensurePrefix()
    // add up the rest of the part again.
    if (slotHeights[index] != slot) {
        slotHeights[index] = slot;
        markDirty(index);
    }
}

void LumoraAnimatedListModel::Segment::clear()
{
    entries.clear();
    slotHeights.clear();
    keyRefs.clear();
    liveKeys.clear();
    markDirty(0);
}

// Brings the lazily kept sums up to date; whoever reads `prefix` directly must call this first.
// With slots 40, 40, 60 the sums are 0, 40, 80, 140. If slot 1 shrinks to 20, dirtyFrom is 1 and
// only the last two are redone, as 60 and 120.
void LumoraAnimatedListModel::Segment::ensurePrefix() const
{
    // prefix[0..dirtyFrom] are still right; only later sums are worked out again.
    const std::size_t n = slotHeights.size();
    // One more sum than there are slots, so an empty part still has the single sum 0 and extent()
    // can read the last one.
    if (prefix.size() != n + 1) {
        prefix.resize(n + 1);
        prefix[0] = 0;
    }
    for (std::size_t i = dirtyFrom; i < n; ++i)
        prefix[i + 1] = prefix[i] + slotHeights[i];
    dirtyFrom = n;
}

double LumoraAnimatedListModel::Segment::extent() const
{
    ensurePrefix();
    return prefix.back();
}

LumoraAnimatedListModel::LumoraAnimatedListModel(QObject *parent) : QObject(parent)
{
    // Creates the model's own controller, so the other methods can use _controller without a null
    // check.
    setController(nullptr);
}

LumoraAnimatedListModel::~LumoraAnimatedListModel()
{
    if (_controller) {
        // Disconnected first, so nothing the controller emits from here on reaches a
        // half-destroyed model. Only a controller given from outside is detached; the model's own
        // goes with its members.
        QObject::disconnect(_controller, nullptr, this, nullptr);
        if (_controller != _ownedController.get())
            _controller->detach();
    }
}

LumoraLiveScrollController *LumoraAnimatedListModel::controller() const
{
    return _controller.data();
}

// Swaps the controller and carries the scroll position over when the old one had one. Null means
// the model's own controller, and asking for that while it is already in use changes nothing.
void LumoraAnimatedListModel::setController(LumoraLiveScrollController *controller)
{
    LumoraLiveScrollController *const current = _controller.data();
    if (controller != nullptr && controller == current)
        return;
    if (controller == nullptr && current != nullptr && current == _ownedController.get())
        return;

    std::optional<double> pixels;
    if (current) {
        QObject::disconnect(current, nullptr, this, nullptr);
        if (current->hasPosition())
            pixels = current->pixels();
        // The position is read above, before the old controller is detached.
        current->detach();
    }
    std::unique_ptr<LumoraLiveScrollController> retired;
    if (controller) {
        // Holds the model's former controller until the method returns, by which time _controller
        // and the connections already belong to the new one. An empty _ownedController also marks
        // the controller in use as someone else's.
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
    // QPointer is already null when destroyed() is emitted, so setController() sees no current
    // controller here: it makes a new one of the model's own and has no position to carry over.
    connect(_controller, &QObject::destroyed, this, [this] {
        // An owner's controller went away while we still used it.
        if (!_ownedController)
            setController(nullptr);
    });
    if (pixels) {
        _controller->attach(*pixels, _viewport);
        relayout({});
    }
    publishLiveEdge();
    emit changed();
}

void LumoraAnimatedListModel::setOptions(const Options &options)
{
    // Anchors must be captured while the old layout still holds, since their screen offsets come
    // from it. The other methods that pass anchors to relayout() keep the same order.
    const auto anchors = captureReadingAnchors();
    _options = options;
    relayout(anchors);
    emit changed();
}

void LumoraAnimatedListModel::reset(const Source &items)
{
    resetFrom(items);
    relayout({});
    emit changed();
}

bool LumoraAnimatedListModel::takePendingTailJump()
{
    // Reads and clears the flag in one go, so one request leads to one jump at most.
    return std::exchange(_pendingTailJump, false);
}

void LumoraAnimatedListModel::setViewportExtent(double extent)
{
    const auto anchors = captureReadingAnchors();
    _viewport = std::max(0.0, extent);
    // The first extent gives the controller its position, at the top of the content. Until then
    // relayout() stops after refreshing the held-back amount, and wheel and drag input is ignored.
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

void LumoraAnimatedListModel::setMeasuredHeight(quint64 id, double height)
{
    for (Part part : {Part::tail, Part::head}) {
        if (const auto index = locate(part, id, 0)) {
            setMeasuredHeights({Measurement{id, part, *index, height}});
            return;
        }
    }
}

// Takes the batch as one change: anchors are captured once before the first height, and one
// relayout follows the last. Entries no longer found are skipped.
void LumoraAnimatedListModel::setMeasuredHeights(const std::vector<Measurement> &measurements)
{
    const auto anchors = captureReadingAnchors();
    bool changedHeight = false;
    for (const Measurement &m : measurements) {
        Part part = m.part;
        std::optional<std::size_t> index = locate(part, m.id, m.indexHint);
        if (!index) {
            // The entry may have changed parts since the view read its placement, so the other
            // part is searched too. The hint means nothing there.
            part = part == Part::head ? Part::tail : Part::head;
            index = locate(part, m.id, 0);
        }
        if (!index)
            continue;
        Segment &seg = segment(part);
        Entry &entry = seg.entries[*index];
        // A negative height would make the running sums fall, and appendPlacements() searches them
        // as a sorted sequence.
        const double height = std::max(0.0, m.height);
        // Only an entry not yet measured, or invalidated since, adds to the sum and count. A
        // further height for a measured entry changes its slot but not these totals.
        if (!entry.measured) {
            _measuredSum += height;
            ++_measuredCount;
        }
        entry.measured = true;
        if (std::abs(entry.height - height) > precisionErrorTolerance) {
            entry.height = height;
            seg.refreshSlot(*index);
            changedHeight = true;
        }
    }
    if (!changedHeight)
        return;
    relayout(anchors);
    emit changed();
}

// Clears only the flags. Heights and slots stay, so nothing moves until setMeasuredHeights()
// brings a differing height.
void LumoraAnimatedListModel::invalidateMeasurements()
{
    for (Segment *seg : {&_head, &_tail}) {
        for (Entry &entry : seg->entries)
            entry.measured = false;
    }
}

void LumoraAnimatedListModel::invalidateMeasurement(quint64 id)
{
    for (Part part : {Part::tail, Part::head}) {
        if (const auto index = locate(part, id, 0)) {
            segment(part).entries[*index].measured = false;
            return;
        }
    }
}

// Looks near the hint before walking the whole part: with 500 entries and hint 100 it tries places
// 84 to 116 first. A stale hint costs time but never gives a wrong entry, since the id decides. An
// id that is absent always costs the full walk.
std::optional<std::size_t> LumoraAnimatedListModel::locate(Part part, quint64 id, std::size_t hint) const
{
    const std::deque<Entry> &entries = segment(part).entries;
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

// Head entries stack upwards, so an entry's top is minus the sum that includes its own slot. With
// head slots 40 and 60, nearest first, the tops are -40 and -100; the same slots in the tail start
// at 0 and 40.
double LumoraAnimatedListModel::slotTop(Part part, std::size_t index) const
{
    const Segment &seg = segment(part);
    seg.ensurePrefix();
    return part == Part::tail ? seg.prefix[index] : -seg.prefix[index + 1];
}

// Combines the slot from the layout with the shift of the entry's motion. The paint values move
// only what is drawn; neighbours are laid out by slot heights alone.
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
    placement.layoutHeight = segment(part).slotHeights[index];
    placement.fullHeight = entry.height;
    placement.paintTop = placement.layoutTop;
    const double h = entry.height;
    const double v = entry.value;
    switch (entry.motion) {
    case Motion::none:
        break;
    case Motion::entering:
        if (entry.heldBack) {
            // Whole in its slot; the end of the tail reveals it.
            const double revealedEnd = _tail.extent() - _heldBack;
            // Three tail rows of 40, the last two entering at value 0.5, hold back 20 each, so the
            // revealed end is 120 - 40 = 80. The second row, at 40, shows whole and the third, at
            // 80, shows nothing yet.
            placement.layoutHeight = std::clamp(revealedEnd - placement.layoutTop, 0.0, h);
        } else if (part == Part::head) {
            // Slides down from one height above, the row aligned at the top.
            placement.paintTop = placement.layoutTop - (1 - v) * h;
        } else if (!_options.growInPlace) {
            // Slides up from one height below, the row aligned at the bottom.
            placement.paintTop = placement.layoutTop + (1 - v) * h;
            // A negative offset that puts the row's bottom at the bottom of the clip box. At
            // height 40 and value 0.25 the box is 10 high and the offset -30, so the row's last 10
            // show.
            placement.contentOffset = placement.layoutHeight - h;
        }
        break;
    case Motion::leaving:
        placement.paintTop = placement.layoutTop - (1 - v) * leavingShift * h;
        break;
    }
    return placement;
}

// Narrows the part by binary search on the sums, then tests each candidate exactly. The search
// range is widened for moving entries, so it may take in rows that `meets` turns down.
void LumoraAnimatedListModel::appendPlacements(Part part, double from, double to,
                                               std::vector<Placement> &out) const
{
    const Segment &seg = segment(part);
    seg.ensurePrefix();
    const std::vector<double> &prefix = seg.prefix;
    const std::size_t n = seg.slotHeights.size();
    if (n == 0)
        return;
    // Moving entries may be drawn up to one height away from their slot.
    const double lo = from - _tallestMoving;
    const double hi = to + _tallestMoving;
    std::size_t first = 0;
    std::size_t last = 0; // exclusive
    if (part == Part::tail) {
        // First slot ending at or after `lo`, then the first starting at or after `hi`. With slots
        // of 40, nothing moving and a range of 50 to 90, this gives first 1 and last 3: the slots
        // at 40 and 80.
        first = static_cast<std::size_t>(std::lower_bound(prefix.begin() + 1, prefix.end(), lo) - (prefix.begin() + 1));
        last = static_cast<std::size_t>(std::lower_bound(prefix.begin(), prefix.end() - 1, hi) - prefix.begin());
    } else {
        // Head slot j spans [-prefix[j + 1], -prefix[j]].
        first = static_cast<std::size_t>(std::lower_bound(prefix.begin() + 1, prefix.end(), -hi) - (prefix.begin() + 1));
        last = static_cast<std::size_t>(std::upper_bound(prefix.begin(), prefix.end() - 1, -lo) - prefix.begin());
    }
    const auto meets = [&](const Placement &p) {
        const double slotEnd = p.layoutTop + p.layoutHeight;
        const double paintEnd = p.paintTop + p.layoutHeight;
        // A slot without height cannot overlap the range, so it counts when its top lies inside.
        // An entry at the very start of its growth is therefore still reported.
        const bool slotMeets = p.layoutTop < to && (slotEnd > from || (p.layoutHeight <= 0 && p.layoutTop >= from));
        return slotMeets || (p.layoutHeight > 0 && p.paintTop < to && paintEnd > from);
    };
    const std::size_t start = out.size();
    for (std::size_t i = first; i < last && i < n; ++i) {
        Placement placement = placementOf(part, i);
        if (meets(placement))
            out.push_back(std::move(placement));
    }
    // The head is stored nearest to the anchor first, so its share is turned round to run top to
    // bottom. Whatever `out` held before `start` keeps its order.
    if (part == Part::head)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

std::vector<LumoraAnimatedListModel::Placement> LumoraAnimatedListModel::placements(double from, double to) const
{
    std::vector<Placement> out;
    appendPlacements(Part::head, from, to, out);
    appendPlacements(Part::tail, from, to, out);
    return out;
}

double LumoraAnimatedListModel::contentTop() const
{
    return -(_head.extent() + std::max(0.0, _options.topPadding));
}

double LumoraAnimatedListModel::contentBottom() const
{
    // The part of entering rows not yet revealed is no content to scroll to: a tail of 120 with 40
    // held back and a padding of 8 ends at 88.
    return _tail.extent() - _heldBack + std::max(0.0, _options.bottomPadding);
}

// Adds up afresh what the held-back tail entries do not show yet, and stores each found place as
// the hint for the next search. contentBottom() and placementOf() rely on the result, so it must
// run after a change to the tail's heights or motions.
void LumoraAnimatedListModel::refreshHeldBack()
{
    _heldBack = 0;
    for (auto it = _motions.begin(); it != _motions.end(); ++it) {
        if (it->part != Part::tail)
            continue;
        const auto index = locate(Part::tail, it.key(), it->hint);
        if (!index)
            continue;
        it->hint = *index;
        const Entry &entry = _tail.entries[*index];
        if (entry.heldBack)
            _heldBack += entry.height * (1 - entry.value);
    }
}

// Remembers the first few rows in view and their distance from its top. Several are kept so the
// next can serve if the first is removed. The result is empty while the list follows the tail or
// has no position, and relayout() then corrects nothing.
std::vector<LumoraAnimatedListModel::ReadingAnchor> LumoraAnimatedListModel::captureReadingAnchors() const
{
    std::vector<ReadingAnchor> anchors;
    if (!_controller->hasPosition() || _controller->followTail())
        return anchors;
    const double top = _controller->pixels();
    for (const Placement &p : placements(top, top + std::max(_viewport, 1.0))) {
        if (p.leaving || p.layoutHeight <= 0)
            continue;
        anchors.push_back(ReadingAnchor{p.id, p.key, p.part, p.index, p.layoutTop - top});
        if (anchors.size() == readingAnchorCount)
            break;
    }
    return anchors;
}

// Gives the controller the new scroll range, then puts the first surviving anchor back at its
// place on screen. A row at 200 seen from scroll position 210 has offset -10; if rows above it
// push it to 240, the position becomes 250.
void LumoraAnimatedListModel::relayout(const std::vector<ReadingAnchor> &anchors)
{
    // Comes first because contentBottom() subtracts the held-back amount.
    refreshHeldBack();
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
                const std::deque<Entry> &entries = segment(candidate).entries;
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
        // A leaving row is shrinking away and cannot hold the reading place, so the next anchor is
        // tried.
        if (!index || segment(*part).entries[*index].motion == Motion::leaving)
            continue;
        _controller->correctPixels(slotTop(*part, *index) - anchor.screenOffset);
        return;
    }
}

// A scroll that ends away from the tail stops the following, whoever caused it. `changed` is
// emitted in either case, since the rows must be placed for the new position.
void LumoraAnimatedListModel::onControllerScrolled()
{
    if (_controller->hasPosition() && _controller->followTail() && !_controller->isAtTail())
        _controller->setFollowTail(false);
    publishLiveEdge();
    emit changed();
}

void LumoraAnimatedListModel::setFollowTail(bool follow)
{
    _controller->setFollowTail(follow);
    if (follow && _controller->hasPosition())
        _controller->jumpTo(_controller->maxScrollExtent());
    publishLiveEdge();
}

void LumoraAnimatedListModel::publishLiveEdge()
{
    const bool following = _controller->followTail();
    if (following == _liveEdge)
        return;
    // Stored before the signal, so a slot that reads liveEdge() or leads back here sees the new
    // state and no second signal is sent.
    _liveEdge = following;
    emit liveEdgeChanged(following);
}

// Works once in the model's life; later calls, even after a reset, leave the reader's position
// alone.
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

void LumoraAnimatedListModel::wheel(double deltaPixels)
{
    if (!_controller->hasPosition())
        return;
    // Following ends before the jump, and only if there is room above: wheeling up in a list that
    // fits its viewport keeps it following. endUserScroll() below turns it on again if the view
    // still ends at the tail.
    if (deltaPixels < 0 && canScrollTowardsStart())
        setFollowTail(false);
    _controller->jumpTo(_controller->pixels() + deltaPixels);
    endUserScroll();
}

void LumoraAnimatedListModel::beginUserScroll()
{
    _userScrolling = true;
}

void LumoraAnimatedListModel::userScrollTo(double pixels)
{
    if (!_controller->hasPosition())
        return;
    // Only a real move towards the start stops the following here. Reaching the tail during a drag
    // does not resume it in this method; endUserScroll() decides that.
    if (pixels < _controller->pixels() - precisionErrorTolerance && canScrollTowardsStart())
        setFollowTail(false);
    _controller->jumpTo(pixels);
}

void LumoraAnimatedListModel::endUserScroll()
{
    _userScrolling = false;
    if (!_controller->hasPosition())
        return;
    // Letting go at the tail resumes the following. Anywhere else onControllerScrolled() drops it
    // if it is still on and has the rows placed.
    if (_controller->isAtTail()) {
        setFollowTail(true);
        return;
    }
    onControllerScrolled();
}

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

qsizetype LumoraAnimatedListModel::entryCount() const
{
    return static_cast<qsizetype>(_head.entries.size() + _tail.entries.size());
}

// Walks both parts, comparing keys, and gives the slot's top without any motion shift. A key held
// only by a leaving entry counts as absent.
std::optional<double> LumoraAnimatedListModel::topOf(const QString &key) const
{
    for (Part part : {Part::tail, Part::head}) {
        const std::deque<Entry> &entries = segment(part).entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].motion != Motion::leaving && entries[i].key == key)
                return slotTop(part, i);
        }
    }
    return std::nullopt;
}

#include "moc_lumora_animated_list_model.cpp"
