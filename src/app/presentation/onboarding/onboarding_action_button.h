#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QWidget>

class LumoraThemeScope;
class LumoraTween;

enum class OnboardingActionVariant { primary, secondary, provider };

// The large button of the onboarding pages: an accent gradient with a glow
// for the primary action, a quiet surface for the others, a leading icon, a
// centred label and a trailing arrow that slides while hovered. A button
// without an action is disabled (setEnabled(false)) and stays flat.
class OnboardingActionButton final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // The room around the drawn button for its glow, inside the widget:
    // what lines up with the button is its rect less these margins.
    static QMargins glowMargins();

    OnboardingActionButton(LumoraThemeScope &theme, const QString &label, OnboardingActionVariant variant,
                           const QString &trailingIcon, qreal height, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    const QString &label() const { return _label; }
    void setLeadingIcon(const QString &asset, bool ownColors = false);
    // Turns the trailing icon clockwise (a down chevron becomes a right one at -90).
    void setTrailingIconRotation(qreal degrees);
    // A widget shown in place of the trailing icon (the provider's badge).
    void setTrailingElement(QWidget *element);
    OnboardingActionVariant variant() const { return _variant; }
    bool isHighlighted() const { return isEnabled() && _variant == OnboardingActionVariant::primary; }
    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }
    // The scale drawn now (1.016 hovered, 0.975 pressed, 1 disabled).
    qreal drawnScale() const;
    // The alpha of the drawn shadow; 0 without one.
    qreal shadowAlpha() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A button named by its label, enabled while it has an action.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

    // Times the look was drawn into the kept picture so far.
    int renderedLooks() const { return _renderedLooks; }
    // Whether a drawn look is kept (none while hidden).
    bool holdsImages() const { return !_look.isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Everything the look is drawn from: the kept picture is drawn again
    // only when one of these changes.
    struct LookKey {
        QSize size;
        qreal pixelRatio = 0;
        bool enabled = false;
        qreal hover = 0;
        qreal press = 0;
        QString label;
        QString leadingIcon;
        bool leadingOwnColors = false;
        QString trailingIcon;
        qreal trailingRotation = 0;
        const QWidget *trailingElement = nullptr;
        QSize trailingElementHint;
        QFont font;
        QColor accent, surfaceHover, surfacePressed, borderStrong, textPrimary, textMuted;
        bool operator==(const LookKey &) const = default;
    };

    void retarget();
    QFont labelFont() const;
    LookKey lookKey(qreal pixelRatio) const;
    void renderLook(const LookKey &key);
    void paintLook(QPainter &painter);

    LumoraThemeScope &_theme;
    QString _label;
    OnboardingActionVariant _variant;
    QString _trailingIcon;
    QString _leadingIcon;
    qreal _trailingRotation = 0;
    bool _leadingOwnColors = false;
    QWidget *_trailingElement = nullptr;
    qreal _height;
    bool _hovered = false;
    bool _pressed = false;
    LumoraTween *_hover;
    LumoraTween *_press;
    LookKey _lookKey;
    QImage _look;
    int _renderedLooks = 0;
};
