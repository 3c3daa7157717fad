#pragma once

#include <QColor>
#include <QWidget>

class LumoraThemeScope;

// A pill with a number (label small, weight 600, muted).
class LumoraWorkspaceCountBadge final : public QWidget {
    Q_OBJECT
public:
    LumoraWorkspaceCountBadge(LumoraThemeScope &theme, int count, QWidget *parent = nullptr);
    void setCount(int count);
    QString text() const { return QString::number(_count); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    int _count;
};
