/*
 * Draws the caption buttons of a window and connects them to its controller. Each button turns
 * mouse and accessibility input into one clicked signal, which the row passes on as a controller
 * call. State comes back the other way: the controller's changed signal runs sync(), which picks
 * the middle button's glyph and label, so a click never changes the glyph itself. Painting reads
 * the glyph, the palette and the hover tween afresh each time.
 */
#include "app/windowing/desktop_window_controls.h"

#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"
#include "app/windowing/desktop_window_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DesktopCaptionButton::DesktopCaptionButton(LumoraThemeScope &theme, DesktopCaptionGlyph glyph, const QString &label,
                                           QWidget *parent)
    : QWidget(parent), _theme(theme), _glyph(glyph),
      _hover(new LumoraTween(*this, theme, std::chrono::milliseconds(120), QEasingCurve::OutCubic))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(label);
    setToolTip(label);
    // The palette is read while painting, so a repaint is all that a theme change needs.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void DesktopCaptionButton::setGlyph(DesktopCaptionGlyph glyph, const QString &label)
{
    _glyph = glyph;
    setAccessibleName(label);
    setToolTip(label);
    update();
}

LumoraAccessibleFacts DesktopCaptionButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    return facts;
}

void DesktopCaptionButton::accessiblePress(int item)
{
    // Only a negative item presses the button. The enabled check is needed here because this path
    // bypasses Qt's mouse delivery, which keeps clicks from disabled widgets.
    if (item < 0 && isEnabled())
        Q_EMIT clicked();
}

void DesktopCaptionButton::enterEvent(QEnterEvent *event)
{
    _hover->setTarget(true);
    QWidget::enterEvent(event);
}

void DesktopCaptionButton::leaveEvent(QEvent *event)
{
    _hover->setTarget(false);
    // The press is forgotten with the hover, so a later release needs a new press to count as a
    // click.
    _pressed = false;
    QWidget::leaveEvent(event);
}

void DesktopCaptionButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _pressed = true;
    // Accepted for every mouse button, so no press on a caption button travels on to the parent
    // widget.
    event->accept();
}

void DesktopCaptionButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the button. At 40 x 32 a release at
    // (39, 31) counts and one at (40, 10) does not, so dragging off the button cancels it.
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The button's state and the event are finished with before the signal, as a slot may close
    // the window; no member is touched after it.
    _pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void DesktopCaptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &palette = _theme.palette();
    const qreal hover = _hover->value();
    const bool closing = _glyph == DesktopCaptionGlyph::close;
    if (hover > 0) {
        // The fill fades in with the tween: at a hover of 0.5 the close button passes a factor of
        // 0.5, the others 0.45.
        const QColor fill =
            scaleAlpha(closing ? QColor(0xE8, 0x11, 0x23) : palette.surfacePressed, hover * (closing ? 1.0 : 0.9));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    // The glyph colour moves with the fill, from muted to the primary text colour, or to white on
    // the close button's red.
    const QColor ink = lerpColor(palette.textMuted, closing ? QColor(Qt::white) : palette.textPrimary, hover);
    QPen pen(ink, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a 40 x 32 button the centre is (20, 16), so the minimise line runs from x = 15 to x =
    // 25.
    const QPointF c = QRectF(rect()).center();
    switch (_glyph) {
    case DesktopCaptionGlyph::minimize:
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        break;
    case DesktopCaptionGlyph::maximize:
        painter.drawRoundedRect(QRectF(c.x() - 5, c.y() - 5, 10, 10), 1.5, 1.5);
        break;
    case DesktopCaptionGlyph::restore: {
        // The front square covers (15, 13) to (23, 21). It has no fill, so the back one is drawn
        // as an open path from (17, 13) round by (25, 11) to (23, 19), leaving out the part that
        // would show through.
        painter.drawRoundedRect(QRectF(c.x() - 5, c.y() - 3, 8, 8), 1.5, 1.5);
        QPainterPath back;
        back.moveTo(c.x() - 3, c.y() - 3);
        back.lineTo(c.x() - 3, c.y() - 5);
        back.lineTo(c.x() + 5, c.y() - 5);
        back.lineTo(c.x() + 5, c.y() + 3);
        back.lineTo(c.x() + 3, c.y() + 3);
        painter.drawPath(back);
        break;
    }
    case DesktopCaptionGlyph::close:
        painter.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        painter.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    }
}

DesktopWindowControls::DesktopWindowControls(DesktopWindowController &controller, LumoraThemeScope &theme,
                                             const Translator &translator, QWidget *parent)
    : QWidget(parent), _controller(controller), _translator(translator),
      _minimize(new DesktopCaptionButton(theme, DesktopCaptionGlyph::minimize,
                                         translator.text(QStringLiteral("ui.minimize_1c5b76")), this)),
      _maximize(new DesktopCaptionButton(theme, DesktopCaptionGlyph::maximize,
                                         translator.text(QStringLiteral("ui.maximize_35afae")), this)),
      _close(new DesktopCaptionButton(theme, DesktopCaptionGlyph::close,
                                      translator.text(QStringLiteral("ui.close_bbfa77")), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(_minimize);
    row->addWidget(_maximize);
    row->addWidget(_close);
    connect(_minimize, &DesktopCaptionButton::clicked, this, [this] { _controller.minimizeWindow(); });
    connect(_maximize, &DesktopCaptionButton::clicked, this, [this] { _controller.toggleMaximized(); });
    // A QCoro task starts at the call and runs on after the local Task is destroyed, so nothing
    // here waits for the close to end.
    connect(_close, &DesktopCaptionButton::clicked, this, [this] { QCoro::Task<void> close = _controller.requestClose(); });
    connect(&controller, &DesktopWindowController::changed, this, [this] { sync(); });
    // The button is built with the maximise glyph, but the window may already be maximised, and
    // the signal reports only later changes.
    sync();
}

void DesktopWindowControls::sync()
{
    if (_controller.isMaximized())
        _maximize->setGlyph(DesktopCaptionGlyph::restore, _translator.text(QStringLiteral("ui.restore_3cbe6d")));
    else
        _maximize->setGlyph(DesktopCaptionGlyph::maximize, _translator.text(QStringLiteral("ui.maximize_35afae")));
}
