#pragma once

#include <QLayout>
#include <QList>

// Lays widgets out in lines, left to right, starting a new line where the next
// one would not fit. Each line is aligned to the left, the right or the centre
// of the width; within a line the widgets are centred vertically. Dialog
// actions, page actions and colour swatches wrap with it.
class LumoraWrapLayout final : public QLayout {
public:
    LumoraWrapLayout(Qt::Alignment lineAlignment, int horizontalSpacing, int verticalSpacing,
                     QWidget *parent = nullptr);
    ~LumoraWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    Qt::Alignment _lineAlignment;
    int _horizontalSpacing;
    int _verticalSpacing;
};
