/*
 * Declares a button that shows an icon in place of a caption. The base control reports input
 * through activate() and stateChanged(), and this class answers with its signal and its
 * animations.
 */
#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_control.h"

class LumoraTween;

// The square icon button of the kit (32 or 40 px), with a themed tooltip that
// is also its accessible name. Emits clicked(); without an action, disable it.
class LumoraIconButton final : public LumoraControl {
    Q_OBJECT
public:
    // Leaves the icon and the tooltip empty, with the ghost variant at medium size, until the
    // setters are called.
    explicit LumoraIconButton(LumoraThemeScope &theme, QWidget *parent = nullptr);
    LumoraIconButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                     LumoraButtonVariant variant = LumoraButtonVariant::ghost,
                     LumoraButtonSize size = LumoraButtonSize::medium, QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    const QString &tooltip() const { return toolTipText(); }
    LumoraButtonVariant variant() const { return _variant; }
    LumoraButtonSize size() const { return _size; }
    qreal iconRotation() const { return _rotation; }
    // The factor the frame and icon are drawn with: 1 at rest, 0.96 when fully pressed. The
    // widget's own size does not change.
    qreal drawnScale() const;

    void setIcon(const QString &asset);
    void setTooltip(const QString &text);
    void setVariant(LumoraButtonVariant variant);
    void setSize(LumoraButtonSize size);
    void setIconRotation(qreal degrees);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    LumoraButtonVariant _variant = LumoraButtonVariant::ghost;
    LumoraButtonSize _size = LumoraButtonSize::medium;
    // In degrees, applied to the icon alone; the frame is not turned.
    qreal _rotation = 0;
    LumoraTween *_hover;
    LumoraTween *_press;
    LumoraTween *_enabled;
};
