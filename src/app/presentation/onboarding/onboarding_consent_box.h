#pragma once

#include "ui/design_system/controls/lumora_toggle_control.h"

#include <chrono>
#include <memory>

class LumoraTween;
class ScheduledTimer;

// The sign-in page's consent box: a control of 40 x 40 whose square (24,
// corner radius 5) has a 1.8 px border in the accent colour at 0.9 (darker
// where that is under 3:1 against the page), filled
// with the accent and its contrast-coloured check when ticked; the hover
// lays the accent at 0.11 over the control's round area. It shows the value
// its owner sets and emits changed(!value) on a tap, as the kit's checkbox.
// Being pointer-driven it takes no focus: a page that wants the streamer to
// find it calls pulse(), which lights the round area up in the accent three
// times (on the theme scope's clock).
class OnboardingConsentBox final : public LumoraToggleControl {
    Q_OBJECT
public:
    static constexpr int controlSize = 40;
    static constexpr qreal squareSize = 24;
    static constexpr qreal borderWidth = 1.8;
    static constexpr qreal cornerRadius = 5;
    static constexpr qreal minimumBorderContrast = 3.0;
    static constexpr int pulseCount = 3;
    static constexpr std::chrono::milliseconds pulsePeriod{400};

    explicit OnboardingConsentBox(LumoraThemeScope &theme, QWidget *parent = nullptr);
    ~OnboardingConsentBox() override;

    // The square drawn, in the control's coordinates.
    QRectF square() const;
    QColor borderColor() const;
    // 0..1: how strongly the pulse lights the round area now.
    qreal pulseLevel() const { return _pulseLevel; }
    bool isPulsing() const { return _pulseTimer != nullptr; }
    void pulse();

    QSize sizeHint() const override;
    // A check box (named by the consent sentence its owner gives).
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void valueChanged(bool value) override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void stepPulse();

    LumoraTween *_checked;
    LumoraTween *_hover;
    std::unique_ptr<ScheduledTimer> _pulseTimer;
    std::chrono::microseconds _pulseStart{0};
    qreal _pulseLevel = 0;
};
