/*
 * Keeps an overlay's content beside an anchor widget by watching the anchor and its ancestors,
 * placing the content again when they move or resize and closing when one is hidden.
 */
#include "ui/design_system/controls/lumora_popup_overlay.h"

#include <QEvent>

#include <algorithm>

LumoraPopupOverlay::LumoraPopupOverlay(QWidget *anchor, QPoint offset, QWidget *content, Options options)
    : LumoraOverlay(anchor, std::move(options)), _anchor(anchor), _offset(offset)
{
    // An ancestor that moves carries the anchor along without a Move event for the anchor itself,
    // so the ancestors are watched too, up to but excluding the window.
    for (QWidget *w = anchor; w && !w->isWindow(); w = w->parentWidget())
        w->installEventFilter(this);
    connect(anchor, &QObject::destroyed, this, [this] { close(std::nullopt); });
    // Called here and not in the base constructor, so that placing reaches this class's
    // placeContent with the anchor and offset already set.
    setContent(content);
}

void LumoraPopupOverlay::placeContent(const QRect &area)
{
    QWidget *popup = content();
    if (!popup || !_anchor)
        return;
    const QSize size = popup->size().isEmpty() ? popup->sizeHint() : popup->size();
    QPoint at = _anchor->mapTo(parentWidget(), QPoint(0, 0)) + _offset;
    // Keep the popup inside the window; a popup that would pass the bottom
    // edge moves up just enough.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    // In a window 600 px high, bottom() is 599, so a popup 200 px high can start at 400 at the
    // latest and a wanted 450 becomes 400. The inner max pins a popup taller than the window to
    // the top edge and keeps the clamp bounds in order.
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    popup->setGeometry(QRect(at, size));
}

bool LumoraPopupOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parentWidget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            placeContent(rect());
            break;
        case QEvent::Hide:
            close(std::nullopt);
            break;
        default:
            break;
        }
    }
    return LumoraOverlay::eventFilter(watched, event);
}

#include "moc_lumora_popup_overlay.cpp"
