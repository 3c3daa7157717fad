/*
 * Draws a small grip and turns a left press plus enough movement into a Qt drag that carries the
 * panel's name. The press only records where it happened; the move that passes the start distance
 * builds the payload and the card, then stays inside the drag until the drop. Drop targets decode
 * that payload with panelOf, so it and mimeDataFor must change together.
 */
#include "features/stream/presentation/stream_panel_drag_handle.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

StreamPanelDragHandle::StreamPanelDragHandle(const StreamWorkspaceContext &context, StreamWorkspacePanel panel,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _panel(panel)
{
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    retranslate();
    // Colours are resolved at paint time, so a repaint is all a theme change needs.
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void StreamPanelDragHandle::retranslate()
{
    setToolTip(_context.text(QStringLiteral("ui.dragRearrange"),
                             {{QStringLiteral("panel"), _context.text(streamWorkspacePanelLabelKey(_panel))}}));
    // The accessible name is the tooltip, so the change is announced only after the new tooltip is
    // set.
    announceLumoraNameChange(this);
}

LumoraAccessibleFacts StreamPanelDragHandle::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Grip;
    facts.name = toolTip();
    return facts;
}

// The caller owns the result until it hands it on; QDrag::setMimeData takes it over.
QMimeData *StreamPanelDragHandle::mimeDataFor(StreamWorkspacePanel panel)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), toName(panel).toUtf8());
    return data;
}

std::optional<StreamWorkspacePanel> StreamPanelDragHandle::panelOf(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType)))
        return std::nullopt;
    return fromName<StreamWorkspacePanel>(QString::fromUtf8(data->data(QString::fromLatin1(mimeType))));
}

// The pixmap is sized in device pixels but drawn in logical ones: a 60 x 16 label gives an 84 x 32
// card and a 124 x 72 picture, which is 248 x 144 pixels at ratio 2.
QPixmap StreamPanelDragHandle::dragCard() const
{
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_context.theme.theme());
    const QFont font = _context.theme.font(_context.theme.textTheme().labelMedium.withWeight(600));
    const QString label = _context.text(streamWorkspacePanelLabelKey(_panel));
    const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, label);
    const double margin = 20; // room for the shadow
    const QSizeF card(text.width() + 24, text.height() + 16);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((QSizeF(card.width() + 2 * margin, card.height() + 2 * margin) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(margin, margin), card);
    // The rings overlap, so the shadow is densest by the card and thins outwards. The largest
    // reaches 8 + 4 = 12 px below the box, inside the 20 px margin.
    for (int ring = 8; ring >= 1; --ring) {
        // A soft shadow, 4 px down, blur about 16.
        QColor shadow = palette.panelShadow;
        shadow.setAlphaF(0.56 * 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(box.translated(0, 4).adjusted(-ring, -ring, ring, ring), 12 + ring, 12 + ring);
    }
    painter.setBrush(palette.raisedSurface);
    painter.setPen(QPen(palette.dividerStrong, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setFont(font);
    painter.setPen(_context.theme.theme().colorScheme().onSurface);
    painter.drawText(box, Qt::AlignCenter, label);
    return pixmap;
}

void StreamPanelDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _pressAt = event->position().toPoint();
    }
}

void StreamPanelDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed || (event->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, so later moves cannot start a second one from the same
    // press.
    _pressed = false;
    QPointer<StreamPanelDragHandle> alive(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeDataFor(_panel));
    const QPixmap card = dragCard();
    drag->setPixmap(card);
    // Equals the card's margin, so the pointer sits on the card's top left corner, not the
    // shadow's.
    drag->setHotSpot(QPoint(20, 20));
    _dragging = true;
    update();
    drag->exec(Qt::MoveAction);
    // The drop may have rebuilt the workspace and this handle with it.
    if (alive) {
        _dragging = false;
        update();
    }
}

void StreamPanelDragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_dragging)
        painter.setOpacity(0.4);
    QColor color = LumoraWorkspacePalette::resolve(_context.theme.theme()).mutedForeground;
    // Scales the palette's own alpha: an opaque colour ends at 0.72, or 0.288 under the dragging
    // opacity.
    color.setAlphaF(color.alphaF() * 0.72);
    paintLumoraIcon(painter, QRectF(4, 4, 16, 16), QStringLiteral("assets/svg/drag.svg"), color);
}

#include "moc_stream_panel_drag_handle.cpp"
