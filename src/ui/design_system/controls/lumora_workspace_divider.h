#pragma once

#include <QColor>
#include <QWidget>

class LumoraThemeScope;

// The thin separator between and inside workspace panels: 1 px of the
// divider colour (at alpha 0.24 under the separated look), starting after
// `indent` and running to the far end.
class LumoraWorkspaceDivider final : public QWidget {
    Q_OBJECT
public:
    LumoraWorkspaceDivider(LumoraThemeScope &theme, bool vertical = false, qreal indent = 0, QWidget *parent = nullptr);
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    bool _vertical;
    qreal _indent;
};
