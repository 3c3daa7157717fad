#pragma once

#include <QLayout>
#include <QList>

// Places the header's chips and actions as `WorkspaceHeaderLayout` says:
// one line when both groups fit, else the chips wrapped left-aligned above
// the actions wrapped right-aligned. The first `statusCount` items are the
// chips.
class WorkspaceHeaderResponsiveLayout final : public QLayout {
public:
    explicit WorkspaceHeaderResponsiveLayout(int statusCount, QWidget *parent = nullptr);
    ~WorkspaceHeaderResponsiveLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    // Whether the last placement kept everything on one line.
    bool isSingleLine() const { return _singleLine; }

private:
    QList<QSizeF> itemSizes() const;

    int _statusCount;
    QList<QLayoutItem *> _items;
    bool _singleLine = true;
};
