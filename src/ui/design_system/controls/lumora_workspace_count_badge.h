#pragma once

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <functional>

class LumoraThemeScope;

// A pill with a number (label small, weight 600, muted).
class LumoraWorkspaceCountBadge final : public QWidget {
    Q_OBJECT
public:
    LumoraWorkspaceCountBadge(LumoraThemeScope &theme, int count, QWidget *parent = nullptr);
    void setCount(int count);
    // As the animated list's: for a badge on a surface of one colour, it
    // paints that colour around its pill and is opaque, so a new count (at
    // every message of a busy chat) repaints the badge alone, not the panel
    // and the window beneath. `fill` is read at each paint.
    void setBackground(std::function<QColor()> fill);
    QString text() const { return QString::number(_count); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    const QStaticText &label();

    LumoraThemeScope &_theme;
    QFont _font;
    qreal _lineHeight = 0;
    qreal _textHeight = 0;
    qreal _digitWidth = 0;
    qreal _signWidth = 0;
    QStaticText _label;
    int _count;
    std::function<QColor()> _background;
};
