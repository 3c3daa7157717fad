#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

class LumoraThemeScope;
class QSvgRenderer;
class ScheduledTimer;

// The product logo ("assets/images/lumora-logo.svg") in a square of the
// given size, drawn from its vector source so it is sharp at every size.
class LumoraBrandLogo final : public QWidget {
    Q_OBJECT

public:
    explicit LumoraBrandLogo(qreal size, QWidget *parent = nullptr);
    ~LumoraBrandLogo() override;

    static void paint(QPainter &painter, const QRectF &target);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _size;
};

// An endless animation phase 0..1 on the kit's clock: it runs only while
// its owner is visible and motion is allowed, and rests at 0 otherwise.
class OnboardingAmbientPhase final : public QObject {
    Q_OBJECT

public:
    // The phase advances every `frameInterval` while it runs.
    OnboardingAmbientPhase(QWidget &owner, LumoraThemeScope &theme, std::chrono::milliseconds period,
                           std::chrono::milliseconds frameInterval = std::chrono::milliseconds(33));
    ~OnboardingAmbientPhase() override;

    qreal value() const { return _value; }
    // Re-reads visibility and the reduced-motion setting.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();

    QWidget &_owner;
    LumoraThemeScope &_theme;
    std::chrono::milliseconds _period;
    std::chrono::milliseconds _frameInterval;
    std::unique_ptr<ScheduledTimer> _timer;
    std::chrono::microseconds _startedAt{0};
    qreal _value = 0;
};

// The logo with a slow pulsing halo of the accent colour around it (7 s).
class OnboardingBrandAura final : public QWidget {
    Q_OBJECT

public:
    OnboardingBrandAura(LumoraThemeScope &theme, qreal logoSize, QWidget *parent = nullptr);

    qreal phase() const { return _phase->value(); }
    qreal logoSize() const { return _logoSize; }
    void setLogoSize(qreal size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    qreal _logoSize;
    OnboardingAmbientPhase *_phase;
};

// The animated backdrop of the onboarding pages: three soft glows, six
// flowing lines and fifteen drifting dots over the background (24 s cycle).
// It fills the window, so each frame is drawn once into a pixmap: repaints
// the pages above it ask for (a hover, a caret, the logo's halo) copy from
// it, and the motion, a few pixels a second, advances ten times a second.
class WelcomeBackdrop final : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeBackdrop(LumoraThemeScope &theme, QWidget *parent = nullptr);

    qreal phase() const { return _phase->value(); }
    // Draws the backdrop of phase `ambient` (0..1) into `size`; nothing when empty.
    static void paint(QPainter &painter, const QSizeF &size, qreal ambient, const QColor &base,
                      const QColor &accent, bool dark);

    // Frames drawn into the cached pixmap so far.
    int renderedFrames() const { return _renderedFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct FrameKey {
        QSize size;
        qreal pixelRatio = 0;
        qreal phase = -1;
        QColor base;
        QColor accent;
        bool dark = false;
        bool operator==(const FrameKey &) const = default;
    };

    LumoraThemeScope &_theme;
    OnboardingAmbientPhase *_phase;
    FrameKey _frameKey;
    QPixmap _frame;
    int _renderedFrames = 0;
};

// The accent with its hue turned by `degrees`.
QColor rotatedHue(const QColor &color, qreal degrees);
