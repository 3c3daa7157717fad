#pragma once

#include <QImage>
#include <QWidget>

#include <chrono>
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
// The owner repaints what the new value changes on `advanced`.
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

signals:
    void advanced();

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

// The logo with a slow pulsing halo of the accent colour around it (7 s),
// 12.5 frames a second over its own square only (its parts drift by less
// than a pixel a frame: the eye sees no steps). The logo is drawn from its
// vector source once per size and pixel ratio, the halo's soft disc once
// per brightness step; each frame places them and draws the two arcs.
class OnboardingBrandAura final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds period{7000};
    static constexpr std::chrono::milliseconds frameInterval{80};

    OnboardingBrandAura(LumoraThemeScope &theme, qreal logoSize, QWidget *parent = nullptr);
    ~OnboardingBrandAura() override;

    qreal phase() const { return _phase->value(); }
    qreal logoSize() const { return _logoSize; }
    void setLogoSize(qreal size);
    QSize sizeHint() const override;

    // Times the logo was drawn from its vector source.
    int renderedLogos() const { return _renderedLogos; }
    // Whether drawn images are kept (none while hidden).
    bool holdsImages() const { return !_logo.isNull() || !_disc.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct DiscKey {
        QSize size;
        qreal pixelRatio = 0;
        QColor accent;
        int centreAlpha = -1;
        bool operator==(const DiscKey &) const = default;
    };

    const QImage &logo(qreal pixelRatio);
    const QImage &disc(const DiscKey &key);

    LumoraThemeScope &_theme;
    qreal _logoSize;
    OnboardingAmbientPhase *_phase;
    QImage _logo;
    DiscKey _discKey;
    QImage _disc;
    int _renderedLogos = 0;
};

// The animated backdrop of the onboarding pages: three soft glows, six
// flowing lines and fifteen drifting dots over the background (24 s cycle).
// It fills the window, so what is slow and large is drawn seldom: the
// glows (rendered at an eighth of the resolution and scaled up: they are
// soft throughout) and the lines form one picture, redrawn three times a
// second (they move a few pixels a second; a step is below what the eye
// tells apart). Repaints the pages above ask for (a hover, a caret, the
// logo's halo) copy from it. The dots move five times a second and each of
// their steps repaints only the small squares around them.
class WelcomeBackdrop final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds period{24000};
    static constexpr std::chrono::milliseconds frameInterval{200};
    // The glows and lines stand still between these steps of the cycle.
    static constexpr int sceneStepsPerCycle = 72;

    explicit WelcomeBackdrop(LumoraThemeScope &theme, QWidget *parent = nullptr);
    ~WelcomeBackdrop() override;

    qreal phase() const { return _phase->value(); }
    // Draws the backdrop of phase `ambient` (0..1) into `size` exactly, every
    // layer at full resolution; nothing when empty.
    static void paint(QPainter &painter, const QSizeF &size, qreal ambient, const QColor &base,
                      const QColor &accent, bool dark);

    // Times the glows and lines were drawn into the kept picture so far.
    int renderedScenes() const { return _renderedScenes; }
    // Whether a drawn picture is kept (none while hidden).
    bool holdsImages() const { return !_scene.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct SceneKey {
        QSize size;
        qreal pixelRatio = 0;
        int step = -1;
        QColor base;
        QColor accent;
        bool dark = false;
        bool operator==(const SceneKey &) const = default;
    };

    SceneKey sceneKey(qreal pixelRatio) const;
    void renderScene(const SceneKey &key);
    // Repaints what the phase's new value changes.
    void advance();

    LumoraThemeScope &_theme;
    OnboardingAmbientPhase *_phase;
    SceneKey _sceneKey;
    QImage _scene;
    // The phase of the dots painted last: their squares are repainted when it moves.
    qreal _paintedDots = -1;
    int _renderedScenes = 0;
};

// The accent with its hue turned by `degrees`.
QColor rotatedHue(const QColor &color, qreal degrees);
