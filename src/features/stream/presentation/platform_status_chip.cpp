/*
 * Shows one platform's connection as a rounded pill whose texts fade and whose width glides when
 * they change. A new connection is first reduced to status, count availability and count; if those
 * equal the last applied ones nothing happens, otherwise texts, colours, tooltip, cursor and width
 * are updated in that order. Colours are functions evaluated with the theme, so they pick up the
 * current fade value whenever they are asked. Pointer and accessibility input both end in the same
 * signal and callback, and both are gated by whether the status is actionable.
 */
#include "features/stream/presentation/platform_status_chip.h"


#include "ui/design_system/controls/lumora_svg_icon.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/domain/platform_status_chip_model.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

// Builds the row first, then the tweens, and applies a connection last, because `setConnection`
// uses the labels, the count holder and the tweens. `context` is kept by reference and has to
// outlive the chip.
PlatformStatusChip::PlatformStatusChip(const StreamWorkspaceContext &context, StreamPlatform platform,
                                       std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), _context(context), _platform(platform), _onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("chip-") + toName(platform));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(0);
    line->addWidget(newStreamPlatformSvgIcon(platform, 20));
    line->addSpacing(8);
    line->addWidget(new LumoraText(
        context.theme, displayLabel(platform), [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
        LumoraTextColor::primary));
    line->addSpacing(4);
    _statusLabel = new LumoraText(
        context.theme, QString(), [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(500); },
        LumoraTextColor::muted);
    line->addWidget(_statusLabel);
    _count = new LumoraText(
        context.theme, QString(), [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
        LumoraTextColor::primary);
    // The 8 pixel gap before the count belongs to this holder, so hiding the holder removes the
    // gap together with the number.
    _countHolder = new QWidget;
    auto *countLine = new QHBoxLayout(_countHolder);
    countLine->setContentsMargins(8, 0, 0, 0);
    countLine->addWidget(_count);
    line->addWidget(_countHolder);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _widthTween = new LumoraTween(*this, context.theme, std::chrono::milliseconds(260), QEasingCurve::OutCubic, 1);
    // Linear mix of the two widths by the tween's value: from 100 to 140, a value of 0.5 gives
    // 120. Rounding keeps the width from being cut down to the next lower pixel.
    _widthTween->setOnStep([this] {
        setFixedWidth(static_cast<int>(std::round(_fromWidth + (_toWidth - _fromWidth) * _widthTween->value())));
    });
    _hoverTween = new LumoraTween(*this, context.theme, std::chrono::milliseconds(120));
    // The fades draw through the texts' colours (a graphics effect would
    // misplace the texts while the chip's width glides).
    _statusFade = new LumoraTween(*this, context.theme, std::chrono::milliseconds(180), QEasingCurve::Linear, 1);
    _statusFade->setOnStep([this] { _statusLabel->update(); });
    _countFade = new LumoraTween(*this, context.theme, std::chrono::milliseconds(180), QEasingCurve::Linear, 1);
    _countFade->setOnStep([this] { _count->update(); });
    // The colour function captures the tween itself rather than its value, so each evaluation
    // reads the fade as it stands then.
    LumoraTween *countFade = _countFade;
    _count->setColor([countFade](const LumoraTheme &theme) {
        QColor color = LumoraTextColor::primary(theme);
        color.setAlphaF(color.alphaF() * float(countFade->value()));
        return color;
    });
    // The fill and the corner radius are read from the theme on each paint, so a repaint is enough
    // after a theme change.
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    // No connection counts as unlinked without a count. `_shown` is still empty here, so this
    // first call passes the unchanged check and fills in the texts.
    setConnection(std::nullopt);
}

void PlatformStatusChip::setConnection(const std::optional<PlatformConnection> &connection)
{
    const bool available = connection && connection->viewerCountAvailable();
    // The count is set to 0 while it is unavailable, so two connections that differ only in a
    // hidden count compare equal and cause no redraw.
    const Shown shown{connection ? connection->status() : PlatformConnectionStatus::unlinked, available,
                      available ? connection->viewerCount() : 0};
    // Unchanged: nothing to redraw (the header calls this with every chat
    // message, and a repaint of the chip repaints the header beneath it).
    if (shown == _shown)
        return;
    _shown = shown;
    _status = shown.status;
    const QString label = _context.text(PlatformStatusChipModel::labelKey(_status));
    // Compared before the new text is set, since afterwards both would be the same. An empty label
    // means the first text, which appears without a fade.
    if (label != _statusLabel->text() && !_statusLabel->text().isEmpty())
        fadeIn(_statusFade);
    _statusLabel->setText(label);
    const PlatformConnectionStatus status = _status;
    LumoraTween *statusFade = _statusFade;
    // Set anew on each change because the function holds its own copy of the status. The fade
    // multiplies the colour's own alpha: 0.8 at half of the fade gives 0.4.
    _statusLabel->setColor([status, statusFade](const LumoraTheme &theme) {
        QColor color = LumoraWorkspacePalette::resolve(theme).mutedForeground;
        if (status == PlatformConnectionStatus::retryAvailable || status == PlatformConnectionStatus::error)
            color = theme.palette().warning;
        else if (status == PlatformConnectionStatus::connected)
            color = theme.palette().success;
        color.setAlphaF(color.alphaF() * float(statusFade->value()));
        return color;
    });
    const bool showCount = connection && connection->viewerCountAvailable();
    const QString count = showCount ? QString::number(connection->viewerCount()) : QString();
    // Only a new number fades in. When the count goes away its text becomes empty and the holder
    // is hidden at once.
    if (count != _count->text() && !count.isEmpty())
        fadeIn(_countFade);
    _count->setText(count);
    _countHolder->setVisible(showCount);
    setToolTip(_context.text(PlatformStatusChipModel::tooltipKey(_status, _platform),
                             {{QStringLiteral("platform"), displayLabel(_platform)}}));
    setCursor(isActionable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Comes after the texts and the holder's visibility are set, because the accessible name is
    // taken from what the chip shows.
    announceLumoraNameChange(this);
    // The natural width depends on the new texts and on whether the count holder is visible, so it
    // is measured after both.
    glideToNaturalWidth();
    update();
}

// Starts again from 0 because a tween resting at 1 would have no way left to go. A change during a
// running fade restarts it too.
void PlatformStatusChip::fadeIn(LumoraTween *fade)
{
    // With animations off the tween jumps straight to the new text.
    fade->jump(0);
    fade->setTarget(1.0);
}

qreal PlatformStatusChip::statusOpacity() const
{
    return _statusFade->value();
}

qreal PlatformStatusChip::countOpacity() const
{
    return _countFade->value();
}

void PlatformStatusChip::glideToNaturalWidth()
{
    // The content stays anchored at the left while the chip grows or shrinks.
    const int natural = layout()->sizeHint().width();
    // A layout request that leaves the natural width as it was must not restart a glide already on
    // its way there.
    if (natural == _toWidth)
        return;
    // On the first call `_toWidth` is 0, so start and end are equal and the chip takes its width
    // without gliding. Later glides start at the present width: one from 100 to 140, interrupted
    // at 120 by a new target of 90, goes on from 120 to 90. This has to be read before `_toWidth`
    // is overwritten.
    _fromWidth = _toWidth == 0 ? natural : width();
    _toWidth = natural;
    _widthTween->jump(0);
    _widthTween->setTarget(1.0);
}

bool PlatformStatusChip::isActionable() const
{
    return PlatformStatusChipModel::isActionable(_status);
}

QString PlatformStatusChip::statusText() const
{
    return _statusLabel->text();
}

QString PlatformStatusChip::viewerCountText() const
{
    // Asks whether the holder itself is hidden, not whether the chip is on screen, so the answer
    // also holds before the chip is first shown.
    return _countHolder->isVisibleTo(this) ? _count->text() : QString();
}

QColor PlatformStatusChip::backgroundColor() const
{
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_context.theme.theme());
    if (_status == PlatformConnectionStatus::connected) {
        const QColor accent = streamPlatformColor(_platform);
        const QColor base = palette.raisedSurface;
        const double a = 0.04;
        // Mixes 4 percent of the platform's colour into the surface, channel by channel: a base of
        // 0.10 and an accent of 0.60 give 0.096 + 0.024 = 0.12.
        return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - a) + accent.redF() * a),
                                static_cast<float>(base.greenF() * (1 - a) + accent.greenF() * a),
                                static_cast<float>(base.blueF() * (1 - a) + accent.blueF() * a));
    }
    QColor hover = palette.pressedSurface;
    // The hover fill appears with the tween. A status that is not actionable gets alpha 0, so the
    // chip stays clear even under the pointer.
    hover.setAlphaF(hover.alphaF() * (isActionable() ? _hoverTween->value() : 0));
    return hover;
}

bool PlatformStatusChip::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The content's natural width can change while the connection does not
    // (the labels' fonts resolve once shown, a language changes): the chip
    // follows it, not only a new connection.
    if (event->type() == QEvent::LayoutRequest)
        glideToNaturalWidth();
    return handled;
}

void PlatformStatusChip::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    _hoverTween->setTarget(true);
    update();
    QWidget::enterEvent(event);
}

void PlatformStatusChip::leaveEvent(QEvent *event)
{
    _hovered = false;
    _hoverTween->setTarget(false);
    update();
    QWidget::leaveEvent(event);
}

LumoraAccessibleFacts PlatformStatusChip::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = isActionable() ? QAccessible::Button : QAccessible::StaticText;
    facts.name = lumoraShownText(*this);
    facts.leaf = true;
    return facts;
}

// Does the same as a click, signal first and callback second. Item numbers of 0 and above are
// ignored, since the chip reports itself as a leaf.
void PlatformStatusChip::accessiblePress(int item)
{
    if (item < 0 && isActionable()) {
        emit pressed();
        if (_onPressed)
            _onPressed();
    }
}

void PlatformStatusChip::mouseReleaseEvent(QMouseEvent *event)
{
    // The press counts on release and only inside the chip, so dragging off it before letting go
    // cancels. The base class still runs after the callback, so a handler must not delete the chip
    // directly.
    if (isActionable() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit pressed();
        if (_onPressed)
            _onPressed();
    }
    QWidget::mouseReleaseEvent(event);
}

void PlatformStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    const qreal radius = _context.theme.components().controlRadius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

#include "moc_platform_status_chip.cpp"
