#pragma once

#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"

#include <QHash>
#include <QWidget>

#include <functional>

struct WidgetStudioContext;
class WidgetInstanceCard;

// The instance cards in creation order, flowing left to right in one to
// three columns (one below 616 px, three from 932 px), 16 px apart both ways.
class WidgetsGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int gap = 16;

    WidgetsGrid(const WidgetStudioContext &context, const QList<WidgetInstance> &instances,
                const QHash<QString, WidgetDefinition> &definitions, std::function<void(const QString &)> onOpen,
                std::function<void(const QString &)> onMore, QWidget *parent = nullptr);

    static int columnsFor(int width);
    const QList<WidgetInstanceCard *> &cards() const { return _cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<WidgetInstanceCard *> _cards;
};
