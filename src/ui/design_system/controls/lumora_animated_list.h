#pragma once

#include "ui/design_system/controllers/lumora_animated_list_model.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class LumoraLiveScrollController;
class LumoraThemeScope;
class ScheduledTimer;

// A live list of keyed rows: the chat timeline and the events panel.
//
// The owner hands it a new list whenever the data changes; the list works out
// what was inserted, removed or edited, animates insertions and removals while
// it follows the newest entry, and keeps what the streamer reads still while
// it does not. Rows are widgets built lazily, only for the entries in view (a
// 10,000-entry list holds a screenful of row widgets).
//
// Follow state: the list follows the live end when created and after
// jumpToTail(); a wheel or drag towards older entries stops following; a
// scroll that ends within 2 px of the end follows again. liveEdgeChanged()
// reports each change.
//
// Built with the theme scope, it runs on the scope's clock and its scroll bar
// is the kit's thin one; built with a bare clock, it keeps the platform's.
//
// This is the untyped base; screens use LumoraAnimatedList<T>.
class LumoraAnimatedListView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Payload = LumoraAnimatedListModel::Payload;

    ~LumoraAnimatedListView() override;

    // The controller in use; with none given the list owns one.
    LumoraLiveScrollController *controller() const;
    void setController(LumoraLiveScrollController *controller);

    // Top and bottom become space before the first and after the last entry;
    // left and right inset the rows.
    void setPadding(const QMarginsF &padding);
    QMarginsF padding() const { return _padding; }
    void setInsertDuration(std::chrono::milliseconds duration);
    void setRemoveDuration(std::chrono::milliseconds duration);
    // New entries at the end grow in height without sliding in.
    void setGrowInPlace(bool growInPlace);
    // The height assumed for rows not built yet, until rows are measured.
    void setEstimatedRowHeight(double height);
    // For a list on a surface of one colour: the list paints that colour
    // under its rows itself and its viewport is opaque, so a row that moves
    // or animates repaints the list alone, not every widget beneath it (the
    // panels and their shadows). `fill` is read at each paint, so it may
    // follow the theme; the owner updates the list when it changes.
    void setBackground(std::function<QColor()> fill);
    // Rows that leave the view are kept, hidden, and show the next entries
    // that come into view through the updater. An
    // updater that cannot show an entry in a row returns false and leaves
    // the row as it was: another kept row is tried, and a new row is built
    // when none takes the entry. Building a
    // row's widgets, showing them (Qt asks the display server where the
    // pointer is for each widget shown) and destroying them is most of what
    // a fast chat costs; a kept row only changes what it shows.
    void setReusesRows(bool reuse);

    bool liveEdge() const { return _model.liveEdge(); }
    // Row widgets alive (built for the entries in view and a small margin).
    int builtRowCount() const { return static_cast<int>(_rows.size()); }
    // The row built for a key, if it is in view.
    QWidget *rowForKey(const QString &key) const;
    const LumoraAnimatedListModel &model() const { return _model; }

    // Runs a pending layout pass now (layout otherwise happens on the next
    // turn of the event loop).
    void layoutRows();

signals:
    void liveEdgeChanged(bool following);

protected:
    LumoraAnimatedListView(Clock &clock, QWidget *parent);
    LumoraAnimatedListView(LumoraThemeScope &theme, QWidget *parent);

    // Builds the row of one entry; the list owns it from then on.
    virtual QWidget *createRow(const Payload &payload) = 0;
    // Shows a changed entry in its row, or an entry in a kept row; false
    // leaves the row as it was and asks for another.
    virtual bool updateRow(QWidget *row, const Payload &payload) = 0;

    // The first call builds the list without animation; later calls update it.
    void applyItems(const LumoraAnimatedListModel::Source &items);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class RowHost;

    void scheduleLayout();
    void startTicker();
    void tick();
    // A dialog's barrier lies over the whole window, so over the list.
    bool coveredByDialog() const;
    // Ends every running entry and removal now.
    void finishMotions();
    void updateOptions(const std::function<void(LumoraAnimatedListModel::Options &)> &change);
    void syncScrollBar();
    // After rows moved: the row under a pointer at rest is the hovered one.
    void scheduleHoverRefresh();
    void refreshHover();
    double rowWidth() const;
    double measure(QWidget *row) const;
    RowHost *hostFor(const LumoraAnimatedListModel::Placement &placement);
    RowHost *takeSpare(const Payload &payload);
    // Done with a row that left the view: kept as a spare or destroyed.
    void retire(RowHost *host);
    // Takes a kept row off the screen until it shows another entry.
    void park(RowHost *host) const;

    Clock &_clock;
    LumoraAnimatedListModel _model;
    QMarginsF _padding;
    QHash<quint64, RowHost *> _rows;
    std::vector<RowHost *> _spares;
    bool _reusesRows = false;
    QPointer<QWidget> _shownIn; // the window at the last show
    std::unique_ptr<ScheduledTimer> _ticker;
    std::unique_ptr<ScheduledTimer> _hoverRefresh;
    // When the hover was last refreshed (the clock's monotonic reading).
    std::optional<std::chrono::microseconds> _lastHoverRefresh;
    bool _hasItems = false;
    bool _layoutPending = false;
    bool _layoutOnNextFrame = false;
    bool _inLayout = false;
    bool _sliderDown = false;
    // Inside an animation frame's layout.
    bool _inFrame = false;
    // The scroll bar does not show the list's place yet (see layoutRows()).
    bool _scrollBarBehind = false;
    std::optional<std::chrono::microseconds> _lastScrollBarSync;
    double _lastWidth = -1;
    std::function<QColor()> _background;
};

// The typed list: items of T with a key, a row builder and optionally an
// updater for edited items. Items are compared with == to find edited
// entries, so T should be cheap to compare (an id with a revision, a shared
// pointer to an immutable value).
template <std::equality_comparable T>
class LumoraAnimatedList final : public LumoraAnimatedListView {
public:
    using KeyOf = std::function<QString(const T &)>;
    using ItemBuilder = std::function<QWidget *(const T &)>;
    // Shows an edited item in its existing row (or an item in a kept row);
    // false leaves the row as it was and asks for another.
    using ItemUpdater = std::function<bool(QWidget *, const T &)>;

    LumoraAnimatedList(Clock &clock, KeyOf keyOf, ItemBuilder itemBuilder, QWidget *parent = nullptr)
        : LumoraAnimatedListView(clock, parent), _keyOf(std::move(keyOf)), _itemBuilder(std::move(itemBuilder))
    {
    }
    LumoraAnimatedList(LumoraThemeScope &theme, KeyOf keyOf, ItemBuilder itemBuilder, QWidget *parent = nullptr)
        : LumoraAnimatedListView(theme, parent), _keyOf(std::move(keyOf)), _itemBuilder(std::move(itemBuilder))
    {
    }

    void setItemUpdater(ItemUpdater updater) { _itemUpdater = std::move(updater); }

    void setItems(const QList<T> &items)
    {
        const Items source(items, _keyOf);
        applyItems(source);
    }

protected:
    QWidget *createRow(const Payload &payload) override { return _itemBuilder(item(payload)); }
    bool updateRow(QWidget *row, const Payload &payload) override
    {
        return _itemUpdater && _itemUpdater(row, item(payload));
    }

private:
    static const T &item(const Payload &payload) { return *static_cast<const T *>(payload.get()); }

    // The owner's list, with keys worked out only where the list asks.
    class Items final : public LumoraAnimatedListModel::Source {
    public:
        Items(const QList<T> &items, const KeyOf &keyOf)
            : _items(items), _keyOf(keyOf), _keys(static_cast<std::size_t>(items.size())),
              _known(static_cast<std::size_t>(items.size()), false)
        {
        }
        qsizetype count() const override { return _items.size(); }
        const QString &keyAt(qsizetype index) const override
        {
            const auto i = static_cast<std::size_t>(index);
            if (!_known[i]) {
                _keys[i] = _keyOf(_items[index]);
                _known[i] = true;
            }
            return _keys[i];
        }
        bool sameItem(qsizetype index, const Payload &current) const override
        {
            return item(current) == _items[index];
        }
        Payload payloadAt(qsizetype index) const override { return std::make_shared<const T>(_items[index]); }

    private:
        const QList<T> &_items;
        const KeyOf &_keyOf;
        mutable std::vector<QString> _keys;
        mutable std::vector<bool> _known;
    };

    KeyOf _keyOf;
    ItemBuilder _itemBuilder;
    ItemUpdater _itemUpdater;
};
