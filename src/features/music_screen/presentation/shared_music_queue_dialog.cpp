#include "features/music_screen/presentation/shared_music_queue_dialog.h"

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_drag_grip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A value of an item read as text; absent when missing, null or blank.
std::optional<QString> queueItemText(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key))
        return std::nullopt;
    const Json &value = object[key];
    QString text;
    if (value.is_string())
        text = fromJsonString(value.get<std::string>());
    else if (value.is_number() || value.is_boolean())
        text = dumpJsonText(value);
    else
        return std::nullopt;
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

Json queueItemTrack(const Json &item)
{
    return item.is_object() && item.contains("track") && item["track"].is_object() ? item["track"] : Json::object();
}

LumoraText *queueSectionLabel(const MusicViewContext &context, const QString &text)
{
    return new LumoraText(
        context.theme, text,
        [](const LumoraTextTheme &t) {
            LumoraTextStyle style = t.labelSmall;
            style.weight = 700;
            return style;
        },
        LumoraTextColor::muted);
}

// The grip of a queued row: pressing it starts dragging the row at once,
// moving the pointer moves the drag, letting go drops the row.
class SharedMusicQueueDragHandle final : public LumoraDragGrip {
public:
    struct Drag {
        std::function<void(QPoint)> moved;
        std::function<void(QPoint)> dropped;
        std::function<void()> cancelled;
    };

    SharedMusicQueueDragHandle(LumoraThemeScope &theme, const QString &tooltip, Drag drag)
        : LumoraDragGrip(theme, tooltip, 18), _drag(std::move(drag))
    {
        setObjectName(QStringLiteral("sharedQueueDragHandle"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        LumoraDragGrip::mousePressEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        _dragging = true;
        setCursor(Qt::ClosedHandCursor);
        _drag.moved(event->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        LumoraDragGrip::mouseMoveEvent(event);
        // The press grabbed the pointer: moves arrive here wherever it goes.
        if (_dragging && (event->buttons() & Qt::LeftButton))
            _drag.moved(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        LumoraDragGrip::mouseReleaseEvent(event);
        if (!_dragging || event->button() != Qt::LeftButton)
            return;
        endDrag();
        _drag.dropped(event->globalPosition().toPoint());
    }
    void hideEvent(QHideEvent *event) override
    {
        LumoraDragGrip::hideEvent(event);
        if (!_dragging)
            return;
        endDrag();
        _drag.cancelled();
    }

private:
    void endDrag()
    {
        _dragging = false;
        setCursor(Qt::OpenHandCursor);
    }

    Drag _drag;
    bool _dragging = false;
};

} // namespace

// The queued rows one under the other. While a row is dragged it shows
// faded in its place and a line in the accent colour marks where it lands.
class SharedMusicQueueList final : public QWidget {
public:
    static constexpr double draggedOpacity = 0.4;

    explicit SharedMusicQueueList(LumoraThemeScope &theme) : _theme(theme)
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(2);
    }

    void addRow(SharedMusicQueueRow *row)
    {
        _rows.append(row);
        _column->addWidget(row);
    }
    void finish() { _column->addStretch(1); }

    // Where a row let go at `global` lands: before the first row whose
    // middle lies below the pointer, else after the last (a list position
    // that counts the moved row itself).
    int positionAt(QPoint global) const
    {
        const QPoint local = mapFromGlobal(global);
        for (qsizetype i = 0; i < _rows.size(); ++i) {
            if (local.y() < _rows[i]->geometry().center().y())
                return int(i);
        }
        return int(_rows.size());
    }

    SharedMusicQueueRow *dragged() const { return _dragged; }
    std::optional<int> dropPosition() const { return _dropPosition; }

    void setDrag(SharedMusicQueueRow *row, std::optional<int> position)
    {
        if (row != _dragged) {
            if (_dragged)
                _dragged->setGraphicsEffect(nullptr);
            _dragged = row;
            if (row) {
                auto *fade = new QGraphicsOpacityEffect(row);
                fade->setOpacity(draggedOpacity);
                row->setGraphicsEffect(fade);
            }
        }
        _dropPosition = row ? position : std::nullopt;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_dropPosition || _rows.isEmpty())
            return;
        // In the gap above the row it lands before, or below the last row.
        const int position = *_dropPosition;
        const int y = position < _rows.size() ? _rows[position]->geometry().top() - 1
                                              : _rows.last()->geometry().bottom() + 1;
        QPainter painter(this);
        painter.fillRect(QRect(8, y - 1, width() - 16, 2), _theme.accent());
    }

private:
    LumoraThemeScope &_theme;
    QVBoxLayout *_column;
    QList<SharedMusicQueueRow *> _rows;
    QPointer<SharedMusicQueueRow> _dragged;
    std::optional<int> _dropPosition;
};

QString SharedMusicQueueRow::titleOf(const MusicViewContext &context, const Json &item)
{
    const Json track = queueItemTrack(item);
    return queueItemText(track, "name")
        .value_or(queueItemText(track, "title").value_or(context.tr(QStringLiteral("ui.unknownTrack_698495"))));
}

QString SharedMusicQueueRow::subtitleOf(const MusicViewContext &context, const Json &item)
{
    const Json track = queueItemTrack(item);
    QStringList parts;
    // The artist: the track's own artist text, else its list of artists.
    std::optional<QString> artist = queueItemText(track, "artistText");
    if (!artist)
        artist = queueItemText(track, "author");
    if (!artist && track.contains("artists") && track["artists"].is_array()) {
        QStringList names;
        for (const Json &name : track["artists"]) {
            if (name.is_string() && !fromJsonString(name.get<std::string>()).trimmed().isEmpty())
                names << fromJsonString(name.get<std::string>()).trimmed();
        }
        if (!names.isEmpty())
            artist = names.join(QStringLiteral(", "));
    }
    if (artist)
        parts << artist->trimmed();
    parts << queueItemText(track, "providerLabel")
                 .value_or(queueItemText(item, "provider").value_or(context.tr(QStringLiteral("ui.music_131260"))));
    const Json requester =
        item.is_object() && item.contains("requester") && item["requester"].is_object() ? item["requester"] : Json();
    if (const std::optional<QString> name = queueItemText(requester, "displayName"))
        parts << name->trimmed();
    return parts.join(QStringLiteral(" · "));
}

SharedMusicQueueRow::SharedMusicQueueRow(const MusicViewContext &context, const Json &item, bool current,
                                         std::optional<int> index, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent), _index(index)
{
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(10);
    if (!current) {
        _handle = new SharedMusicQueueDragHandle(
            theme, context.tr(QStringLiteral("ui.dragToReorder_e7541f")),
            {[this](QPoint global) { Q_EMIT dragMoved(global); }, [this](QPoint global) { Q_EMIT dropped(global); },
             [this] { Q_EMIT dragCancelled(); }});
        row->addWidget(_handle);
    }
    auto *tile = new LumoraIconTile(theme,
                                    current ? QStringLiteral("assets/svg/waveform.svg") : QStringLiteral("assets/svg/music.svg"),
                                    40, 20);
    if (!current)
        tile->setColor(theme.palette().textMuted);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new LumoraText(theme, titleOf(context, item), [](const LumoraTextTheme &t) { return t.titleSmall; },
                                    LumoraTextColor::primary));
    texts->addWidget(new LumoraText(theme, subtitleOf(context, item),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));
    row->addLayout(texts, 1);
    if (current)
        row->addWidget(new LumoraChip(theme, context.tr(QStringLiteral("ui.playing_298c39")), LumoraChipTone::success));
    if (onAction) {
        const QString icon =
            current ? QStringLiteral("assets/svg/skip-next.svg") : QStringLiteral("assets/svg/close.svg");
        const QString tooltip =
            context.tr(current ? QStringLiteral("ui.skip_3da474") : QStringLiteral("ui.removeFromQueue_3d2dc5"));
        _action = new LumoraIconButton(theme, icon, tooltip, LumoraButtonVariant::ghost, LumoraButtonSize::small);
        _action->setObjectName(current ? QStringLiteral("sharedQueueSkip") : QStringLiteral("sharedQueueRemove"));
        connect(_action, &LumoraIconButton::clicked, this, [onAction] { onAction(); });
        row->addWidget(_action);
    }
}

SharedMusicQueueDialog::SharedMusicQueueDialog(const MusicViewContext &context, MusicRequestCoordinator &coordinator,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _coordinator(coordinator)
{
    setObjectName(QStringLiteral("sharedMusicQueueDialog"));
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(8);
    connect(&_coordinator, &MusicRequestCoordinator::changed, this, [this] { redraw(); });
    redraw();
}

SharedMusicQueueDialog *SharedMusicQueueDialog::open(QWidget *anchor, const MusicViewContext &context,
                                                     MusicRequestCoordinator &coordinator)
{
    auto *dialog = new SharedMusicQueueDialog(context, coordinator);
    QWidget *window = anchor->window();
    LumoraDialogOptions options;
    options.title = context.tr(QStringLiteral("ui.sharedMusicQueue_5f62d2"));
    options.subtitle = context.tr(QStringLiteral("ui.queueWaitingCount"),
                                  {{QStringLiteral("count"), QString::number(dialog->queueRows().size())}});
    options.icon = QStringLiteral("assets/svg/music-queue.svg");
    options.maxWidth = std::clamp(window->width() - 72, 520, 820);
    options.maxHeight = std::clamp(window->height() - 72, 460, 720);
    options.expandContent = true;
    options.showCloseButton = true;
    options.content = dialog;
    dialog->_route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    dialog->setSubtitle();
    return dialog;
}

void SharedMusicQueueDialog::setSubtitle()
{
    if (!_route)
        return;
    // The header's subtitle follows the number of waiting entries.
    const QString text = _context.tr(QStringLiteral("ui.queueWaitingCount"),
                                     {{QStringLiteral("count"), QString::number(_queueRows.size())}});
    const QList<LumoraText *> texts = _route->surface()->header()->findChildren<LumoraText *>();
    if (texts.size() >= 2)
        texts[1]->setText(text);
}

std::optional<QList<MusicQueueEntryRef>> SharedMusicQueueDialog::reorderedRefs(const QList<Json> &items, int from,
                                                                               int to)
{
    if (to > from)
        --to;
    if (from == to || from < 0 || to < 0 || from >= items.size() || to >= items.size())
        return std::nullopt;
    QList<Json> moved = items;
    moved.move(from, to);
    QList<MusicQueueEntryRef> refs;
    for (const Json &item : std::as_const(moved)) {
        const std::optional<QString> provider = queueItemText(item, "provider");
        const std::optional<QString> id = queueItemText(item, "id");
        if (provider && id)
            refs.append({id->trimmed(), provider->trimmed()});
    }
    return refs;
}

void SharedMusicQueueDialog::reorder(int from, int to)
{
    if (const std::optional<QList<MusicQueueEntryRef>> refs = reorderedRefs(_items, from, to)) {
        QCoro::Task<void> reordering = _coordinator.reorderQueuedItems(*refs);
        Q_UNUSED(reordering);
    }
}

SharedMusicQueueRow *SharedMusicQueueDialog::draggedRow() const { return _list ? _list->dragged() : nullptr; }

std::optional<int> SharedMusicQueueDialog::dropPosition() const
{
    return _list ? _list->dropPosition() : std::nullopt;
}

void SharedMusicQueueDialog::redraw()
{
    while (QLayoutItem *old = _body->takeAt(0)) {
        if (QWidget *widget = old->widget())
            widget->deleteLater();
        delete old;
    }
    _queueRows.clear();
    _currentRow = nullptr;
    _list = nullptr;
    _items.clear();

    const int queued = _coordinator.queuedCount();
    const Json state = _coordinator.widgetState(false, true, 5, queued + 1);
    const Json now = state.contains("nowPlaying") && state["nowPlaying"].is_object() ? state["nowPlaying"] : Json();
    if (state.contains("queue") && state["queue"].is_array()) {
        for (const Json &item : state["queue"]) {
            if (item.is_object())
                _items.append(item);
        }
    }
    if (now.is_null() && _items.isEmpty()) {
        auto *empty = new LumoraText(_context.theme, _context.tr(QStringLiteral("ui.theSharedQueueIsEmpty_a686d1")),
                                     [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
        empty->setObjectName(QStringLiteral("sharedQueueEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        _body->addStretch(1);
        _body->addWidget(empty);
        _body->addStretch(1);
        setSubtitle();
        return;
    }
    if (!now.is_null()) {
        _body->addWidget(queueSectionLabel(_context, _context.tr(QStringLiteral("ui.nowPLAYING_586fa7"))));
        MusicRequestCoordinator *coordinator = &_coordinator;
        _currentRow = new SharedMusicQueueRow(_context, now, true, std::nullopt, [coordinator] {
            QCoro::Task<void> skipping = coordinator->skipCurrent();
            Q_UNUSED(skipping);
        });
        _body->addWidget(_currentRow);
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, _context.theme.palette().border);
        divider->setPalette(palette);
        _body->addWidget(divider);
    }
    if (_items.isEmpty()) {
        _body->addStretch(1);
        setSubtitle();
        return;
    }
    _body->addWidget(queueSectionLabel(
        _context, _context.tr(QStringLiteral("ui.queueNextCount"), {{QStringLiteral("count"), QString::number(_items.size())}})));
    auto *list = new SharedMusicQueueList(_context.theme);
    _list = list;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        const Json &item = _items[i];
        const std::optional<QString> id = queueItemText(item, "id");
        const std::optional<QString> provider = queueItemText(item, "provider");
        std::function<void()> remove;
        if (id && provider) {
            MusicRequestCoordinator *coordinator = &_coordinator;
            remove = [coordinator, id = *id, provider = *provider] {
                QCoro::Task<void> removing = coordinator->removeQueuedItem(id, provider);
                Q_UNUSED(removing);
            };
        }
        auto *row = new SharedMusicQueueRow(_context, item, false, int(i), remove);
        row->setObjectName(QStringLiteral("shared-queue-") + provider.value_or(QString()) + QLatin1Char('-') +
                           id.value_or(QString()));
        // Only a row of the list shown now: a redraw replaces the rows (and
        // the positions they stand for) while one may still be held.
        connect(row, &SharedMusicQueueRow::dragMoved, this, [this, row](QPoint global) {
            if (_list && _queueRows.contains(row))
                _list->setDrag(row, _list->positionAt(global));
        });
        connect(row, &SharedMusicQueueRow::dropped, this, [this, row, from = int(i)](QPoint global) {
            if (!_list || !_queueRows.contains(row))
                return;
            _list->setDrag(nullptr, std::nullopt);
            reorder(from, _list->positionAt(global));
        });
        connect(row, &SharedMusicQueueRow::dragCancelled, this, [this, row] {
            if (_list && _queueRows.contains(row))
                _list->setDrag(nullptr, std::nullopt);
        });
        _queueRows.append(row);
        list->addRow(row);
    }
    list->finish();
    _body->addWidget(newLumoraScrollArea(_context.theme, list, true, nullptr), 1);
    setSubtitle();
}

#include "moc_shared_music_queue_dialog.cpp"
