/*
 * Paints a rounded, bordered panel around one content widget, with an optional accent stripe at
 * its left edge and an optional focus ring. The content sits in a layout whose margins are the
 * padding, and a mask can cut it to the card's rounded shape. That mask depends on the card's
 * size, the theme and the clip setting, so updateClip() runs after a change to any of these or to
 * the content. The stripe is a separate child that reads its place and colours from the card each
 * time it paints.
 */
#include "ui/design_system/controls/lumora_card.h"

#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

// The stripe is a child raised above the content, so it draws over it.
class LumoraCard::Stripe final : public QWidget {
public:
    explicit Stripe(LumoraCard &card) : QWidget(&card), _card(card)
    {
        // The stripe lies above the content, so without this it would take the clicks meant for
        // what is under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const LumoraThemeScope &scope = _card._theme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(scope.accent(), scope.components().emphasisOpacity));
        // The rectangle is in the card's coordinates and may be fractional, while the widget sits
        // on whole pixels. With a top of 12.5 the widget starts at 12 and the stripe is drawn at
        // 0.5 inside it.
        const QRectF stripe = _card.accentStripeRect().translated(-pos());
        const qreal radius = scope.components().accentStripeWidth;
        painter.drawRoundedRect(stripe, radius, radius);
    }

private:
    LumoraCard &_card;
};

LumoraCard::LumoraCard(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _layout(new QVBoxLayout(this)), _stripe(new Stripe(*this))
{
    _layout->setSpacing(0);
    _stripe->hide();
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraCard::applyTheme);
    applyTheme();
}

void LumoraCard::setContent(QWidget *content)
{
    if (_content == content)
        return;
    if (_content) {
        _layout->removeWidget(_content);
        // The card disposes of its old content. Deletion waits for the event loop, so content can
        // be replaced from within one of its own handlers. Passing null just empties the card.
        _content->deleteLater();
    }
    _content = content;
    if (_content) {
        _layout->addWidget(_content);
        // A newly added child lands on top of its siblings, so the stripe has to be raised again.
        _stripe->raise();
    }
    updateClip();
}

QMarginsF LumoraCard::padding() const
{
    // Without a padding of its own the card follows the theme, read afresh on each call.
    return _padding ? *_padding : _theme.components().cardPadding;
}

void LumoraCard::setPadding(std::optional<QMarginsF> padding)
{
    _padding = padding;
    applyTheme();
}

void LumoraCard::setAccentStripe(bool on)
{
    _accentStripe = on;
    _stripe->setVisible(on);
    _stripe->raise();
    // The stripe's rectangle depends on the flag just set, and no real resize will come to place
    // it. The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
    update();
}

QColor LumoraCard::fillColor() const
{
    return _color ? *_color : _theme.palette().surface;
}

void LumoraCard::setColor(std::optional<QColor> color)
{
    _color = color;
    update();
}

void LumoraCard::setClipBehavior(LumoraClipBehavior clip)
{
    _clip = clip;
    updateClip();
}

QRectF LumoraCard::accentStripeRect() const
{
    if (!_accentStripe)
        return {};
    const auto &c = _theme.components();
    // A card 100 high with an inset of 12 gets a stripe of 76; one too low for both insets gets a
    // height of 0 rather than a negative one.
    const qreal height = std::max<qreal>(0, this->height() - 2 * c.accentStripeInset);
    return QRectF(0, c.accentStripeInset, c.accentStripeWidth, height);
}

void LumoraCard::applyTheme()
{
    const QMarginsF p = padding();
    // Layout margins are whole pixels, so fractional padding is rounded to the nearest.
    _layout->setContentsMargins(static_cast<int>(std::lround(p.left())), static_cast<int>(std::lround(p.top())),
                                static_cast<int>(std::lround(p.right())), static_cast<int>(std::lround(p.bottom())));
    // Child widgets inherit these text colours unless they set their own.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, _theme.palette().textPrimary);
    palette.setColor(QPalette::Text, _theme.palette().textPrimary);
    setPalette(palette);
    updateClip();
    update();
}

void LumoraCard::resizeEvent(QResizeEvent *)
{
    _stripe->setGeometry(accentStripeRect().toAlignedRect());
    updateClip();
}

void LumoraCard::updateClip()
{
    if (!_content)
        return;
    if (_clip == LumoraClipBehavior::none) {
        _content->clearMask();
        return;
    }
    const qreal radius = _theme.components().cardRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // A mask is given in the content's own coordinates: for content at (16, 16) the card's corner
    // lies at (-16, -16). The outline is then rounded to whole pixels, as a region needs.
    const QPolygon polygon = shape.translated(-_content->pos()).toFillPolygon().toPolygon();
    _content->setMask(QRegion(polygon));
}

void LumoraCard::paintEvent(QPaintEvent *)
{
    const auto &c = _theme.components();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the 1 px border within the widget, which would otherwise cut off
    // its outer half.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withAlpha(_theme.palette().border, c.cardBorderOpacity), 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(frame, c.cardRadius - 0.5, c.cardRadius - 0.5);
    if (_focusShown)
        paintLumoraFocusRing(painter, _theme, QRectF(rect()), c.cardRadius);
}

void LumoraCard::setFocusShown(bool shown)
{
    if (shown == _focusShown)
        return;
    _focusShown = shown;
    update();
}

#include "moc_lumora_card.cpp"
