#include "ui/design_system/controls/lumora_modal_layer.h"

#include "ui/design_system/controls/lumora_covered_content.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>

namespace {
constexpr int padding = 24;
}

LumoraModalLayer::LumoraModalLayer(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // The keys come to it in code or by Tab, never by a click (a press on a
    // pointer-only button inside would take them from its field).
    setFocusPolicy(Qt::TabFocus);
    if (_child) {
        _child->setParent(this);
        _child->show();
    }
}

LumoraModalLayer::~LumoraModalLayer()
{
    disconnect(qApp, &QApplication::focusChanged, this, &LumoraModalLayer::keepFocusInside);
    uncover();
}

void LumoraModalLayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_covered.isEmpty() || !parentWidget())
        return;
    // Children are kept bottom first: what lies beneath comes before the layer.
    for (QObject *sibling : parentWidget()->children()) {
        if (sibling == this)
            break;
        auto *widget = qobject_cast<QWidget *>(sibling);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        LumoraCoveredContent::cover(widget, true);
        _covered.append(widget);
    }
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        _previousFocus = focused;
        setFocus(Qt::OtherFocusReason);
    }
    connect(qApp, &QApplication::focusChanged, this, &LumoraModalLayer::keepFocusInside, Qt::UniqueConnection);
}

void LumoraModalLayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Its window hid (minimised, or to the tray): the layer still stands
    // over the page, with the keys where they were.
    if (!isHidden())
        return;
    disconnect(qApp, &QApplication::focusChanged, this, &LumoraModalLayer::keepFocusInside);
    uncover();
    giveFocusBack();
}

void LumoraModalLayer::giveFocusBack()
{
    QWidget *back = std::exchange(_previousFocus, nullptr);
    QWidget *focused = QApplication::focusWidget();
    // Hidden with the keys (or with none): they go back where they were.
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    else if (focused)
        focused->clearFocus();
}

void LumoraModalLayer::keepFocusInside(QWidget *old, QWidget *now)
{
    QWidget *window = this->window();
    if (!isVisible() || !window->isActiveWindow())
        return;
    if (now && (now == this || isAncestorOf(now) || now->window() != window))
        return;
    // A dialog opened over the layer keeps the keys itself.
    for (const LumoraOverlay *overlay : LumoraOverlay::openOverlays(window))
        if (overlay->options().takesFocus)
            return;
    // Only what the layer covers (or no widget) gives the keys back to it: a
    // control beside it (the window's caption buttons) may take them.
    if (now && !LumoraCoveredContent::isCovered(now))
        return;
    QWidget *back = now && old && isAncestorOf(old) && old->isEnabled() && old->isVisible() ? old : this;
    back->setFocus(Qt::OtherFocusReason);
}

void LumoraModalLayer::keyPressEvent(QKeyEvent *event)
{
    // No key that its controls leave goes on to the page beneath.
    event->accept();
}

bool LumoraModalLayer::focusNextPrevChild(bool next)
{
    return lumoraFocusNextWithin(this, next);
}

void LumoraModalLayer::uncover()
{
    for (const QPointer<QWidget> &widget : std::as_const(_covered))
        if (widget)
            LumoraCoveredContent::cover(widget, false);
    _covered.clear();
}

void LumoraModalLayer::placeChild()
{
    if (!_child)
        return;
    // Inside the safe area: desktop windows have none beyond their own rect.
    const QRect area = rect().marginsRemoved(QMargins(padding, padding, padding, padding));
    QSize size = _child->sizeHint().expandedTo(_child->minimumSize()).expandedTo(QSize(0, 0));
    if (_child->hasHeightForWidth())
        size.setHeight(_child->heightForWidth(std::min(size.width(), area.width())));
    QRect placed(QPoint(0, 0), size.boundedTo(area.size()));
    placed.moveCenter(area.center());
    _child->setGeometry(placed);
}

void LumoraModalLayer::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, qRound(0.56 * 255)));
}

void LumoraModalLayer::resizeEvent(QResizeEvent *)
{
    placeChild();
}

void LumoraModalLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LumoraModalLayer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void LumoraModalLayer::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

#include "moc_lumora_modal_layer.cpp"
