#include "ui/design_system/controls/lumora_covered_content.h"

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPainter>

namespace {
const char *const keepLiveProperty = "lumoraKeepsLiveOverLayers";
// How many held layers cover a widget (a dialog opened over a dialog covers
// the page twice).
const char *const coveringLayersProperty = "lumoraCoveringLayers";
} // namespace

LumoraCoveredContent::LumoraCoveredContent(QWidget *layer) : _layer(layer) {}

LumoraCoveredContent::~LumoraCoveredContent()
{
    release();
}

void LumoraCoveredContent::keepLive(QWidget *widget)
{
    widget->setProperty(keepLiveProperty, true);
}

bool LumoraCoveredContent::coversDirectly(const QWidget *widget)
{
    return widget && widget->property(coveringLayersProperty).toInt() > 0;
}

bool LumoraCoveredContent::isCovered(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (coversDirectly(w))
            return true;
    return false;
}

void LumoraCoveredContent::cover(QWidget *widget, bool covered)
{
    const int layers = widget->property(coveringLayersProperty).toInt() + (covered ? 1 : -1);
    widget->setProperty(coveringLayersProperty, layers > 0 ? QVariant(layers) : QVariant());
    // Covered or uncovered now: assistive technology reads it afresh.
    if ((covered && layers == 1) || (!covered && layers <= 0)) {
        QAccessible::State changed;
        changed.invisible = true;
        renewLumoraAccessibleInterface(widget, changed);
    }
}

void LumoraCoveredContent::hold()
{
    if (_held || !_layer || !_layer->parentWidget())
        return;
    _held = true;
    const QRect covered = _layer->geometry();
    // Children are kept bottom first: the layer's lower siblings are the ones before it.
    for (QObject *child : _layer->parentWidget()->children()) {
        if (child == _layer)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || sibling->isHidden() || sibling->property(keepLiveProperty).toBool()
            || !sibling->geometry().intersects(covered))
            continue;
        _covered.append(sibling);
    }
    for (const QPointer<QWidget> &sibling : std::as_const(_covered)) {
        cover(sibling, true);
        _marked.append(sibling);
    }
    takePicture();
    for (const QPointer<QWidget> &sibling : std::as_const(_covered)) {
        if (!sibling->updatesEnabled())
            continue;
        sibling->setUpdatesEnabled(false);
        _stopped.append(sibling);
    }
}

void LumoraCoveredContent::refresh()
{
    if (!_held)
        return;
    // The picture is drawn from the widgets themselves, and drawing skips a
    // widget whose updates are off: they come back on for the moment of
    // drawing only (the attribute alone, so nothing is scheduled to repaint).
    // A widget whose own updates were turned off explicitly stays off.
    QList<QWidget *> lifted;
    for (const QPointer<QWidget> &sibling : std::as_const(_stopped)) {
        if (!sibling)
            continue;
        QList<QWidget *> tree = sibling->findChildren<QWidget *>();
        tree.prepend(sibling);
        for (QWidget *widget : std::as_const(tree)) {
            if (widget->testAttribute(Qt::WA_UpdatesDisabled) && !widget->testAttribute(Qt::WA_ForceUpdatesDisabled)) {
                widget->setAttribute(Qt::WA_UpdatesDisabled, false);
                lifted.append(widget);
            }
        }
    }
    takePicture();
    for (QWidget *widget : std::as_const(lifted))
        widget->setAttribute(Qt::WA_UpdatesDisabled, true);
}

void LumoraCoveredContent::release()
{
    if (!_held)
        return;
    _held = false;
    for (const QPointer<QWidget> &sibling : std::as_const(_stopped))
        if (sibling)
            sibling->setUpdatesEnabled(true);
    _stopped.clear();
    for (const QPointer<QWidget> &sibling : std::as_const(_marked))
        if (sibling)
            cover(sibling, false);
    _marked.clear();
    _covered.clear();
    _picture = QPixmap();
}

void LumoraCoveredContent::takePicture()
{
    QWidget *holder = _layer->parentWidget();
    const QRect covered = _layer->geometry();
    const qreal ratio = _layer->devicePixelRatioF();
    _picture = QPixmap(covered.size() * ratio);
    _picture.setDevicePixelRatio(ratio);
    _picture.fill(Qt::transparent);
    QPainter painter(&_picture);
    // The holder's own background first, then each covered sibling where it sits.
    holder->render(&painter, QPoint(), QRegion(covered), QWidget::DrawWindowBackground);
    for (const QPointer<QWidget> &sibling : std::as_const(_covered)) {
        if (!sibling || sibling->isHidden())
            continue;
        sibling->render(&painter, sibling->pos() - covered.topLeft(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}
