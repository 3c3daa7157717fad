#pragma once

#include <QWidget>

class QFontMetricsF;
class QString;

#include <functional>

// Two parts on one line while both fit there, the second one at the line's
// right end; otherwise the second part stands on its own line below the
// first. Lets a narrow panel show both whole instead of cutting one: a
// requester beside its provider, a warning's texts beside its button, a
// panel's title beside its suffix. The first part may wrap (its height then
// follows its width); the second keeps the width it asks for.
class StreamSideBySide final : public QWidget {
    Q_OBJECT
public:
    // Either part may be null (the other then stands alone).
    StreamSideBySide(QWidget *first, QWidget *second, int spacing, int lineSpacing, QWidget *parent = nullptr);

    // Where the second part stands on its own line (right by default).
    void setStackedAlignment(Qt::Alignment alignment);
    // The width the first part needs beside the second (its size hint's
    // width unless set), and the least it can be given on a line of its own
    // (its minimum size hint's width unless set).
    void setFirstWidths(std::function<int()> beside, std::function<int()> least);

    // Whether the second part goes below the first at that width.
    bool stacksAt(int width) const;
    bool isStacked() const { return stacksAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The widths of sizeHint() and minimumSizeHint() alone: their heights
    // lay a wrapped part out at each of the two widths in turn.
    int preferredWidth() const;
    int leastWidth() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int firstBeside() const;
    int firstLeast() const;
    int secondWidth() const;
    static int heightAt(const QWidget *widget, int width);
    void place();

    QWidget *_first = nullptr;
    QWidget *_second = nullptr;
    int _spacing = 0;
    int _lineSpacing = 0;
    Qt::Alignment _stackedAlignment = Qt::AlignRight;
    std::function<int()> _firstBeside;
    std::function<int()> _firstLeast;
};

// The advance of the widest run of `text` between two places where a line
// may break, rounded up: the least a text that wraps needs to keep every
// word whole.
int streamWidestWord(const QFontMetricsF &metrics, const QString &text);
