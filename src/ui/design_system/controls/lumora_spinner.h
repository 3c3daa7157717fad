#pragma once

#include <QVariantAnimation>
#include <QWidget>

class LumoraThemeScope;

// The indeterminate progress ring: a track in the outline variant colour at
// alpha 0.56 and a 207 degree accent arc that turns once every 900 ms while
// the spinner is shown (it rests at the top when animations are off).
class LumoraSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraSpinner(LumoraThemeScope &theme, qreal size = 20, qreal strokeWidth = 2,
                           QWidget *parent = nullptr);

    qreal spinnerSize() const { return _size; }
    qreal strokeWidth() const { return _strokeWidth; }
    void setSpinnerSize(qreal size);
    // The rotation value 0..1 drawn now.
    qreal phase() const { return _phase; }
    // The circle the ring is drawn on (stroke centre line).
    QRectF ringRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateRunning();

    LumoraThemeScope &_theme;
    qreal _size;
    qreal _strokeWidth;
    qreal _phase = 0;
    QVariantAnimation _animation;
};
