/*
 * Draws one toast and animates it with separate tweens for entering, leaving, dragging and
 * collapsing. Their steps meet in step(), which sets the opacity and emits animated(); the card
 * does not move itself, its host reads drawnOffset() and collapse() and places it. Nor does it
 * remove itself: dismissRequested() and swipedAway() pass the entry's id to whoever owns the list.
 */
#include "ui/design_system/toast/lumora_toast_card.h"

#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr qreal padLeft = 16;
constexpr qreal padTop = 12;
constexpr qreal padRight = 8;
constexpr qreal padBottom = 12;
constexpr qreal circle = 32;
constexpr qreal toneIcon = 20;
constexpr qreal circleGap = 12;
constexpr qreal closeGap = 4;
constexpr qreal closeSize = 32;
constexpr qreal stripeWidth = 4;
constexpr qreal toastCardRadius = 8;
constexpr qreal enterSlide = 16;
constexpr qreal leaveSlide = 0.08;
constexpr qreal swipeThreshold = 0.24;
// The width that is not message: 16 + 32 + 12 + 4 + 32 + 8 = 104, so a 280 px card has 176 px left
// for text.
constexpr qreal chrome = padLeft + circle + circleGap + closeGap + closeSize + padRight;
} // namespace

LumoraToastCard::LumoraToastCard(LumoraThemeScope &theme, const LumoraToastEntry &entry, const QString &dismissLabel,
                                 QWidget *parent)
    : QWidget(parent), _theme(theme), _entry(entry),
      _close(new LumoraIconButton(theme, lumoraIconAsset(QStringLiteral("close")), dismissLabel,
                                  LumoraButtonVariant::ghost, LumoraButtonSize::small, this)),
      _opacity(new QGraphicsOpacityEffect(this))
{
    _opacity->setOpacity(0);
    setGraphicsEffect(_opacity);
    _enter = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _leave = new LumoraTween(*this, theme, 180ms, QEasingCurve::InCubic);
    _drag = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    // The last argument is the starting value: the card takes its full space until a finished
    // swipe sends this to 0.
    _collapse = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic, 1);
    for (LumoraTween *tween : {_enter, _leave, _drag, _collapse})
        tween->setOnStep([this] { step(); });
    connect(_close, &LumoraIconButton::clicked, this, [this] { emit dismissRequested(_entry.id); });
    // The text block is built with a font from the theme, so a theme change needs a new block and
    // not just a repaint.
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        rebuildText();
        update();
    });
    // Has to come before any measuring, resizing or painting, since those use _text without a null
    // check.
    rebuildText();
    step();
}

LumoraToastCard::~LumoraToastCard() = default;

void LumoraToastCard::setEntry(const LumoraToastEntry &entry)
{
    if (entry == _entry)
        return;
    // Compared before _entry is overwritten. A change of tone alone is repainted but not
    // announced.
    const bool reworded = entry.message != _entry.message;
    _entry = entry;
    rebuildText();
    update();
    // Nothing moved, but the new message may need another width or height, so the host has to
    // place the cards again.
    emit animated();
    if (reworded)
        announceLumoraNameChange(this);
}

LumoraAccessibleFacts LumoraToastCard::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::AlertMessage;
    facts.name = _entry.message;
    facts.leaf = true;
    // The message is painted rather than held by a child widget, so it is given as the name, and
    // the close button is listed to stay reachable.
    facts.keptChildren = {_close};
    return facts;
}

void LumoraToastCard::setLeaving(bool leaving)
{
    if (leaving == _leaving)
        return;
    _leaving = leaving;
    // The flag converts to a target of 1 or 0, so setLeaving(false) runs the animation back and a
    // toast updated while leaving returns.
    _leave->setTarget(leaving);
}

void LumoraToastCard::enter()
{
    _enter->setTarget(1.0);
    // Qt tells that the card shows as it is shown; the alert is what a
    // screen reader on Windows speaks at once (Qt's AT-SPI bridge reads the
    // alert role of what appears).
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void LumoraToastCard::rebuildText()
{
    const LumoraTextStyle style = _theme.textTheme().bodySmall.withWeight(500).withHeight(1.4);
    _text = std::make_unique<LumoraTextBlock>(_entry.message, _theme.font(style), style.lineHeight());
    // Before its first real size the card can be narrower than the chrome; the floor of 1 keeps
    // the layout width positive.
    _text->layout(std::max<qreal>(1, width() - chrome));
}

int LumoraToastCard::widthFor(int available) const
{
    const int natural = static_cast<int>(std::ceil(_text->naturalWidth() + chrome));
    const int upper = std::min(maxWidth, available);
    // The lower bound is itself limited by the upper one, because std::clamp needs them in order.
    // With 250 px available both are 250 and the card is 250 wide; with 400 available a natural
    // width of 300 stays 300.
    return std::clamp(natural, std::min(minWidth, upper), upper);
}

int LumoraToastCard::heightFor(int width) const
{
    const LumoraTextStyle style = _theme.textTheme().bodySmall.withWeight(500).withHeight(1.4);
    // A block of its own, so measuring another width leaves the drawn one's lines alone. The style
    // must match the one in rebuildText(), or the height would not fit what is painted.
    LumoraTextBlock probe(_entry.message, _theme.font(style), style.lineHeight());
    const qreal text = probe.layout(std::max<qreal>(1, width - chrome));
    // The circle sets the least height: 20 px of text gives 12 + 32 + 12 = 56, while 60 px gives
    // 84.
    return static_cast<int>(std::ceil(padTop + std::max(circle, text) + padBottom));
}

qreal LumoraToastCard::drawnOpacity() const
{
    // Dragging fades with distance in either direction: 90 px on a 360 px card is 0.25, which
    // leaves an otherwise fully shown card at 0.75. A zero width skips the division.
    const qreal drag = width() > 0 ? std::min<qreal>(1, std::abs(_drag->value()) / width()) : 0;
    return std::clamp(_enter->value() * (1 - _leave->value()) * (1 - drag), 0.0, 1.0);
}

qreal LumoraToastCard::drawnOffset() const
{
    // The three shifts add up, so a card grabbed while still entering does not jump. Positive is
    // to the right; only the drag can be negative.
    return (1 - _enter->value()) * enterSlide + _leave->value() * leaveSlide * width() + _drag->value();
}

qreal LumoraToastCard::collapse() const
{
    return _collapse->value();
}

void LumoraToastCard::step()
{
    _opacity->setOpacity(drawnOpacity());
    emit animated();
}

void LumoraToastCard::resizeEvent(QResizeEvent *)
{
    _text->layout(std::max<qreal>(1, width() - chrome));
    // Centred in height but never above the top padding: a card 56 high puts the button at 12, one
    // 84 high at 26.
    _close->setGeometry(static_cast<int>(width() - padRight - closeSize),
                        static_cast<int>(std::max(padTop, (height() - closeSize) / 2)), static_cast<int>(closeSize),
                        static_cast<int>(closeSize));
}

void LumoraToastCard::mousePressEvent(QMouseEvent *event)
{
    // Once a swipe has been decided the card cannot be grabbed again, so its flight out is not
    // interrupted.
    if (event->button() != Qt::LeftButton || _swiped) {
        event->ignore();
        return;
    }
    _dragging = true;
    // Global coordinates, because the host moves the card during the drag and local ones would
    // shift along with it. Adding the offset at the press lets a card caught on its way back
    // continue from where it is.
    _dragStartX = event->globalPosition().x();
    _dragStartOffset = _drag->value();
    event->accept();
}

void LumoraToastCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    _drag->jump(_dragStartOffset + event->globalPosition().x() - _dragStartX);
    event->accept();
}

void LumoraToastCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    _dragging = false;
    event->accept();
    const qreal offset = _drag->value();
    // On a 300 px card the limit is 72 px: a release at 70 slides back, one at 75 flies out.
    if (width() > 0 && std::abs(offset) > swipeThreshold * width()) {
        _swiped = true;
        const QString id = _entry.id;
        // Fly out, then close the space, then ask for removal.
        _drag->setOnFinished([this, id] {
            _drag->setOnFinished({});
            _collapse->setOnFinished([this, id] {
                _collapse->setOnFinished({});
                emit swipedAway(id);
            });
            _collapse->setTarget(0.0);
        });
        // A full width in the direction of the drag brings the drag share in drawnOpacity() to 1,
        // so the card is invisible before its space starts to close.
        _drag->setTarget(offset > 0 ? width() * 1.0 : -width() * 1.0);
    } else {
        _drag->setTarget(0.0);
    }
}

void LumoraToastCard::paintEvent(QPaintEvent *)
{
    const LumoraPalette &p = _theme.palette();
    const QColor tone = lumoraToastToneColor(_entry.tone, p);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath shape;
    // A 1 px pen is centred on its path; the half pixel inset puts the border on whole pixels and
    // inside the widget.
    shape.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), toastCardRadius, toastCardRadius);
    painter.fillPath(shape, p.surfaceRaised);

    // The stripe: rounded at the left corners, square at the right.
    painter.save();
    // The clip gives the stripe the card's rounded left corners. It is lifted again before the
    // border, which is drawn over the stripe's edge.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, stripeWidth, frame.height()), tone);
    painter.restore();
    painter.setPen(QPen(withAlpha(p.borderStrong, 0.56), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const qreal textHeight = _text->height();
    // Circle and text are both centred in the taller of the two: with 60 px of text the circle
    // starts at 26, with 20 px the text starts at 18.
    const qreal rowHeight = std::max(circle, textHeight);
    const QRectF circleRect(padLeft, padTop + (rowHeight - circle) / 2, circle, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tone, 0.08));
    painter.drawEllipse(circleRect);
    paintLumoraIcon(painter,
                    QRectF(circleRect.center().x() - toneIcon / 2, circleRect.center().y() - toneIcon / 2, toneIcon,
                           toneIcon),
                    lumoraToastToneIcon(_entry.tone), tone);
    _text->draw(painter, QPointF(padLeft + circle + circleGap, padTop + (rowHeight - textHeight) / 2),
                p.textPrimary);
}

#include "moc_lumora_toast_card.cpp"
