#include "ui/design_system/controls/lumora_workspace_panel.h"

#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/controls/lumora_box_shadow.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr qreal panelShadowBlur = 24;
constexpr qreal panelShadowSpread = -12;
constexpr qreal panelShadowOffsetY = 8;
constexpr int panelShadowReach = 24;
} // namespace

// The panel's shadow, drawn by a sibling just under the panel so it may fall
// outside the panel's own rect.
class LumoraWorkspacePanel::Shadow final : public QWidget {
public:
    explicit Shadow(LumoraWorkspacePanel &panel) : QWidget(panel.parentWidget()), _panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Qt paints a widget under a sibling that is not opaque itself
        // whenever anything above it changes: under a panel whose content
        // animates, in every frame. An opaque panel hides the shadow within
        // its rounded rect, so only what lies outside it is painted.
        QRegion region = event->region();
        if (_panel.fillColor().alpha() == 255)
            region -= hiddenUnderPanel();
        if (region.isEmpty())
            return;
        QPainter painter(this);
        painter.setClipRegion(region);
        const QRectF box = QRectF(_panel.geometry()).translated(-pos());
        _cache.paint(painter, box, _panel.radius(), _panel.shadowColor(), panelShadowBlur, panelShadowSpread,
                     QPointF(0, panelShadowOffsetY));
    }

private:
    // The panel's rect less its rounded corners and its border (which may
    // be translucent), where its fill covers everything beneath.
    QRegion hiddenUnderPanel() const
    {
        const QRect panel = _panel.geometry().translated(-pos()).adjusted(1, 1, -1, -1);
        const int corner = static_cast<int>(std::ceil(_panel.radius()));
        return QRegion(panel.adjusted(corner, 0, -corner, 0)) + QRegion(panel.adjusted(0, corner, 0, -corner));
    }

    LumoraWorkspacePanel &_panel;
    LumoraCachedBoxShadow _cache;
};

namespace {

// The content mask: the border's width inside the panel's edge, its corner
// curve a little wider than the border's inner curve (see resizeEvent).
constexpr qreal maskInset = 1;
constexpr qreal maskCurveWidening = 3;

} // namespace

LumoraWorkspacePanel::LumoraWorkspacePanel(LumoraThemeScope &theme, QWidget *child, Options options, QWidget *parent)
    : QWidget(parent), _theme(theme), _child(child), _options(options)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _holder = new QWidget(this);
    auto *inner = new QVBoxLayout(_holder);
    const QMarginsF pad = options.padding.value_or(QMarginsF());
    inner->setContentsMargins(qRound(pad.left()), qRound(pad.top()), qRound(pad.right()), qRound(pad.bottom()));
    if (child)
        inner->addWidget(child);
    outer->addWidget(_holder);
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraWorkspacePanel::restyle);
}

LumoraWorkspacePanel::~LumoraWorkspacePanel()
{
    delete _shadow.data();
}

LumoraWorkspacePanel::ClipClearance LumoraWorkspacePanel::clipClearance(qreal radius)
{
    if (radius <= 0)
        return {};
    const int edge = static_cast<int>(std::ceil(maskInset));
    return {edge, static_cast<int>(std::ceil(maskInset + radius + maskCurveWidening))};
}

qreal LumoraWorkspacePanel::radius() const
{
    return _options.radius.value_or(_theme.workspaceTheme().panelRadius);
}

QColor LumoraWorkspacePanel::fillColor() const
{
    return _options.color.value_or(LumoraWorkspacePalette::resolve(_theme.theme()).panelSurface);
}

QColor LumoraWorkspacePanel::borderColor() const
{
    const LumoraWorkspaceTheme &workspace = _theme.workspaceTheme();
    if (!_options.bordered.value_or(workspace.separatedPanels))
        return Qt::transparent;
    const QColor base = _options.borderColor.value_or(LumoraWorkspacePalette::resolve(_theme.theme()).divider);
    return withAlpha(base, workspace.panelBorderOpacity);
}

QColor LumoraWorkspacePanel::shadowColor() const
{
    const LumoraWorkspaceTheme &workspace = _theme.workspaceTheme();
    if (!_options.shadow.value_or(workspace.separatedPanels) || workspace.panelShadowOpacity <= 0)
        return Qt::transparent;
    const qreal alpha = workspace.panelShadowOpacity * (_theme.theme().isDark() ? 1.0 : 0.4);
    return withAlpha(LumoraWorkspacePalette::resolve(_theme.theme()).panelShadow, alpha);
}

void LumoraWorkspacePanel::restyle()
{
    syncShadow();
    resizeEvent(nullptr);
    update();
}

void LumoraWorkspacePanel::syncShadow()
{
    const bool wanted = shadowColor().alpha() > 0 && parentWidget() && isVisible();
    if (!wanted) {
        if (_shadow)
            _shadow->hide();
        return;
    }
    if (!_shadow)
        _shadow = new Shadow(*this);
    _shadow->setGeometry(geometry().adjusted(-panelShadowReach, -panelShadowReach, panelShadowReach, panelShadowReach));
    _shadow->stackUnder(this);
    _shadow->show();
    _shadow->update();
}

void LumoraWorkspacePanel::resizeEvent(QResizeEvent *)
{
    // Rounded panels clip their content to the corners. A mask has no soft
    // edge, so it runs inside the panel's smoothed border: content that
    // paints all of itself (the chat list, in the panel's colour) then leaves
    // the border and its curve to the panel instead of squaring them off.
    const qreal r = radius();
    if (r > 0) {
        QPainterPath path;
        const QRectF inside = QRectF(_holder->rect()).adjusted(maskInset, maskInset, -maskInset, -maskInset);
        path.addRoundedRect(inside, r + maskCurveWidening, r + maskCurveWidening);
        _holder->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        _holder->clearMask();
    }
    syncShadow();
}

bool LumoraWorkspacePanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::ParentChange:
        syncShadow();
        break;
    case QEvent::Hide:
        if (_shadow)
            _shadow->hide();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LumoraWorkspacePanel::paintEvent(QPaintEvent *event)
{
    // Through bands over what changed: a badge or a button that repaints
    // on the panel would otherwise have the whole rounded fill wake Qt's
    // painting threads.
    QPainter out(this);
    paintLumoraInBands(out, event->rect(), 8, [this](QPainter &painter) { paintSurface(painter); });
}

void LumoraWorkspacePanel::paintSurface(QPainter &painter) const
{
    const qreal r = radius();
    painter.setRenderHint(QPainter::Antialiasing, r > 0);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = borderColor();
    painter.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(border.alpha() > 0 ? frame : QRectF(rect()), r, r);
}

#include "moc_lumora_workspace_panel.cpp"
