#pragma once

#include "core/common/json.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraDialogRoute;
class LumoraIconButton;
class QVBoxLayout;

// One entry of the shared queue: its title, artist, provider and requester,
// the drag handle of a queued row, and its action (skip for what plays,
// remove for a queued row). Pressing the handle and moving the pointer drags
// the row; letting go drops it.
class SharedMusicQueueRow final : public QWidget {
    Q_OBJECT

public:
    SharedMusicQueueRow(const MusicViewContext &context, const Json &item, bool current, std::optional<int> index,
                        std::function<void()> onAction, QWidget *parent = nullptr);

    LumoraIconButton *actionButton() const { return _action; }
    QWidget *dragHandle() const { return _handle; }
    std::optional<int> index() const { return _index; }
    static QString titleOf(const MusicViewContext &context, const Json &item);
    static QString subtitleOf(const MusicViewContext &context, const Json &item);

Q_SIGNALS:
    // The pointer pressed on the handle moved here (global coordinates).
    void dragMoved(QPoint globalPosition);
    // The handle was let go at this point (global coordinates).
    void dropped(QPoint globalPosition);
    // The drag ended without a drop (the handle went away or lost the pointer).
    void dragCancelled();

private:
    std::optional<int> _index;
    LumoraIconButton *_action = nullptr;
    QWidget *_handle = nullptr;
};

class SharedMusicQueueList;

// What plays and what waits, for every provider at once: skip what plays,
// remove queued entries and reorder the queue by dragging. Redrawn whenever
// the coordinator publishes.
class SharedMusicQueueDialog final : public QWidget {
    Q_OBJECT

public:
    SharedMusicQueueDialog(const MusicViewContext &context, MusicRequestCoordinator &coordinator,
                           QWidget *parent = nullptr);

    // Shows the dialog over `anchor`.
    static SharedMusicQueueDialog *open(QWidget *anchor, const MusicViewContext &context,
                                        MusicRequestCoordinator &coordinator);

    const QList<SharedMusicQueueRow *> &queueRows() const { return _queueRows; }
    SharedMusicQueueRow *currentRow() const { return _currentRow; }
    // The (id, provider) list handed on after moving the row at `from` to
    // `to` (a list position that counts the moved row itself); none when the
    // move changes nothing.
    static std::optional<QList<MusicQueueEntryRef>> reorderedRefs(const QList<Json> &items, int from, int to);
    void reorder(int from, int to);
    // While a row is dragged: that row and the list position it lands on
    // when let go (counting the moved row itself), which a line marks.
    SharedMusicQueueRow *draggedRow() const;
    std::optional<int> dropPosition() const;

private:
    void redraw();
    void setSubtitle();

    MusicViewContext _context;
    MusicRequestCoordinator &_coordinator;
    LumoraDialogRoute *_route = nullptr;
    QVBoxLayout *_body;
    QList<Json> _items;
    QList<SharedMusicQueueRow *> _queueRows;
    SharedMusicQueueRow *_currentRow = nullptr;
    SharedMusicQueueList *_list = nullptr;
};
