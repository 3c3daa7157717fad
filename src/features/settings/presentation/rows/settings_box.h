#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class LumoraTheme;
class LumoraThemeScope;

// A rounded box filled and bordered in colours of the theme in force, read
// again at every paint: the provider rows, the preview line, the speech
// processing groups and the fact tiles are drawn on it.
class SettingsBox : public QWidget {
    Q_OBJECT

public:
    using Color = std::function<QColor(const LumoraTheme &)>;

    SettingsBox(LumoraThemeScope &theme, Color fill, Color border, qreal radius, QWidget *parent = nullptr);

    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    Color _fill;
    Color _border;
    qreal _radius;
};
