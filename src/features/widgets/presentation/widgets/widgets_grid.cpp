/*
 * Creates a card for each instance and places the cards by hand, without a layout.
 * heightForWidth() tells the parent how tall the grid must be, and resizeEvent() sets the
 * positions; both take their columns from columnsFor(), so the rows placed fit the height asked
 * for.
 */
#include "features/widgets/presentation/widgets/widgets_grid.h"

#include "features/widgets/presentation/widgets/widget_instance_card.h"

#include <QResizeEvent>

#include <algorithm>

WidgetsGrid::WidgetsGrid(const WidgetStudioContext &context, const QList<WidgetInstance> &instances,
                         const QHash<QString, WidgetDefinition> &definitions,
                         std::function<void(const QString &)> onOpen, std::function<void(const QString &)> onMore,
                         QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const WidgetInstance &instance : instances) {
        // An instance whose type has no definition still gets a card, which is then given no
        // definition.
        const auto found = definitions.constFind(instance.widgetType());
        // Copied into the callbacks, so they do not depend on the loop's instance.
        const QString id = instance.id();
        auto *card = new WidgetInstanceCard(
            context, instance, found == definitions.constEnd() ? std::nullopt : std::optional(*found),
            [onOpen, id] { onOpen(id); }, [onMore, id] { onMore(id); }, this);
        _cards.append(card);
    }
}

// 316 is a 300 px card plus one gap, and the added gap makes up for the last card having none: 615
// gives 631 / 316 = 1, 616 gives 2 and 932 gives 3. The lower bound of 1 keeps the divisions by
// the column count valid at width 0.
int WidgetsGrid::columnsFor(int width) { return std::clamp((width + gap) / 316, 1, 3); }

int WidgetsGrid::heightForWidth(int width) const
{
    if (_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up: 7 cards in 3 columns give 9 / 3 = 3 rows.
    const int rows = (static_cast<int>(_cards.size()) + columns - 1) / columns;
    return rows * WidgetInstanceCard::cardHeight + (rows - 1) * gap;
}

// 932 px is three cards of 300 and two gaps of 16.
QSize WidgetsGrid::sizeHint() const { return {932, heightForWidth(932)}; }

void WidgetsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int columns = columnsFor(width);
    // Whole pixels only: 1000 px in three columns gives 968 / 3 = 322, and the 2 px left over stay
    // free at the right.
    const int cardWidth = (width - (columns - 1) * gap) / columns;
    for (int index = 0; index < _cards.size(); ++index) {
        // In three columns, index 4 falls in column 1 of row 1, both counted from 0.
        const int column = index % columns;
        const int row = index / columns;
        _cards[index]->setGeometry(column * (cardWidth + gap), row * (WidgetInstanceCard::cardHeight + gap), cardWidth,
                                   WidgetInstanceCard::cardHeight);
    }
}

#include "moc_widgets_grid.cpp"
