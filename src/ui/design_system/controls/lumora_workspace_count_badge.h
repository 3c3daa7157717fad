#pragma once

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <array>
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
    // The figure of a character of a number ('0'-'9', else '-').
    static std::size_t figureIndex(QChar character);

    LumoraThemeScope &_theme;
    QFont _font;
    qreal _lineHeight = 0;
    qreal _textHeight = 0;
    qreal _digitWidth = 0;
    qreal _signWidth = 0;
    // Each figure laid out once per font: a busy chat's count changes at
    // every message, and laying out a whole new number each time cost more
    // than the rest of the badge's paint. Numbers do not kern; figures drawn
    // one after another stand where the laid-out number's would.
    std::array<QStaticText, 11> _figures;
    std::array<qreal, 11> _figureAdvances{};
    int _count;
    std::function<QColor()> _background;
};
