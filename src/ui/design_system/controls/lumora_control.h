#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class LumoraThemeScope;
class LumoraToolTip;
class ScheduledTimer;

// Base of the kit's pressable controls. It paints nothing itself; it keeps
// the pointer state every control shares and repaints on theme changes:
// - hovered: the pointer is over the control (also while disabled);
// - pressed: a press is in progress (enabled only; leaving or disabling ends it);
// - activation: a click released inside calls activate();
// - cursor: the pointing hand while enabled, the arrow while disabled;
// - tooltip: a themed tooltip after the theme's hover delay.
// The controls are pointer-driven: they take no keyboard focus (neither Tab
// nor a click gives them any), draw no focus ring and handle no key; only the
// text inputs take keyboard input.
// Assistive technology reads each control through accessibleFacts(): a
// button named by what it shows (its label, else its tooltip), a control
// without words of its own (a switch, a checkbox, a slider) by the row label
// the owner links with setLabelledBy(); the owner's setAccessibleName() wins.
// The kit's controls hold no value: they show what the owner sets and report
// the user's wish through a signal. A control without an action is disabled
// (setEnabled(false)).
class LumoraControl : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    explicit LumoraControl(LumoraThemeScope &theme, QWidget *parent = nullptr);
    ~LumoraControl() override;

    LumoraThemeScope &themeScope() const { return _theme; }
    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }

    // Text of the themed tooltip (also the accessible description); empty: none.
    void setToolTipText(const QString &text);
    const QString &toolTipText() const { return _toolTipText; }
    bool isToolTipShown() const;

    // The widget whose text names this control to assistive technology.
    void setLabelledBy(QWidget *label);
    QWidget *labelledBy() const { return _labelledBy.data(); }

    // A button named by its tooltip (or its label); subclasses add their role,
    // state and value.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    // A completed tap while enabled.
    virtual void activate() = 0;
    // Hover, press or enabled state changed: retarget the animations.
    virtual void stateChanged() {}
    // Whether the cursor is the pointing hand (default: while enabled).
    virtual bool showsClickCursor() const;

    void updateCursor();

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void showToolTipLater();
    void hideToolTip();

    LumoraThemeScope &_theme;
    bool _hovered = false;
    bool _pressed = false;
    QString _toolTipText;
    QPointer<QWidget> _labelledBy;
    LumoraToolTip *_toolTip = nullptr;
    std::unique_ptr<ScheduledTimer> _toolTipTimer;
};
