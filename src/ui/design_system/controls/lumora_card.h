#pragma once

#include <QColor>
#include <QMarginsF>
#include <QWidget>

#include <optional>

class LumoraThemeScope;
class QVBoxLayout;

enum class LumoraClipBehavior { none, hardEdge, antiAlias };

// The bordered surface that groups content: a `surface` fill (or a colour of
// the owner's), a 1 px border of `border` at the card border opacity, the
// card radius, and the content inside the card padding (or the owner's). With
// an accent stripe, a thin accent bar runs down the left edge over the
// content. Text inside defaults to textPrimary.
class LumoraCard final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraCard(LumoraThemeScope &theme, QWidget *parent = nullptr);

    // The card takes ownership of `content` and lays it out inside the padding.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    // The padding in force: the owner's, else the theme's card padding.
    QMarginsF padding() const;
    void setPadding(std::optional<QMarginsF> padding);
    bool hasAccentStripe() const { return _accentStripe; }
    void setAccentStripe(bool on);
    QColor fillColor() const;
    void setColor(std::optional<QColor> color);
    LumoraClipBehavior clipBehavior() const { return _clip; }
    // Clips the content to the card's rounded shape.
    void setClipBehavior(LumoraClipBehavior clip);
    // Where the accent stripe is drawn (empty without a stripe).
    QRectF accentStripeRect() const;
    // Draws the kit's focus ring along the card's edge: for a card whose
    // content takes the keyboard focus for the whole card (a header that
    // opens a section).
    bool isFocusShown() const { return _focusShown; }
    void setFocusShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Stripe;
    void applyTheme();
    void updateClip();

    LumoraThemeScope &_theme;
    QVBoxLayout *_layout;
    QWidget *_content = nullptr;
    Stripe *_stripe;
    std::optional<QMarginsF> _padding;
    std::optional<QColor> _color;
    bool _accentStripe = false;
    bool _focusShown = false;
    LumoraClipBehavior _clip = LumoraClipBehavior::none;
};
