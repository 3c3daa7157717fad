#pragma once

#include <QList>
#include <QWidget>

// The AI assistant's four main panels: two columns of two, 12 px apart, from
// 880 px of width; narrower, one column in the order left top, left bottom,
// right top, right bottom.
class SummaryPanelGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int twoColumnWidth = 880;
    static constexpr int gap = 12;

    SummaryPanelGrid(QWidget *leftTop, QWidget *leftBottom, QWidget *rightTop, QWidget *rightBottom,
                     QWidget *parent = nullptr);

    bool isTwoColumns() const { return width() >= twoColumnWidth; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static int heightOf(const QWidget *child, int width);
    int arrange(int width, bool place);

    QList<QWidget *> _panels;
};
