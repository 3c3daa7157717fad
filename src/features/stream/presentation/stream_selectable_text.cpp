#include "features/stream/presentation/stream_selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

StreamSelectableText::StreamSelectableText(QWidget *parent) : QWidget(parent), _document(new QTextDocument(this))
{
    _document->setDocumentMargin(0);
    _document->setUndoRedoEnabled(false);
    // Long words without spaces (links, spam) still wrap inside the row.
    QTextOption option = _document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _document->setDefaultTextOption(option);
    _document->setDefaultFont(font());
    _cursor = QTextCursor(_document);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(_document, &QTextDocument::contentsChanged, this, &StreamSelectableText::contentsChanged);
}

StreamSelectableText::~StreamSelectableText() = default;

void StreamSelectableText::setPlainText(const QString &text)
{
    _document->setPlainText(text);
    clearSelection();
}

QString StreamSelectableText::toPlainText() const
{
    return _document->toPlainText();
}

QString StreamSelectableText::selectionText() const
{
    return _cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).trimmed();
}

void StreamSelectableText::select(int anchor, int position)
{
    const int end = std::max(0, _document->characterCount() - 1);
    _cursor.setPosition(std::clamp(anchor, 0, end));
    _cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    update();
}

void StreamSelectableText::selectAll()
{
    _cursor.select(QTextCursor::Document);
    update();
}

void StreamSelectableText::clearSelection()
{
    if (!_cursor.hasSelection())
        return;
    _cursor.clearSelection();
    update();
}

void StreamSelectableText::copy() const
{
    if (_cursor.hasSelection())
        QGuiApplication::clipboard()->setText(
            _cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
}

QMenu *StreamSelectableText::createStandardContextMenu()
{
    // The entries and texts a read-only text field offers, so the platform's
    // translations apply.
    auto *menu = new QMenu(this);
    QAction *copyAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &StreamSelectableText::copy);
    menu->addSeparator();
    QAction *selectAllAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!_document->isEmpty());
    connect(selectAllAction, &QAction::triggered, this, &StreamSelectableText::selectAll);
    return menu;
}

bool StreamSelectableText::layOutAt(int width) const
{
    width = std::max(1, width);
    if (_document->textWidth() == width)
        return false;
    _document->setTextWidth(width);
    return true;
}

void StreamSelectableText::ensureLaidOut() const
{
    layOutAt(width());
}

int StreamSelectableText::positionAt(const QPointF &point) const
{
    ensureLaidOut();
    return std::max(0, _document->documentLayout()->hitTest(point, Qt::FuzzyHit));
}

int StreamSelectableText::heightForWidth(int width) const
{
    width = std::max(1, width);
    for (const Measured &measured : _measured)
        if (measured.width == width)
            return measured.height;
    // Laid out at one width, the text breaks its lines where it does at any
    // narrower width its widest line still fits in, so its height there is
    // known without laying it out twice (at that width, then back). Layouts
    // ask at the width of the hint, which is just that widest line.
    const qreal laidOutWidth = _document->textWidth();
    const bool sameLines =
        laidOutWidth > 0 && width <= laidOutWidth && width >= std::ceil(_document->idealWidth());
    if (!sameLines)
        layOutAt(width);
    Measured &slot = _measured[_nextMeasured];
    _nextMeasured = (_nextMeasured + 1) % _measured.size();
    slot.width = width;
    slot.height = static_cast<int>(std::ceil(_document->size().height()));
    return slot.height;
}

QSize StreamSelectableText::sizeHint() const
{
    // Layouts ask for the hint before the height for their width: it must
    // not lay the text out at a width it will never be shown at.
    if (_document->textWidth() > 0) {
        const int hintWidth = std::max(40, static_cast<int>(std::ceil(_document->idealWidth())));
        return QSize(hintWidth, static_cast<int>(std::ceil(_document->size().height())));
    }
    const QFontMetrics metrics = fontMetrics();
    const int estimate = metrics.averageCharWidth() * std::max(0, _document->characterCount() - 1);
    return QSize(std::clamp(estimate, 40, 640), metrics.height());
}

QSize StreamSelectableText::minimumSizeHint() const
{
    return QSize(20, fontMetrics().height());
}

const StreamSelectableText::ShapedText &StreamSelectableText::shapedText() const
{
    ensureLaidOut();
    if (_shaped.width == _document->textWidth() && _shaped.revision == _document->revision())
        return _shaped;
    _shaped = ShapedText{_document->textWidth(), _document->revision(), true, {}};
    if (_document->rootFrame()->frameFormat().border() > 0 || !_document->rootFrame()->childFrames().isEmpty()) {
        _shaped.drawable = false;
        return _shaped;
    }
    for (QTextBlock block = _document->begin(); block.isValid() && _shaped.drawable; block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || block.blockFormat().background().style() != Qt::NoBrush) {
            _shaped.drawable = false;
            break;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Glyph runs draw no lines: underlined text (a link) and the
            // like take the document's drawing.
            const bool lined = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline ||
                               format.fontOverline() || format.fontStrikeOut();
            if (format.background().style() != Qt::NoBrush || lined) {
                _shaped.drawable = false;
                break;
            }
            // Inline pictures are widgets laid over the place their object
            // keeps; the object itself draws nothing.
            if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject)
                continue;
            const QBrush foreground = format.foreground();
            std::optional<QBrush> brush;
            if (foreground.style() != Qt::NoBrush)
                brush = foreground;
            for (const QGlyphRun &run : fragment.glyphRuns()) {
                const qreal margin = run.rawFont().pixelSize();
                const QRect reach = run.boundingRect()
                                        .translated(layout->position())
                                        .adjusted(-margin, -margin, margin, margin)
                                        .toAlignedRect();
                _shaped.runs.push_back(GlyphRun{run, layout->position(), brush, reach});
            }
        }
    }
    if (!_shaped.drawable)
        _shaped.runs.clear();
    return _shaped;
}

void StreamSelectableText::paintEvent(QPaintEvent *event)
{
    const ShapedText &shaped = shapedText(); // lays the text out at this width
    QPainter painter(this);
    if (shaped.drawable && !_cursor.hasSelection()) {
        painter.setClipRect(event->rect());
        const QColor text = palette().color(QPalette::Text);
        for (const GlyphRun &run : shaped.runs) {
            if (!run.reach.intersects(event->rect()))
                continue;
            painter.setPen(run.foreground ? QPen(*run.foreground, 0) : QPen(text));
            painter.drawGlyphRun(run.origin, run.glyphs);
        }
        return;
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(event->rect());
    if (_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = _cursor;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    painter.setClipRect(event->rect());
    _document->documentLayout()->draw(&painter, context);
}

void StreamSelectableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutAt(width());
    emit laidOut();
}

void StreamSelectableText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _document->setDefaultFont(font()); // contentsChanged measures again
}

void StreamSelectableText::contentsChanged()
{
    // Screen readers read the text as the widget's name.
    setAccessibleName(_document->toPlainText());
    _measured.fill(Measured{});
    updateGeometry();
    update();
}

void StreamSelectableText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier)
        _cursor.setPosition(position, QTextCursor::KeepAnchor);
    else
        _cursor.setPosition(position);
    _selecting = true;
    update();
    event->accept();
}

void StreamSelectableText::mouseMoveEvent(QMouseEvent *event)
{
    if (!_selecting || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    _cursor.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    update();
    event->accept();
}

void StreamSelectableText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _selecting = false;
    // X11 and Wayland keep the last selection for the middle button.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (_cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(_cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
                           QClipboard::Selection);
    event->accept();
}

void StreamSelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    _cursor.setPosition(positionAt(event->position()));
    _cursor.select(QTextCursor::WordUnderCursor);
    _selecting = false;
    update();
    event->accept();
}

void StreamSelectableText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

#include "moc_stream_selectable_text.cpp"
