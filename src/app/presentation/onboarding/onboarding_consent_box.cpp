/*
 * Draws a tick box inside a round touch area and blends its look from three levels: how ticked it
 * is, how hovered it is, and how strongly the pulse lights it. The control's base class reports
 * value and hover changes, which only set the targets of two tweens. pulse() starts a frame timer
 * that recomputes the third level from elapsed time. paintEvent() reads all three levels and keeps
 * no state of its own.
 */
#include "app/presentation/onboarding/onboarding_consent_box.h"

#include "core/common/clock.h"
#include "core/common/frame_timer.h"
#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

#include <algorithm>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;

namespace {
constexpr qreal consentHoverAlpha = 0.11;
// The pulse's strongest light over the round area, above the hover's.
constexpr qreal consentPulseAlpha = 0.32;
constexpr qreal consentMarkSize = 18;
} // namespace

OnboardingConsentBox::OnboardingConsentBox(LumoraThemeScope &theme, QWidget *parent)
    : LumoraToggleControl(theme, parent)
{
    _checked = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _hover = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(controlSize, controlSize);
}

OnboardingConsentBox::~OnboardingConsentBox() = default;

LumoraAccessibleFacts OnboardingConsentBox::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraToggleControl::accessibleFacts();
    facts.role = QAccessible::CheckBox;
    return facts;
}

QSize OnboardingConsentBox::sizeHint() const { return QSize(controlSize, controlSize); }

QRectF OnboardingConsentBox::square() const
{
    return QRectF((width() - squareSize) / 2, (height() - squareSize) / 2, squareSize, squareSize);
}

QColor OnboardingConsentBox::borderColor() const
{
    // The accent at 0.9; where that stays under 3:1 against the page (a
    // pale accent on the light theme), it is darkened towards the text
    // colour until it reaches 3:1, so the box is plain to see on both themes.
    const LumoraPalette &p = themeScope().palette();
    const QColor border = withAlpha(themeScope().accent(), 0.9);
    // The contrast is measured on the colour as it lands on the page, since the border itself is
    // translucent. The translucent colour is still what is returned when it passes.
    const QColor shown = alphaBlend(border, p.background);
    const auto contrast = [&p](const QColor &color) { return wcagContrastRatio(color, p.background); };
    if (contrast(shown) >= minimumBorderContrast)
        return border;
    // Each step mixes in another twentieth of the text colour, so step 5 is a quarter of the way,
    // and the first that passes wins. If none does, the plain text colour is the fallback.
    for (int step = 1; step <= 20; ++step) {
        const QColor darker = lumoraMixColor(shown, p.textPrimary, step / 20.0);
        if (contrast(darker) >= minimumBorderContrast)
            return darker;
    }
    return p.textPrimary;
}

void OnboardingConsentBox::valueChanged(bool value) { _checked->setTarget(value); }

void OnboardingConsentBox::stateChanged() { _hover->setTarget(isHovered()); }

void OnboardingConsentBox::pulse()
{
    // A call during a running pulse moves the start and replaces the timer, so the full count of
    // flashes begins again from dark.
    _pulseStart = themeScope().clock().monotonicNow();
    _pulseLevel = 0;
    _pulseTimer = startFrameTimer(themeScope().clock(), [this] { stepPulse(); });
    update();
}

void OnboardingConsentBox::stepPulse()
{
    const auto elapsed = themeScope().clock().monotonicNow() - _pulseStart;
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(pulsePeriod) * pulseCount;
    if (elapsed >= total) {
        _pulseLevel = 0;
        _pulseTimer.reset();
    } else {
        // Each period rises from nothing to full light and back (a sine arch).
        const double phase = std::fmod(double(elapsed.count()) / double(total.count()) * pulseCount, 1.0);
        // With three periods of 400 ms the total is 1200 ms. At 500 ms the phase is 500 / 1200 * 3
        // = 1.25, its fraction 0.25, and the level sin(0.25 pi), about 0.71.
        _pulseLevel = std::sin(phase * std::numbers::pi);
    }
    update();
}

void OnboardingConsentBox::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const QColor accent = scope.accent();
    const qreal checked = _checked->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal glow = consentHoverAlpha * _hover->value() + consentPulseAlpha * _pulseLevel;
    if (glow > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(accent, std::min<qreal>(glow, 1)));
        painter.drawEllipse(QRectF(rect()));
    }

    const QRectF box = square();
    // A pen is centred on its path, so moving the path in by half the border, 0.9, keeps the
    // outline inside the 24 square. The radius shrinks by as much, to 4.1, so the outer corner
    // stays at 5.
    const qreal inset = borderWidth / 2;
    painter.setPen(QPen(borderColor(), borderWidth));
    painter.setBrush(withAlpha(accent, checked));
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    if (checked > 0) {
        painter.setOpacity(checked);
        const QRectF mark(box.center().x() - consentMarkSize / 2, box.center().y() - consentMarkSize / 2,
                          consentMarkSize, consentMarkSize);
        paintLumoraIcon(painter, mark, lumoraIconAsset(QStringLiteral("check")), scope.theme().colorScheme().onPrimary);
    }
}

#include "moc_onboarding_consent_box.cpp"
