/*
 * Keeps a scroll bar from repainting while its handle stays on the same pixels. Each paint records
 * the handle's rectangle, and sliderChange() drops a range, value or step change that leaves that
 * rectangle as it was. Between beginSync() and endSync() such changes are only noted, and
 * endSync() then passes on at most one for the whole batch.
 */
#include "ui/design_system/controls/lumora_animated_list_scroll_bar.h"

#include "ui/design_system/controls/lumora_banded_fill.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

void LumoraAnimatedListScrollBar::setBackground(std::function<QColor()> fill)
{
    _background = std::move(fill);
    // An opaque widget gets nothing painted beneath it, so this holds only while paintEvent() has
    // a colour to fill the exposed region with.
    setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(_background));
    update();
}

void LumoraAnimatedListScrollBar::endSync()
{
    _syncing = false;
    if (_changedInSync && handleRect() != _paintedHandle)
        QScrollBar::sliderChange(SliderValueChange);
    _changedInSync = false;
}

bool LumoraAnimatedListScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        if (_beforeUse)
            _beforeUse();
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void LumoraAnimatedListScrollBar::sliderChange(SliderChange change)
{
    const bool handleOnly = change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange;
    if (handleOnly && _syncing) {
        _changedInSync = true;
        return;
    }
    // Other changes, such as a new orientation, skip this test and always reach the base class.
    if (handleOnly && handleRect() == _paintedHandle)
        return;
    QScrollBar::sliderChange(change);
}

void LumoraAnimatedListScrollBar::paintEvent(QPaintEvent *event)
{
    _paintedHandle = handleRect();
    if (_background) {
        QPainter painter(this);
        fillLumoraRegionInBands(painter, event->region(), _background());
    }
    QScrollBar::paintEvent(event);
}

QRect LumoraAnimatedListScrollBar::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}
