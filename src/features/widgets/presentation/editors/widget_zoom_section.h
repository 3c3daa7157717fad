#pragma once

#include <QWidget>

#include <functional>

class LumoraSlider;
class LumoraText;
class LumoraThemeScope;
class Translator;

// The zoom card: the whole widget's scale as a percentage and a slider from
// 50 % to 200 %. The slider reports raw positions; the detail controller
// rounds them to the zoom's step before it shows and stores them.
class WidgetZoomSection final : public QWidget {
    Q_OBJECT

public:
    WidgetZoomSection(LumoraThemeScope &theme, const Translator &translator, double zoom,
                      std::function<void(double)> onChanged, QWidget *parent = nullptr);

    // The percentage text of a zoom: normalized, times 100, rounded, "%".
    static QString percentText(double zoom);

    LumoraSlider *slider() const { return _slider; }
    QString shownPercent() const;

private:
    LumoraText *_percent;
    LumoraSlider *_slider;
};
