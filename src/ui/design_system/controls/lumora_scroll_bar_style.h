#pragma once

#include <QProxyStyle>

class LumoraThemeScope;
class QAbstractScrollArea;

// The kit's one scroll bar look: a thin, rounded thumb in the theme's muted
// text colour on a clear track, without arrow buttons. The thumb keeps
// `endInset` free at both ends of the bar and runs 2 px from its outer edge,
// so it stays inside a rounded frame (up to a 16 px corner radius) that the
// bar touches. Only scroll bars use it; everything else goes to the
// application's style.
class LumoraScrollBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int extent = 10;          // thickness of the bar
    static constexpr int endInset = 8;         // free space at both ends
    static constexpr int edgeMargin = 2;       // between the thumb and the outer edge
    static constexpr int restingThickness = 4; // of the thumb
    static constexpr int activeThickness = 6;  // while hovered or dragged
    static constexpr int minimumThumbLength = 24;

    explicit LumoraScrollBarStyle(LumoraThemeScope &theme);

    // Muted text at 0.32 at rest, at the hover opacity while hovered, at 0.72
    // while dragged.
    QColor thumbColor(bool hovered, bool dragged) const;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    LumoraThemeScope &_theme;
};

// Gives both scroll bars of `area` the kit's look, repainted on every theme
// change. The bars stay the area's own (connections to them keep working).
// An area that edits nothing takes no keyboard focus; a text editor that is
// not read-only keeps its own focus policy. A QScrollArea follows the focus
// of what it holds (`followLumoraScrollAreaFocus`).
void useLumoraScrollBars(QAbstractScrollArea &area, LumoraThemeScope &theme);
