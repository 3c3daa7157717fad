/*
 * Draws and runs a large labelled button whose look eases between rest, hover and press. Pointer
 * and enabled-state events set two flags, retarget() turns them into targets for two tweens, and
 * painting reads the tweens' current values. paintEvent() gathers the drawing inputs into a key,
 * has renderLook() redraw a kept picture through paintLook() when that key differs, and copies
 * rows of the picture to the screen. Whatever paintLook() newly depends on must therefore enter
 * the key too, or the old picture stays. clicked() comes from a left press released inside the
 * widget, or from an accessibility press.
 */
#include "app/presentation/onboarding/onboarding_action_button.h"

#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/onboarding/onboarding_art.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr std::chrono::milliseconds stateDuration{270};
constexpr qreal actionButtonRadius = 14;
constexpr qreal padding = 14;
// Room around the button for its glow, inside the widget.
const QMargins glowRoom(8, 4, 8, 10);

// Blends every channel in a straight line, alpha included: t = 0 gives a and t = 1 gives b. Alphas
// of 0.8 and 0.65 mixed at 0.5 give 0.725, so a border can fade between two translucent colours
// without a jump at either end.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

QMargins OnboardingActionButton::glowMargins()
{
    return glowRoom;
}

OnboardingActionButton::OnboardingActionButton(LumoraThemeScope &theme, const QString &label,
                                               OnboardingActionVariant variant, const QString &trailingIcon,
                                               qreal height, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label), _variant(variant), _trailingIcon(trailingIcon), _height(height),
      _hover(new LumoraTween(*this, theme, stateDuration, QEasingCurve::OutCubic)),
      _press(new LumoraTween(*this, theme, stateDuration, QEasingCurve::OutCubic))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    // The height passed in is that of the drawn button, so the widget is taller by the glow's
    // room: 50 becomes 50 + 4 + 10 = 64. paintLook() takes the same margins off again.
    setFixedHeight(qRound(height) + glowRoom.top() + glowRoom.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A repaint is enough after a theme change: paintEvent() reads the colours and the font into a
    // new key, and a difference there redraws the picture.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    retarget();
}

void OnboardingActionButton::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    // The label's width is part of sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

LumoraAccessibleFacts OnboardingActionButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Button;
    facts.name = _label;
    return facts;
}

// A negative item stands for the button itself; other values are ignored. The signal is emitted
// directly, so no press is animated, but a disabled button stays silent just as it does for the
// mouse.
void OnboardingActionButton::accessiblePress(int item)
{
    if (item < 0 && isEnabled())
        Q_EMIT clicked();
}

// No updateGeometry() is needed, since sizeHint() reserves the leading square with or without an
// icon.
void OnboardingActionButton::setLeadingIcon(const QString &asset, bool ownColors)
{
    _leadingIcon = asset;
    _leadingOwnColors = ownColors;
    update();
}

void OnboardingActionButton::setTrailingIconRotation(qreal degrees)
{
    _trailingRotation = degrees;
    update();
}

void OnboardingActionButton::setTrailingElement(QWidget *element)
{
    _trailingElement = element;
    if (element) {
        element->setParent(this);
        // The element lies on top of the button, so without this it would take the presses meant
        // for the button.
        element->setAttribute(Qt::WA_TransparentForMouseEvents);
        element->show();
    }
    update();
}

// Padding of 28, two squares of 32 and two gaps of 12 make 116 around the text, and the glow's
// margins add 16: a label 100 wide asks for 232. The label is measured at weight 700 whatever the
// variant.
QSize OnboardingActionButton::sizeHint() const
{
    const QFont font = _theme.font(_theme.textTheme().labelLarge.withWeight(700));
    const int text = QFontMetrics(font).horizontalAdvance(_label);
    return QSize(qRound(2 * padding + 32 + 12 + text + 12 + 32) + glowRoom.left() + glowRoom.right(),
                 qRound(_height) + glowRoom.top() + glowRoom.bottom());
}

// Leaves 40 for the label: 28 + 32 + 32 + 40 + 16 = 148 wide. Longer labels are elided or wrapped
// in paintLook().
QSize OnboardingActionButton::minimumSizeHint() const
{
    return QSize(qRound(2 * padding + 32 + 32 + 40) + glowRoom.left() + glowRoom.right(),
                 qRound(_height) + glowRoom.top() + glowRoom.bottom());
}

// The press blends from the current hover scale towards 0.975, so both tweens can run at once
// without a jump. Fully hovered and half pressed gives 1.016 + (0.975 - 1.016) * 0.5 = 0.9955, and
// a full press gives 0.975 whatever the hover.
qreal OnboardingActionButton::drawnScale() const
{
    if (!isEnabled())
        return 1;
    const qreal hovered = 1 + 0.016 * _hover->value();
    return hovered + (0.975 - hovered) * _press->value();
}

qreal OnboardingActionButton::shadowAlpha() const
{
    if (!isEnabled())
        return 0;
    if (isHighlighted())
        return 0.19 + (0.34 - 0.19) * _hover->value();
    return 0.11 * _hover->value();
}

// Flags become tween targets here, so code that changes _hovered, _pressed or the enabled state
// has to call this afterwards. A disabled button eases back to rest even while its flags are set.
void OnboardingActionButton::retarget()
{
    _hover->setTarget(isEnabled() && _hovered);
    _press->setTarget(isEnabled() && _pressed);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void OnboardingActionButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    retarget();
    QWidget::enterEvent(event);
}

void OnboardingActionButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    // Forgetting the press here means that a release arriving after the pointer has left is no
    // click.
    _pressed = false;
    retarget();
    QWidget::leaveEvent(event);
}

void OnboardingActionButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && isEnabled()) {
        _pressed = true;
        retarget();
    }
}

void OnboardingActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Read before _pressed is cleared below. The press must have begun on this button and the
    // release must fall inside the widget, whose rect includes the glow's room.
    const bool click = _pressed && isEnabled() && rect().contains(event->position().toPoint());
    _pressed = false;
    retarget();
    // Emitted last, so a slot that disables or relabels the button finds the press already over.
    if (click)
        Q_EMIT clicked();
}

void OnboardingActionButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A press cut short by disabling must not turn into a click once the button is enabled
        // again. _hovered is kept, so a button enabled under the pointer takes up its hover look.
        if (!isEnabled())
            _pressed = false;
        retarget();
    }
    QWidget::changeEvent(event);
}

QFont OnboardingActionButton::labelFont() const
{
    return _theme.font(_variant == OnboardingActionVariant::provider ? _theme.textTheme().labelLarge
                                                                      : _theme.textTheme().labelLarge.withWeight(700));
}

// The tween values are compared exactly, so each step of a running animation redraws the look and
// a settled button reuses it. The variant is left out because it is set only in the constructor.
// The trailing element's size hint is included because paintLook() places the element by it.
OnboardingActionButton::LookKey OnboardingActionButton::lookKey(qreal pixelRatio) const
{
    const auto &palette = _theme.palette();
    return LookKey{size(),
                   pixelRatio,
                   isEnabled(),
                   _hover->value(),
                   _press->value(),
                   _label,
                   _leadingIcon,
                   _leadingOwnColors,
                   _trailingIcon,
                   _trailingRotation,
                   _trailingElement,
                   _trailingElement ? _trailingElement->sizeHint() : QSize(),
                   labelFont(),
                   _theme.accent(),
                   palette.surfaceHover,
                   palette.surfacePressed,
                   palette.borderStrong,
                   palette.textPrimary,
                   palette.textMuted};
}

void OnboardingActionButton::renderLook(const LookKey &key)
{
    const QSize device = (QSizeF(key.size) * key.pixelRatio).toSize();
    // The image is reused while its size in device pixels stays the same; a look of 200 by 64 at
    // ratio 1.5 needs 300 by 96.
    if (_look.size() != device)
        _look = QImage(device, QImage::Format_ARGB32_Premultiplied);
    _look.setDevicePixelRatio(key.pixelRatio);
    QPainter painter(&_look);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each band replaces its rows of the kept picture whole.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paintLumoraInBands(painter, rect(), 8, [this](QPainter &band) {
        // Inside a band the translucent glow, fill and border have to blend with one another, not
        // replace what lies below them.
        band.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintLook(band);
    });
    _lookKey = key;
    ++_renderedLooks;
}

void OnboardingActionButton::paintEvent(QPaintEvent *event)
{
    // The look is drawn through bands (its rounded shape and glow painted
    // whole would wake Qt's painting threads) into a kept picture, drawn
    // again only when the button's state or theme changes: the sign-in
    // backdrop repaints the whole window a few times a second and its dots
    // move behind the buttons, and shaping the label and filling the glow
    // for each band of each of those repaints was most of the idle screen's
    // painting. Repaints copy the picture in row bands.
    QPainter painter(this);
    const qreal ratio = lumoraPaintedPixelRatio(painter);
    const LookKey key = lookKey(ratio);
    if (_look.isNull() || !(key == _lookKey))
        renderLook(key);
    // The target is in logical units but the source rectangle is in the image's own pixels, hence
    // the factor: at ratio 2, rows 16 to 24 of the widget come from rows 32 to 48 of the picture.
    for (const QRect &area : lumoraRowBands(event->region() & rect(), ratio))
        painter.drawImage(QRectF(area), _look,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void OnboardingActionButton::hideEvent(QHideEvent *event)
{
    // Frees the picture while the button is hidden; the null image makes the next paint draw it
    // again.
    _look = QImage();
    _lookKey = LookKey();
    QWidget::hideEvent(event);
}

void OnboardingActionButton::paintLook(QPainter &painter)
{
    const auto &palette = _theme.palette();
    const QColor accent = _theme.accent();
    // After disabling, the tween is still easing back, so its value is ignored and the flat look
    // appears at once.
    const qreal hover = isEnabled() ? _hover->value() : 0;
    const bool highlighted = isHighlighted();

    // Leave room for the hover scale and the glow inside the widget.
    const QRectF full = QRectF(rect().marginsRemoved(glowRoom));
    const qreal scale = drawnScale();
    // Scales about the centre, then pulls in each side by 1 so that the border's stroke keeps
    // clear of the edge. A height of 50 gives a box of 48 at rest and 50.8 - 2 = 48.8 when
    // hovered.
    const QRectF box = QRectF(0, 0, full.width() * scale, full.height() * scale)
                           .translated(full.center() - QPointF(full.width() * scale / 2, full.height() * scale / 2))
                           .adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, actionButtonRadius, actionButtonRadius);

    if (const qreal alpha = shadowAlpha(); alpha > 0) {
        // A soft glow under the button, drawn as stacked translucent outlines.
        const int rings = 8;
        // Each ring is a filled shape, 1.6 to 12.8 larger than the box on each side and shifted 4
        // down. Points near the button lie under all eight and points further out under fewer,
        // which makes the glow fade outwards. At alpha 0.34 one ring adds about 0.027.
        for (int i = rings; i >= 1; --i) {
            const qreal grow = i * 1.6;
            QPainterPath ring;
            ring.addRoundedRect(box.adjusted(-grow, -grow + 4, grow, grow + 4), actionButtonRadius + grow, actionButtonRadius + grow);
            painter.fillPath(ring, withAlpha(accent, alpha / (rings * 1.6)));
        }
    }

    QColor foreground;
    if (highlighted) {
        const QColor start = mix(accent, Qt::white, 0.075 * hover);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, rotatedHue(accent, 19));
        painter.fillPath(shape, gradient);
        painter.strokePath(shape, QPen(withAlpha(Qt::white, 0.2), 1));
        foreground = Qt::white;
    } else if (isEnabled()) {
        painter.fillPath(shape, mix(palette.surfaceHover, palette.surfacePressed, hover));
        painter.strokePath(shape, QPen(mix(withAlpha(palette.borderStrong, 0.8), withAlpha(accent, 0.65), hover), 1));
        foreground = palette.textPrimary;
    } else {
        painter.fillPath(shape, withAlpha(palette.surfaceHover, 0.48));
        painter.strokePath(shape, QPen(withAlpha(palette.borderStrong, 0.45), 1));
        foreground = withAlpha(palette.textMuted, 0.7);
    }

    const QRectF inner = box.adjusted(padding, 0, -padding, 0);
    const qreal midY = inner.center().y();
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(foreground);
    if (_variant == OnboardingActionVariant::provider) {
        // The leading square keeps its room even without an icon, so labels of stacked provider
        // buttons start at the same x.
        const QRectF leading(inner.left(), midY - 14, 28, 28);
        if (!_leadingIcon.isEmpty())
            paintLumoraIcon(painter, leading.adjusted(2, 2, -2, -2), _leadingIcon,
                            _leadingOwnColors ? std::nullopt : std::optional<QColor>(foreground));
        qreal right = inner.right();
        if (_trailingElement) {
            const QSize hint = _trailingElement->sizeHint();
            // Placed while painting because the box moves with the drawn scale; the element paints
            // itself as a child widget.
            _trailingElement->setGeometry(qRound(right - hint.width()), qRound(midY - hint.height() / 2.0),
                                          hint.width(), hint.height());
            right -= hint.width() + 8;
        } else {
            const QRectF icon(right - 21 + 0.2 * 21 * hover, midY - 10.5, 21, 21);
            paintLumoraIcon(painter, icon, _trailingIcon, foreground, _trailingRotation);
            right -= 21 + 8;
        }
        // The label gets what the two ends leave. In a widget 316 wide at rest, inner runs from 23
        // to 293, the leading square ends at 51 and the icon's room begins at 264, so the text has
        // 264 - 51 - 12 = 201.
        const QRectF text(leading.right() + 12, box.top(), right - leading.right() - 12, box.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(_label, Qt::ElideRight, qRound(text.width())));
        return;
    }
    const QRectF leading(inner.left(), midY - 16, 32, 32);
    if (!_leadingIcon.isEmpty())
        paintLumoraIcon(painter, leading.adjusted(6, 6, -6, -6), _leadingIcon, foreground);
    const QRectF tile(inner.right() - 32, midY - 16, 32, 32);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 10, 10);
    painter.fillPath(tilePath, highlighted ? withAlpha(Qt::white, 0.16) : withAlpha(accent, 0.1));
    paintLumoraIcon(painter, QRectF(tile.center().x() - 9.5 + 0.13 * 19 * hover, tile.center().y() - 9.5, 19, 19),
                    _trailingIcon, foreground, _trailingRotation);
    // The squares at both ends are 32 wide, so the space between them is centred on the button and
    // so is the label.
    const QRectF text(leading.right(), box.top(), tile.left() - leading.right(), box.height());
    painter.setPen(foreground);
    painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, _label);
}
