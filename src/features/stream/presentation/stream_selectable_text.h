#pragma once

#include <QTextEdit>

// Read-only rich text the streamer can select with the mouse: no frame, no
// background, no scroll bars, as high as its text at the width it gets
// (height for width), so it sits in rows and lists like a label.
class StreamSelectableText : public QTextEdit {
    Q_OBJECT

public:
    explicit StreamSelectableText(QWidget *parent = nullptr);

    // The selection's plain text, trimmed ("" without a selection).
    QString selectionText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void contentsChanged();

    int _lastHeight = -1;
    // The height of the text at one width, kept until the text changes:
    // layouts ask for it many times per pass.
    mutable int _measuredWidth = -1;
    mutable int _measuredHeight = 0;
};
