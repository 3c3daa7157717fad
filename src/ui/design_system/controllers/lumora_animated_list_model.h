#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class LumoraLiveScrollController;

// The layout, animation and follow logic of a live list, without widgets.
//
// Entries are keyed. They are kept in two parts around an anchor entry:
// `tail` (the anchor and everything after it, in order) is laid out from the
// anchor downwards and `head` (everything before the anchor, nearest first)
// from the anchor upwards. Offsets are measured from the anchor's top, so
// entries loaded above never move the ones below them.
//
// Each entry has a height: measured by the view once it built the entry's
// row, else an estimate. Entries that are inserted or removed while the list
// follows the live end animate their height; removed entries stay in their
// part as "leaving" entries until their animation ends. Entries that start
// moving within one frame (between two advance() calls) share one animation,
// so a burst of new rows moves as one block.
//
// With `growInPlace`, rows entering the tail are laid out whole at once and
// the list holds back the part of them not yet revealed at its end: the end
// of the content moves down smoothly and only the row at that edge is cut,
// however many rows arrive while others still enter.
//
// While the list follows the live end the controller keeps the view at the
// end as content grows. While it does not, every change (new entries, removed
// entries, animations, measurements, a new width) keeps the first entries in
// view at the same place on screen: the streamer never loses their place.
class LumoraAnimatedListModel : public QObject {
    Q_OBJECT

public:
    using Payload = std::shared_ptr<const void>;
    using TimePoint = std::chrono::microseconds; // a monotonic reading
    using Duration = std::chrono::microseconds;

    enum class Part { head, tail };

    // The owner's list as the model reads it during one update. Keys are
    // unique within a list (a key given twice makes the list reset). The same
    // item always has the same key, so keys are asked for only where items
    // differ.
    class Source {
    public:
        virtual ~Source() = default;
        virtual qsizetype count() const = 0;
        // Stays valid while the Source lives.
        virtual const QString &keyAt(qsizetype index) const = 0;
        // Whether the item at index shows the same as `current` (and so has
        // the same key).
        virtual bool sameItem(qsizetype index, const Payload &current) const = 0;
        virtual Payload payloadAt(qsizetype index) const = 0;
    };

    struct Options {
        double topPadding = 0;
        double bottomPadding = 0;
        Duration insertDuration{0};
        Duration removeDuration{0};
        bool growInPlace = false;
        double estimatedRowHeight = 40;
    };

    // One entry as it is drawn. Positions are in list space (0 = anchor top).
    struct Placement {
        quint64 id = 0;
        QString key;
        Payload payload;
        quint32 revision = 0;
        Part part = Part::tail;
        bool leaving = false;
        bool measured = false;
        std::size_t index = 0;   // place in its part (a hint for measurements)
        double layoutTop = 0;    // where its slot starts
        double layoutHeight = 0; // the slot's (animated) height
        double fullHeight = 0;
        double paintTop = 0;      // the clip box, moved by the transition
        double contentOffset = 0; // the row's top inside the clip box
    };

    explicit LumoraAnimatedListModel(QObject *parent = nullptr);
    ~LumoraAnimatedListModel() override;

    // The controller in use; with none given the model owns one.
    LumoraLiveScrollController *controller() const;
    void setController(LumoraLiveScrollController *controller);

    const Options &options() const { return _options; }
    void setOptions(const Options &options);

    // The first list (creation): no animation, anchor = first item.
    void reset(const Source &items);
    // Works out the differences to the current entries and applies them.
    void setItems(const Source &items, TimePoint now);

    void setViewportExtent(double extent);
    double viewportExtent() const;
    // Runs the entries' animations up to `now`; true while any still runs.
    bool advance(TimePoint now);
    bool isAnimating() const { return !_motions.isEmpty(); }
    // Animations running: each moves every entry that started within one frame.
    int animationCount() const { return static_cast<int>(_animations.size()); }

    void setMeasuredHeight(quint64 id, double height);
    struct Measurement {
        quint64 id;
        Part part;
        std::size_t indexHint;
        double height;
    };
    void setMeasuredHeights(const std::vector<Measurement> &measurements);
    // The width changed: every height must be measured again (the old value
    // stays as the estimate until then).
    void invalidateMeasurements();
    // One entry's row changed its own height.
    void invalidateMeasurement(quint64 id);

    // Entries whose slot or clip box meets [from, to) in list space, top to
    // bottom.
    std::vector<Placement> placements(double from, double to) const;
    double contentTop() const;    // the minimum scroll extent
    double contentBottom() const; // the end of the bottom padding

    // Follow rules, driven by the view's input.
    void applyInitialTail();
    void wheel(double deltaPixels); // negative = towards the start
    void beginUserScroll();
    void userScrollTo(double pixels);
    void endUserScroll();
    bool liveEdge() const { return _liveEdge; }
    // Set by a hard reset: after the next frame the view calls this and, when
    // it returns true, jumps to the tail if the list still follows it.
    bool takePendingTailJump();

    // For tests and diagnostics.
    QString anchorKey() const { return _anchorKey; }
    QStringList headKeys() const; // nearest to the anchor first
    QStringList tailKeys() const;
    qsizetype entryCount() const; // leaving entries included
    quint64 resetCount() const { return _resetCount; }
    // The top of the live entry with this key in list space, if present.
    std::optional<double> topOf(const QString &key) const;

signals:
    // The layout or the scroll position changed: the view places its rows.
    void changed();
    // Only a change of the follow state is told.
    void liveEdgeChanged(bool following);

private:
    enum class Motion : quint8 { none, entering, leaving };
    struct Entry {
        quint64 id = 0;
        QString key;
        Payload payload;
        double height = 0;
        double value = 1; // the motion's value after its curve, 0..1; 1 at rest
        quint32 revision = 0;
        bool measured = false;
        Motion motion = Motion::none;
        // Entering whole: its slot has its full height and what is not
        // revealed yet is held back at the end of the tail.
        bool heldBack = false;
    };
    // The height an entry takes in its part's layout.
    static double slotOf(const Entry &entry);
    // The timing shared by the entries that started moving in one frame.
    struct Animation {
        Motion kind = Motion::none;
        TimePoint start{0};
        Duration duration{0};
        double startProgress = 0; // linear progress when it started
        double progress = 0;      // linear, 0..1
        double value = 0;         // after its curve
        int members = 0;
        bool open = true; // takes further entries until the next frame
    };
    // One moving entry (few at a time, kept aside).
    struct MotionState {
        Part part = Part::tail;
        std::size_t hint = 0; // the entry's last known place
        quint64 animation = 0;
    };
    // Where a key's text lives: equal keys of one owner share it, so most key
    // comparisons need not read the text.
    struct KeyRef {
        const QChar *data = nullptr;
        qsizetype size = 0;
    };
    struct Segment {
        std::deque<Entry> entries;
        std::vector<double> slotHeights; // each entry's slot height, in step with entries
        std::vector<KeyRef> keyRefs;     // each entry's key, in step with entries
        QSet<QString> liveKeys;
        mutable std::vector<double> prefix; // prefix[i] = sum of slotHeights before i
        mutable std::size_t dirtyFrom = 0;

        void insert(std::size_t index, Entry entry);
        void erase(std::size_t index);
        void refreshSlot(std::size_t index);
        void clear();
        void markDirty(std::size_t index) { dirtyFrom = std::min(dirtyFrom, index); }
        bool keyEquals(std::size_t index, const QString &key) const;
        void ensurePrefix() const;
        double extent() const;
    };
    struct Target; // a slice of a Source, possibly reversed
    struct ReadingAnchor {
        quint64 id;
        QString key;
        Part part;
        std::size_t hint;
        double screenOffset;
    };

    bool synchronizeSegment(Part part, const Target &target, TimePoint now);
    std::vector<std::size_t> leavingPlaces(Part part);
    void resetFrom(const Source &items);
    void hardReset(const Source &items);
    Entry makeEntry(const Source &items, qsizetype index);
    void startLeaving(Part part, std::size_t index, TimePoint now);
    void startEntering(Part part, std::size_t index, TimePoint now);
    quint64 joinAnimation(Motion kind, TimePoint now, Duration duration, double startProgress);
    void leaveAnimation(quint64 id);
    void refreshHeldBack();
    Segment &segment(Part part) { return part == Part::head ? _head : _tail; }
    const Segment &segment(Part part) const { return part == Part::head ? _head : _tail; }
    double slotTop(Part part, std::size_t index) const;
    Placement placementOf(Part part, std::size_t index) const;
    std::optional<std::size_t> locate(Part part, quint64 id, std::size_t hint) const;
    void appendPlacements(Part part, double from, double to, std::vector<Placement> &out) const;

    std::vector<ReadingAnchor> captureReadingAnchors() const;
    void relayout(const std::vector<ReadingAnchor> &anchors);
    void onControllerScrolled();
    void setFollowTail(bool follow);
    void publishLiveEdge();
    bool canScrollTowardsStart() const;

    Options _options;
    Segment _head;
    Segment _tail;
    QString _anchorKey;
    bool _hasAnchor = false;
    quint64 _nextId = 1;
    // Entries inserted, edited, sent away or reset: whether an update changed anything.
    quint64 _edits = 0;
    quint64 _resetCount = 0;
    QHash<quint64, MotionState> _motions;
    QHash<quint64, Animation> _animations;
    quint64 _nextAnimationId = 1;
    double _heldBack = 0; // the tail's growth not revealed yet (growInPlace)
    double _measuredSum = 0;
    quint64 _measuredCount = 0;
    bool _liveEdge = true;
    bool _initialTailApplied = false;
    bool _pendingTailJump = false;
    bool _userScrolling = false;
    double _viewport = 0;
    double _tallestMoving = 0; // the tallest entry whose motion runs
    QPointer<LumoraLiveScrollController> _controller;
    std::unique_ptr<LumoraLiveScrollController> _ownedController;
};
