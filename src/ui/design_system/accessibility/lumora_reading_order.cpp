#include "ui/design_system/accessibility/lumora_reading_order.h"

#include <QAccessible>
#include <QHash>
#include <QWidget>

#include <vector>

namespace {

// Which of the places form the longest run already in order: those stay
// where they are and the rest move around them.
std::vector<bool> longestOrderedRun(const std::vector<qsizetype> &places)
{
    const std::size_t count = places.size();
    std::vector<std::size_t> length(count, 1);
    std::vector<std::size_t> before(count, count);
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j] < places[i] && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                before[i] = j;
            }
        }
        if (length[i] > length[end])
            end = i;
    }
    std::vector<bool> stays(count, false);
    for (std::size_t i = end; i < count; i = before[i])
        stays[i] = true;
    return stays;
}

// Moves `widget` among its siblings without Qt's repaint of what it covers:
// the siblings do not overlap, so nothing drawn changes.
class QuietStacking {
public:
    explicit QuietStacking(QWidget *widget) : _widget(widget), _wasQuiet(widget->testAttribute(Qt::WA_UpdatesDisabled))
    {
        _widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    ~QuietStacking() { _widget->setAttribute(Qt::WA_UpdatesDisabled, _wasQuiet); }
    QuietStacking(const QuietStacking &) = delete;
    QuietStacking &operator=(const QuietStacking &) = delete;

private:
    QWidget *_widget;
    bool _wasQuiet;
};

// Puts `widget` right after `previous` among their parent's children.
void placeAfter(QWidget *widget, const QWidget *previous)
{
    const QObjectList &children = previous->parentWidget()->children();
    for (qsizetype i = children.indexOf(previous) + 1; i < children.size(); ++i) {
        if (children[i] == widget)
            return; // already there
        if (auto *next = qobject_cast<QWidget *>(children[i])) {
            const QuietStacking quiet(widget);
            widget->stackUnder(next);
            return;
        }
    }
    const QuietStacking quiet(widget);
    widget->raise();
}

} // namespace

bool lumoraPutInReadingOrder(const QList<QWidget *> &widgets)
{
    if (widgets.size() < 2)
        return false;
    QWidget *parent = widgets.first()->parentWidget();
    if (!parent)
        return false;
    const QObjectList &children = parent->children();
    // Most calls (a list's every frame) find them in order already: seen
    // one after another in a single walk, without a table.
    qsizetype found = 0;
    for (const QObject *child : children)
        if (found < widgets.size() && child == widgets[found])
            ++found;
    if (found == widgets.size())
        return false;
    QHash<const QObject *, qsizetype> placeOf;
    placeOf.reserve(children.size());
    for (qsizetype i = 0; i < children.size(); ++i)
        placeOf.insert(children[i], i);
    std::vector<qsizetype> places;
    places.reserve(static_cast<std::size_t>(widgets.size()));
    for (QWidget *widget : widgets) {
        const auto place = placeOf.constFind(widget);
        if (place == placeOf.cend())
            return false; // not a sibling of the others
        places.push_back(*place);
    }

    const std::vector<bool> stays = longestOrderedRun(places);
    const QuietStacking quietParent(parent);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (stays[static_cast<std::size_t>(i)])
            continue;
        if (i > 0) {
            placeAfter(widgets[i], widgets[i - 1]);
            continue;
        }
        // The first goes before the first that stays; those between follow it.
        for (qsizetype j = 1; j < widgets.size(); ++j) {
            if (stays[static_cast<std::size_t>(j)]) {
                const QuietStacking quiet(widgets[0]);
                widgets[0]->stackUnder(widgets[j]);
                break;
            }
        }
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(parent, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    return true;
}
