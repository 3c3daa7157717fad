#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QBrush>
#include <QGlyphRun>
#include <QTextCursor>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTextDocument;
class QTextLayout;

// Read-only rich text the streamer can select with the mouse, as high as
// its text at the width it gets (height for width), so it sits in rows and
// lists like a label.
//
// It paints its text itself: no editor, viewport or scroll bars behind it,
// and the text is laid out once per width (a busy chat builds a few of
// these every frame). Text in one style (setPlainText) has no document:
// it is laid out by a QTextLayout per paragraph, with the document's
// rules, and measures and draws as the document would. The document is
// built from it the first time something needs one (a selection, a hit
// test, document()), and the text keeps it until the next setPlainText.
// The selection is kept as a cursor on the document and drawn through the
// layout's paint context.
class StreamSelectableText : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    explicit StreamSelectableText(QWidget *parent = nullptr);
    ~StreamSelectableText() override;

    // Read as text, named by what it shows.
    LumoraAccessibleFacts accessibleFacts() const override;

    // The text as a document; edit it through a QTextCursor on it. Its
    // default font follows the widget's font. Built on first use from the
    // one-style text shown.
    QTextDocument *document() const;
    // Shows `text` in one style: the widget's font and `colour` (the
    // palette's text colour without one). Drops the document.
    void setPlainText(const QString &text, std::optional<QColor> colour = std::nullopt);
    // The colour of a one-style text; nothing once the text is a document.
    void setPlainTextColour(const QColor &colour);
    // True while the text is one style drawn without a document.
    bool drawsWithoutDocument() const { return _document == nullptr; }
    QString toPlainText() const;

    // The selection's plain text, trimmed ("" without a selection).
    QString selectionText() const;
    bool hasSelection() const { return _cursor.hasSelection(); }
    // Selects from `anchor` to `position` (document positions, clamped).
    void select(int anchor, int position);
    void selectAll();
    void clearSelection();
    // Copies the selection to the clipboard.
    void copy() const;
    // The selection as copy() puts it on the clipboard.
    QString copiedText() const;
    // The text's own entries (copy, select all); the caller owns the menu.
    QMenu *createStandardContextMenu();

    // The document position under a point of this widget (the nearest one).
    int positionAt(const QPointF &point) const;
    // Lays the text out at the widget's width if it is not yet.
    void ensureLaidOut() const;
    // The width the text is laid out at (not above 0: not yet).
    qreal laidOutWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The document was laid out at a new width (inline widgets move).
    void laidOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The text's own menu, unless an owner (the blacklist selection area)
    // filters the event first.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void contentsChanged();
    // Lays the text out at `width`; true when it had another width.
    bool layOutAt(int width) const;
    // The text laid out at its last width, as a document would have it.
    qreal laidOutHeight() const;
    qreal idealWidth() const;
    // Forgets the one-style text's layout (a new font).
    void dropPlainLayout();

    mutable QTextDocument *_document = nullptr;
    mutable QTextCursor _cursor;
    bool _selecting = false;
    // Heights at the last widths asked, kept until the text or the font
    // changes: layouts ask for them many times per pass.
    struct Measured {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measured, 2> _measured;
    mutable std::size_t _nextMeasured = 0;
    // The font's average character width, for the hint of text not laid
    // out yet (asked for every message a row shows; the font engine works
    // it out anew each time). None until asked, again after a font change.
    mutable std::optional<int> _averageCharWidth;

    // The text as shaped glyphs at one width, drawn without shaping again:
    // rows repaint on every step of the list's motion, and shaping the text
    // on each paint was most of the frame. Text with a selection or with
    // backgrounds takes the document's own drawing.
    struct GlyphRun {
        QGlyphRun glyphs;
        QPointF origin;
        std::optional<QBrush> foreground;
        // Where its glyphs may draw, with room for ink beyond the font's
        // box: a paint of a strip of the text draws only the runs it meets.
        QRect reach;
    };
    struct ShapedText {
        qreal width = -1;
        int revision = -1;
        bool drawable = false;
        std::vector<GlyphRun> runs;
    };
    const ShapedText &shapedText() const;
    mutable ShapedText _shaped;

    // A one-style text: its paragraphs (the document's blocks) each laid
    // out by its own QTextLayout, which keeps its shaping between widths.
    struct PlainText {
        QString text;
        std::optional<QColor> colour;
        QStringList paragraphs;
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        qreal width = -1;
        qreal height = 0;
        qreal idealWidth = 0;
        // The glyphs at `width`, gathered at the first paint there.
        bool runsReady = false;
        std::vector<GlyphRun> runs;
    };
    const PlainText &shapedPlainText() const;
    void layOutPlainAt(qreal width) const;
    mutable PlainText _plain;
};
