#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LumoraTextBlock;
class QPainter;
class LumoraTheme;
class LumoraThemeScope;

// One line of plain text laid out once for `font`, for a widget that draws
// it many times (at every paint) and lays it out again only when it changes.
// `direction` other than auto sets the line's base direction.
QStaticText lumoraPreparedLine(const QString &text, const QFont &font,
                               Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

// A text of the kit in one style of the type scale and one theme colour,
// restyled when the theme changes: wrapped at word boundaries with the
// style's line height, or on one line cut with an ellipsis.
class LumoraText final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    using Style = std::function<LumoraTextStyle(const LumoraTextTheme &)>;
    using Color = std::function<QColor(const LumoraTheme &)>;

    LumoraText(LumoraThemeScope &theme, const QString &text, Style style, Color color, QWidget *parent = nullptr);
    ~LumoraText() override;

    // A label, named by its text.
    LumoraAccessibleFacts accessibleFacts() const override;

    const QString &text() const { return _text; }
    void setText(const QString &text);
    void setStyle(Style style);
    void setColor(Color color);
    // One line with an ellipsis (default) or wrapped lines.
    void setWrap(bool wrap);
    bool wraps() const { return _wrap; }
    // Wrapped text: at most `lines` lines, the last one ending with an
    // ellipsis when the text goes on (0: every line).
    void setMaximumLines(int lines);
    // Wrapped text: the lines drawn at the current width.
    QStringList wrappedLines() const;
    void setAlignment(Qt::Alignment alignment);
    // One-line text: the digits 0-9 drawn in cells of the widest digit's
    // width (tabular figures), so that a ticking number keeps its place; the
    // line is drawn whole, never cut.
    void setTabularFigures(bool tabular);
    // The text as drawn (with the ellipsis when cut).
    QString shownText() const;
    QFont textFont() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _wrap; }
    int heightForWidth(int width) const override;

signals:
    // Its words changed (the fields it names take the new ones).
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    qreal lineHeight() const;
    // Tabular figures: the width of one digit cell, and the text's runs
    // with their left edges (digits one per cell, other runs as laid out).
    qreal figureCell() const;
    struct Run {
        qreal left = 0;
        qreal cell = 0; // 0 for a run that is not a digit
        QString text;
    };
    QList<Run> tabularRuns(qreal *width) const;
    void paintTabular(QPainter &painter) const;

    LumoraThemeScope &_theme;
    QString _text;
    Style _style;
    Color _color;
    bool _wrap = false;
    bool _tabularFigures = false;
    int _maximumLines = 0;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
    mutable std::unique_ptr<LumoraTextBlock> _block;
    mutable int _blockWidth = -1;
    // One line as drawn, kept until the text, the style or the width
    // changes: lists repaint their rows on every scroll step, and eliding
    // and laying out a line again each time costs more than the drawing.
    struct Line {
        int width = -1;
        QString shown;
        QStaticText text;
        // Where `text` starts inside the line and how wide the line is:
        // a name laid out without its isolate marks (see LumoraLineCache)
        // keeps the room the marks take.
        qreal lead = 0;
        qreal advance = 0;
    };
    const QFont &cachedFont() const;
    const Line &line() const;
    // The widest line's advance, measured once per text and style.
    qreal naturalWidth() const;
    mutable std::optional<QFont> _font;
    mutable std::optional<qreal> _naturalWidth;
    // The whole text laid out on one line, when it has one line, and the
    // room before it (the isolate mark it was laid out without).
    mutable std::optional<QStaticText> _wholeLine;
    mutable qreal _wholeLineLead = 0;
    mutable std::optional<QSize> _sizeHint;
    mutable Line _line;
};

// Families for hexadecimal and other fixed-width texts, in order of preference.
QStringList lumoraMonospaceFamilies();

// Colour roles of the palette, for LumoraText.
namespace LumoraTextColor {
QColor primary(const LumoraTheme &theme);
QColor muted(const LumoraTheme &theme);
QColor danger(const LumoraTheme &theme);
QColor accent(const LumoraTheme &theme);
} // namespace LumoraTextColor
