/*
 * Wraps one panel view, accepts drags that carry a workspace panel and reports a drop to a
 * callback with the zone under the pointer. Drag enter and move events set the hovered zone, which
 * a child overlay draws and a 120 ms tween fades in and out; leaving or dropping clears it. The
 * shown zone outlives the hovered one, so the overlay still has something to draw during the
 * fade-out. No panel is moved here; that is left to the callback.
 */
#include "features/stream/presentation/stream_workspace_panel_drop_target.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/presentation/stream_panel_drag_handle.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

// The outline and zone marker over the panel; it takes no pointer input.
class StreamWorkspacePanelDropTarget::Feedback final : public QWidget {
public:
    Feedback(StreamWorkspacePanelDropTarget &target) : QWidget(&target), _target(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const std::optional<StreamPanelDropZone> zone = _target._shownZone;
        if (!zone)
            return;
        LumoraThemeScope &theme = _target._theme;
        QPainter painter(this);
        painter.setOpacity(_target.feedbackOpacity());
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(theme.theme());
        const qreal radius = theme.workspaceTheme().panelRadius;
        QColor fill = palette.pressedSurface;
        fill.setAlphaF(0.04);
        QColor outline = theme.accent();
        outline.setAlphaF(0.84);
        painter.setPen(QPen(outline, 2));
        painter.setBrush(fill);
        // The 2 px pen is centred on the path, so the inset of 1 keeps the whole outline inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);

        const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
        const QColor accent = theme.accent();
        // A swap has no edge to mark, so it gets a centred 30 x 30 icon and returns before a bar
        // is worked out.
        if (*zone == StreamPanelDropZone::swap) {
            paintLumoraIcon(painter, QRectF(inner.center() - QPointF(15, 15), QSizeF(30, 30)),
                            QStringLiteral("assets/svg/sync.svg"), accent);
            return;
        }
        // In a 300 x 200 panel the inner area runs from 8 to 292 across and 8 to 192 down, so the
        // right bar covers x 287 to 292 and the lower bar y 187 to 192.
        QRectF bar;
        switch (*zone) {
        case StreamPanelDropZone::above: bar = QRectF(inner.left(), inner.top(), inner.width(), 5); break;
        case StreamPanelDropZone::below: bar = QRectF(inner.left(), inner.bottom() - 5, inner.width(), 5); break;
        case StreamPanelDropZone::left: bar = QRectF(inner.left(), inner.top(), 5, inner.height()); break;
        case StreamPanelDropZone::right: bar = QRectF(inner.right() - 5, inner.top(), 5, inner.height()); break;
        case StreamPanelDropZone::swap: break;
        }
        QColor glow = accent;
        // The four rings overlap, so the glow grows stronger towards the bar: the outermost has an
        // alpha of 0.075 alone, while all four together reach about 0.27.
        glow.setAlphaF(0.3 / 4);
        painter.setPen(Qt::NoPen);
        for (int ring = 4; ring >= 1; --ring) {
            // A glow of about 7 px around the bar.
            painter.setBrush(glow);
            painter.drawRoundedRect(bar.adjusted(-ring * 1.75, -ring * 1.75, ring * 1.75, ring * 1.75), 6 + ring,
                                    6 + ring);
        }
        painter.setBrush(accent);
        painter.drawRoundedRect(bar, 6, 6);
    }

private:
    StreamWorkspacePanelDropTarget &_target;
};

StreamWorkspacePanelDropTarget::StreamWorkspacePanelDropTarget(LumoraThemeScope &theme, StreamWorkspacePanel panel,
                                                               QWidget *view, DropCallback onDrop, QWidget *parent)
    : QWidget(parent), _theme(theme), _panel(panel), _view(view), _onDrop(std::move(onDrop))
{
    setObjectName(QStringLiteral("slot-") + toName(panel));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    _feedback = new Feedback(*this);
    _fade = new LumoraTween(*this, theme, std::chrono::milliseconds(120));
    _fade->setOnStep([this] { _feedback->update(); });
    _fade->setOnFinished([this] {
        // A finished fade-in also lands here, so only a fade towards 0 hides the overlay and
        // forgets its zone.
        if (_fade->target() <= 0) {
            _feedback->hide();
            _shownZone.reset();
        }
    });
}

qreal StreamWorkspacePanelDropTarget::feedbackOpacity() const { return _fade->value(); }

bool StreamWorkspacePanelDropTarget::isFeedbackShown() const { return _feedback->isVisible(); }

void StreamWorkspacePanelDropTarget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is not in the layout, so it is sized by hand to cover the panel.
    _feedback->setGeometry(rect());
}

void StreamWorkspacePanelDropTarget::setHovered(std::optional<StreamPanelDropZone> zone)
{
    // Move events repeat the same zone while the pointer travels within it; only a change of zone
    // touches the overlay and its fade.
    if (_hovered == zone)
        return;
    _hovered = zone;
    if (zone) {
        // Moving from one zone to another switches the marker at once. Clearing the hover leaves
        // this value in place until the fade-out ends.
        _shownZone = zone;
        _feedback->show();
        _feedback->raise();
        _fade->setTarget(1.0);
    } else {
        _fade->setTarget(0.0);
    }
    _feedback->update();
}

void StreamWorkspacePanelDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!StreamPanelDragHandle::panelOf(event->mimeData()))
        return;
    // Qt sends the later move and drop events only to a widget that accepted the enter event.
    event->acceptProposedAction();
    setHovered(streamPanelDropZoneAt(event->position().x(), event->position().y(), width(), height()));
}

void StreamWorkspacePanelDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!StreamPanelDragHandle::panelOf(event->mimeData()))
        return;
    event->acceptProposedAction();
    setHovered(streamPanelDropZoneAt(event->position().x(), event->position().y(), width(), height()));
}

void StreamWorkspacePanelDropTarget::dragLeaveEvent(QDragLeaveEvent *)
{
    setHovered(std::nullopt);
}

void StreamWorkspacePanelDropTarget::dropEvent(QDropEvent *event)
{
    const std::optional<StreamWorkspacePanel> dragged = StreamPanelDragHandle::panelOf(event->mimeData());
    if (!dragged)
        return;
    StreamPanelDropZone zone = StreamPanelDropZone::swap;
    // Without an area there is no position to judge, so the last hovered zone decides, or a swap
    // if there was none.
    if (width() > 0 && height() > 0)
        zone = streamPanelDropZoneAt(event->position().x(), event->position().y(), width(), height());
    else if (_hovered)
        zone = *_hovered;
    // The hover is cleared only after the fallback above has read it.
    setHovered(std::nullopt);
    event->acceptProposedAction();
    const bool sideZone = zone == StreamPanelDropZone::left || zone == StreamPanelDropZone::right;
    // A panel dropped on its own slot above, below or as a swap ends here with the event accepted
    // and no callback. Left and right are still passed on, even for its own slot.
    if (*dragged == _panel && !sideZone)
        return;
    if (_onDrop)
        _onDrop(*dragged, zone);
}

#include "moc_stream_workspace_panel_drop_target.cpp"
