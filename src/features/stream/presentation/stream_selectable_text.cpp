#include "features/stream/presentation/stream_selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

StreamSelectableText::StreamSelectableText(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    document()->setDocumentMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChanged, this, &StreamSelectableText::contentsChanged);
}

QString StreamSelectableText::selectionText() const
{
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).trimmed();
}

int StreamSelectableText::heightForWidth(int width) const
{
    width = std::max(1, width);
    if (width == _measuredWidth)
        return _measuredHeight;
    // Measured on a copy so asking does not re-lay out what is shown.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(width);
    _measuredWidth = width;
    _measuredHeight = static_cast<int>(std::ceil(copy->size().height()));
    return _measuredHeight;
}

QSize StreamSelectableText::sizeHint() const
{
    const int width = std::max(40, static_cast<int>(std::ceil(document()->idealWidth())));
    return QSize(width, heightForWidth(width));
}

QSize StreamSelectableText::minimumSizeHint() const
{
    return QSize(20, heightForWidth(std::max(width(), 20)));
}

void StreamSelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    const int height = heightForWidth(width());
    if (height != _lastHeight) {
        _lastHeight = height;
        updateGeometry();
    }
}

void StreamSelectableText::contentsChanged()
{
    _measuredWidth = -1;
    const int height = heightForWidth(width());
    if (height != _lastHeight) {
        _lastHeight = height;
        updateGeometry();
    }
}

void StreamSelectableText::wheelEvent(QWheelEvent *event)
{
    // The list around it scrolls, never the text.
    event->ignore();
}

#include "moc_stream_selectable_text.cpp"
