#pragma once

#include <QWidget>

class LumoraThemeScope;
class LumoraTween;

// A thin linear progress bar with fully rounded ends: a surfacePressed track
// and an accent fill of `value` (clamped to 0..1) of the width; the fill
// glides to a new value over 260 ms.
class LumoraProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraProgressBar(LumoraThemeScope &theme, qreal barHeight = 4, QWidget *parent = nullptr);

    qreal value() const { return _value; }
    void setValue(qreal value);
    qreal barHeight() const { return _barHeight; }
    void setBarHeight(qreal height);
    // The fill fraction drawn now.
    qreal drawnFraction() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    qreal _value = 0;
    qreal _barHeight;
    LumoraTween *_fill;
};
