#include "ui/design_system/controls/lumora_modal_layer.h"

#include "ui/design_system/controls/lumora_covered_content.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr int padding = 24;
}

LumoraModalLayer::LumoraModalLayer(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    setAttribute(Qt::WA_NoMousePropagation);
    if (_child) {
        _child->setParent(this);
        _child->show();
    }
}

LumoraModalLayer::~LumoraModalLayer()
{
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
}

void LumoraModalLayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    uncover();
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
