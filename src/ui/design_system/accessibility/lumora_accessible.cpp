/*
 * Gives Qt's accessibility layer what it reads about widgets. The factory asks a widget for its
 * subject, either the widget itself or a description attached as a child object, and wraps it in
 * an interface that fetches the facts anew for each question, so state, name, value and children
 * follow the control without being copied. Controls with items get one further interface per item,
 * which works through its parent. Widgets under a modal layer read as invisible and offer no
 * action. The announce functions tell assistive tools that something changed, and do nothing while
 * accessibility is inactive.
 */
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_covered_content.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QLocale>

#include <algorithm>

namespace {

// Under a modal layer a control is not offered: not showing, no action.
bool lumoraCovered(const QAccessibleInterface &read)
{
    return LumoraCoveredContent::isCovered(qobject_cast<const QWidget *>(read.object()));
}

// Replaces these eight bits of the given state and passes the others through. A dependent bit
// needs its capability: `checked` without `checkable` reads as unchecked, and a popup that is not
// open reads as expandable and collapsed, while a control without a popup is neither expanded nor
// collapsed.
QAccessible::State lumoraFactsState(QAccessible::State state, const LumoraAccessibleFacts &facts)
{
    state.checkable = facts.checkable;
    state.checked = facts.checkable && facts.checked;
    state.selectable = facts.selectable;
    state.selected = facts.selectable && facts.selected;
    state.hasPopup = facts.hasPopup;
    state.expandable = facts.hasPopup;
    state.expanded = facts.hasPopup && facts.expanded;
    state.collapsed = facts.hasPopup && !facts.expanded;
    return state;
}

} // namespace

// The actions a role offers while its widget is enabled: a press, a toggle
// for what can be checked, the list of a drop-down or a menu title.
QStringList lumoraActionsFor(QAccessible::Role role, bool checkable)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        // The facts decide here, not the role: a checkable button offers a toggle, and a check box
        // whose facts do not say checkable offers a press.
        return {checkable ? QAccessibleActionInterface::toggleAction() : QAccessibleActionInterface::pressAction()};
    case QAccessible::ComboBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    default:
        return {};
    }
}

namespace {

// The kept children of a leaf that are there and shown.
QList<QWidget *> lumoraKeptChildren(const LumoraAccessibleFacts &facts)
{
    // A destroyed child leaves a null QPointer and is skipped. isHidden() looks at the child's own
    // hiding, so children stay listed while just an ancestor is hidden. Positions close up: of A,
    // B and C with B hidden, index 1 is C.
    QList<QWidget *> kept;
    for (const QPointer<QWidget> &child : facts.keptChildren)
        if (child && !child->isHidden())
            kept.append(child.data());
    return kept;
}

class LumoraAccessibleWidget;

// One item of a control read out as an element of its own (a segment).
class LumoraAccessibleItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds its parent by reference. That works because the parent registers its items and deletes
    // them in its own destructor.
    LumoraAccessibleItem(LumoraAccessibleWidget &parent, int index) : _parent(parent), _index(index) {}

    bool isValid() const override;
    // An item has no QObject behind it, so it can be matched only by interface pointer, and its
    // events must be built from the interface.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base comes before the conversion to void*: with two base classes the
        // action part lies at another address than the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The facts of this item as they are now, or nothing once the control is gone or has fewer
    // items.
    std::optional<LumoraAccessibleFacts::Item> item() const;

    LumoraAccessibleWidget &_parent;
    int _index;
};

// The interface of every subject: all it tells is read from the facts when
// asked.
class LumoraAccessibleWidget final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    LumoraAccessibleWidget(QWidget *widget, LumoraAccessibleSubject &subject)
        : QAccessibleWidget(widget), _subject(subject)
    {
    }
    ~LumoraAccessibleWidget() override
    {
        // The items refer to this object, so they must leave Qt's registry together with it.
        for (const QAccessible::Id id : std::as_const(_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Calls the subject afresh each time. Methods that need several facts take one copy, so that
    // their answers agree with each other.
    LumoraAccessibleFacts facts() const { return _subject.accessibleFacts(); }
    LumoraAccessibleSubject &subject() const { return _subject; }

    QAccessible::Role role() const override { return facts().role; }

    QAccessible::State state() const override
    {
        QAccessible::State state = lumoraFactsState(QAccessibleWidget::state(), facts());
        // Covering only adds the invisible bit; a widget that already reads as invisible stays so.
        if (lumoraCovered(*this))
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        const LumoraAccessibleFacts f = facts();
        switch (t) {
        case QAccessible::Name:
            return lumoraAccessibleName(*widget(), f);
        case QAccessible::Value:
            // A value text from the control wins over the number. Without a text the range's value
            // is written in the widget's locale, and without a range the answer is empty.
            if (!f.value.isEmpty() || !f.range)
                return f.value;
            return widget()->locale().toString(f.range->value);
        case QAccessible::Description: {
            // The tooltip, unless it already is the name.
            const QString description = QAccessibleWidget::text(t);
            // Otherwise a screen reader would speak the same words twice, once as the name and
            // once as the description.
            return description == lumoraAccessibleName(*widget(), f) ? QString() : description;
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override
    {
        const LumoraAccessibleFacts f = facts();
        // A leaf answers with its kept children, a control with items by those, and any other with
        // its ordinary child widgets. child(), indexOfChild() and childAt() must choose in this
        // same order, or counts and indexes would not fit together.
        if (f.leaf)
            return static_cast<int>(lumoraKeptChildren(f).size());
        if (!f.items.isEmpty())
            return static_cast<int>(f.items.size());
        return QAccessibleWidget::childCount();
    }

    QAccessibleInterface *child(int index) const override
    {
        const LumoraAccessibleFacts f = facts();
        // Refused before the branches below: the kept list is indexed directly, and items count on
        // an index that is never negative.
        if (index < 0)
            return nullptr;
        if (f.leaf) {
            const QList<QWidget *> kept = lumoraKeptChildren(f);
            return index < kept.size() ? QAccessible::queryAccessibleInterface(kept[index]) : nullptr;
        }
        if (f.items.isEmpty())
            return QAccessibleWidget::child(index);
        if (index >= f.items.size())
            return nullptr;
        // The same index gives the same interface as long as it is registered, so a reader can
        // compare the pointers it was given.
        if (const auto found = _items.constFind(index); found != _items.cend())
            return QAccessible::accessibleInterface(*found);
        // Reading children is const in Qt's interface, but an item needs the parent as non-const
        // to pass presses on, hence the cast.
        auto *item = new LumoraAccessibleItem(*const_cast<LumoraAccessibleWidget *>(this), index);
        // Registering hands the item to Qt's cache; the returned id is kept so that the destructor
        // can delete it.
        _items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const LumoraAccessibleFacts f = facts();
        if (f.leaf)
            return child ? static_cast<int>(lumoraKeptChildren(f).indexOf(qobject_cast<QWidget *>(child->object())))
                         : -1;
        if (f.items.isEmpty())
            return QAccessibleWidget::indexOfChild(child);
        // Items have no object to look up, so pointers are compared. Only items that child() has
        // already made can be found; any other interface gives -1.
        for (auto it = _items.cbegin(); it != _items.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const LumoraAccessibleFacts f = facts();
        if (f.leaf) {
            // Points and rectangles are in screen coordinates. Where kept children overlap, the
            // first in the list wins.
            for (QWidget *kept : lumoraKeptChildren(f))
                if (QAccessibleInterface *inside = QAccessible::queryAccessibleInterface(kept);
                    inside && inside->rect().contains(x, y))
                    return inside;
            return nullptr;
        }
        if (f.items.isEmpty())
            return QAccessibleWidget::childAt(x, y);
        // Goes through child(), so a hit test makes and registers the items up to the one it hits.
        for (int i = 0; i < f.items.size(); ++i)
            if (QAccessibleInterface *item = child(i); item && item->rect().contains(x, y))
                return item;
        return nullptr;
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        const LumoraAccessibleFacts f = facts();
        // Added to the relations Qt finds itself. The label is held weakly, so one destroyed in
        // the meantime is left out.
        if (f.labelledBy && (match & QAccessible::Label))
            if (QAccessibleInterface *label = QAccessible::queryAccessibleInterface(f.labelledBy.data()))
                found.append({label, QAccessible::Label});
        return found;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Answers for this type alone, without asking the base: a control whose facts give no
        // range must not look like one with a value.
        if (type == QAccessible::ValueInterface)
            return facts().range ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        if (lumoraCovered(*this))
            return {};
        // Qt's own actions for a widget, such as setting the focus, stay first in the list.
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) {
            const LumoraAccessibleFacts f = facts();
            // With items, the presses belong to the items, and the control as a whole offers none.
            if (f.items.isEmpty())
                names += lumoraActionsFor(f.role, f.checkable);
        }
        return names;
    }

    void doAction(const QString &action) override
    {
        if (lumoraCovered(*this))
            return;
        // Press, toggle and show menu all end in the same press of the whole control, which -1
        // stands for; items send their index instead. Any other action, or a control that is
        // disabled or has items, goes on to Qt's handling.
        if (widget()->isEnabled() && facts().items.isEmpty() &&
            (action == QAccessibleActionInterface::pressAction() ||
             action == QAccessibleActionInterface::toggleAction() ||
             action == QAccessibleActionInterface::showMenuAction())) {
            _subject.accessiblePress(-1);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // The value interface, for a control with a range.
    QVariant currentValue() const override
    {
        const LumoraAccessibleFacts f = facts();
        // An invalid QVariant says there is no value; the limits below answer in the same way.
        return f.range ? QVariant(f.range->value) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        const LumoraAccessibleFacts f = facts();
        // The value interface may still be held from earlier, so the range is checked again here,
        // along with the enabled and covered states.
        if (!f.range || !widget()->isEnabled() || !value.canConvert<double>() || lumoraCovered(*this))
            return;
        // Requests beyond the ends land on the nearest end: with a range from 0 to 100, 150
        // becomes 100. std::clamp requires that the minimum is not above the maximum. The result
        // goes to the subject; nothing is stored here.
        _subject.accessibleRequestValue(std::clamp(value.toDouble(), f.range->minimum, f.range->maximum));
    }
    QVariant maximumValue() const override
    {
        const LumoraAccessibleFacts f = facts();
        return f.range ? QVariant(f.range->maximum) : QVariant();
    }
    QVariant minimumValue() const override
    {
        const LumoraAccessibleFacts f = facts();
        return f.range ? QVariant(f.range->minimum) : QVariant();
    }
    // Continuous: no step.
    QVariant minimumStepSize() const override { return 0.0; }

private:
    LumoraAccessibleSubject &_subject;
    // Item index to registered id. Mutable because the const child() fills it on demand.
    mutable QHash<int, QAccessible::Id> _items;
};

bool LumoraAccessibleItem::isValid() const
{
    // The order matters: the parent's validity is tested before its facts are read, since those
    // come from the widget.
    return _parent.isValid() && item().has_value();
}

QWindow *LumoraAccessibleItem::window() const
{
    return _parent.window();
}

QAccessibleInterface *LumoraAccessibleItem::parent() const
{
    return &_parent;
}

std::optional<LumoraAccessibleFacts::Item> LumoraAccessibleItem::item() const
{
    if (!_parent.isValid())
        return std::nullopt;
    const QList<LumoraAccessibleFacts::Item> items = _parent.facts().items;
    // The index is a position, not an identity: after the control reorders its items, this
    // interface speaks for whichever item now stands there. The index cannot be negative, as
    // child() refuses those.
    if (_index >= items.size())
        return std::nullopt;
    return items[_index];
}

QString LumoraAccessibleItem::text(QAccessible::Text t) const
{
    const auto shown = item();
    // An item has a name and nothing else to say: value, description and the rest come back empty.
    return shown && t == QAccessible::Name ? shown->name : QString();
}

QRect LumoraAccessibleItem::rect() const
{
    const QRect whole = _parent.rect();
    const QList<LumoraAccessibleFacts::Item> items =
        _parent.isValid() ? _parent.facts().items : QList<LumoraAccessibleFacts::Item>();
    const qsizetype count = items.size();
    // No items, or fewer than this index needs, give an empty rectangle, which also keeps the
    // division below from meeting a zero count.
    if (count <= 0 || _index >= count)
        return {};
    // An item's area is relative to the control; moving it by the control's top left corner makes
    // it a screen rectangle.
    if (!items[_index].area.isEmpty())
        return items[_index].area.translated(whole.topLeft());
    // Without an area of their own the items share the control's width
    // equally, side by side.
    const int left = whole.left() + static_cast<int>(whole.width() * _index / count);
    // This is computed as the next item's left edge, so rounding leaves neither gap nor overlap.
    // Three items in a control 100 wide at x 10 start at 10, 43 and 76; the last ends at 110 and
    // is one pixel wider.
    const int right = whole.left() + static_cast<int>(whole.width() * (_index + 1) / count);
    return QRect(left, whole.top(), right - left, whole.height());
}

QAccessible::Role LumoraAccessibleItem::role() const
{
    return _parent.isValid() ? _parent.facts().itemRole : QAccessible::NoRole;
}

QAccessible::State LumoraAccessibleItem::state() const
{
    QAccessible::State state;
    const auto shown = item();
    if (!shown) {
        // A vanished item carries the invalid bit alone; disabled and invisible stay unset.
        state.invalid = true;
        return state;
    }
    // The parent's state already includes covering, so an item under a modal layer becomes
    // invisible with its control, and a disabled control disables its items.
    const QAccessible::State whole = _parent.state();
    state.disabled = whole.disabled || !shown->enabled;
    state.invisible = whole.invisible;
    state.offscreen = whole.offscreen;
    state.checkable = shown->checkable;
    state.checked = shown->checkable && shown->checked;
    state.selectable = shown->selectable;
    state.selected = shown->selectable && shown->selected;
    state.focusable = shown->selectable;
    // The keyboard focus sits on the control, so the selected item is read as the focused one
    // while the control has it.
    state.focused = shown->selectable && shown->selected && whole.focused;
    return state;
}

QStringList LumoraAccessibleItem::actionNames() const
{
    // Must come before the state check: the state of a vanished item is neither disabled nor
    // invisible and would pass it.
    if (!isValid())
        return {};
    const QAccessible::State now = state();
    if (now.disabled || now.invisible)
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void LumoraAccessibleItem::doAction(const QString &action)
{
    // Toggle is taken like press, and both send this item's index to the control's subject.
    if ((action != QAccessibleActionInterface::pressAction() && action != QAccessibleActionInterface::toggleAction()) ||
        !isValid())
        return;
    const QAccessible::State now = state();
    if (!now.disabled && !now.invisible)
        _parent.subject().accessiblePress(_index);
}

// A widget that is no kit subject, while a modal layer covers it: it reads
// as not showing, with nothing inside and no action (covered no more, it
// answers as any widget until its interface is made anew).
class LumoraCoveredAccessible final : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    // Also drops the focusable bit, so that a reader does not offer to move the focus beneath the
    // layer.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (covered()) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
    int childCount() const override { return covered() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return covered() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return covered() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return covered() ? nullptr : QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface *focusChild() const override
    {
        return covered() ? nullptr : QAccessibleWidget::focusChild();
    }
    QStringList actionNames() const override { return covered() ? QStringList() : QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (!covered())
            QAccessibleWidget::doAction(action);
    }

private:
    // Asked anew on each call, so the answers change as soon as the layer comes or goes, even for
    // an interface made earlier.
    bool covered() const { return LumoraCoveredContent::coversDirectly(widget()); }
};

// What lumoraDescribe() keeps on a widget: a child object the factory finds.
class LumoraAccessibleDescription final : public QObject, public LumoraAccessibleSubject {
public:
    // The widget becomes the QObject parent and deletes the description with itself. What the two
    // functions capture must therefore live as long as the widget.
    LumoraAccessibleDescription(QWidget *widget, std::function<LumoraAccessibleFacts()> facts,
                                std::function<void()> press)
        : QObject(widget), _facts(std::move(facts)), _press(std::move(press))
    {
    }
    LumoraAccessibleFacts accessibleFacts() const override { return _facts(); }
    void accessiblePress(int item) override
    {
        // A description has a press for the whole widget only; a press on an item, or one without
        // a function, does nothing.
        if (item < 0 && _press)
            _press();
    }

private:
    std::function<LumoraAccessibleFacts()> _facts;
    std::function<void()> _press;
};

// Set on a widget once an interface was asked for it: only then can one be
// cached, and asking to find out would make one (a list's rows, built and
// moved many times a second, would each get one nobody reads).
const char *const interfaceAskedProperty = "lumoraAccessibleAsked";

// Drops the interface made for the widget unless it is the kit's (which
// reads its facts whenever asked): the next one asked for is made anew.
void dropPlainInterface(QWidget *widget)
{
    // Reading the property makes no interface, unlike the query below, which would create one for
    // a widget that has none.
    if (!widget->property(interfaceAskedProperty).toBool())
        return;
    // A kit interface may stay because it keeps no copy of the facts. A plain or covered one is
    // cached by Qt and would go on answering as the kind it was made as.
    if (QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(widget);
        cached && !dynamic_cast<LumoraAccessibleWidget *>(cached)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        // Until one is asked for again, there is none to drop.
        widget->setProperty(interfaceAskedProperty, QVariant());
    }
}

LumoraAccessibleSubject *lumoraDescriptionOf(QWidget *widget)
{
    // Looks at direct children only, where the constructor puts the description. The cast is
    // dynamic_cast because the class has no Q_OBJECT, which qobject_cast needs.
    for (QObject *child : widget->children())
        if (auto *description = dynamic_cast<LumoraAccessibleDescription *>(child))
            return description;
    return nullptr;
}

} // namespace

// Makes an ordinary widget readable as a kit control. The widget owns the result; the facts
// function runs at each question and is required, while the press function may be empty.
void lumoraDescribe(QWidget *widget, std::function<LumoraAccessibleFacts()> facts, std::function<void()> press)
{
    if (!widget || !facts)
        return;
    new LumoraAccessibleDescription(widget, std::move(facts), std::move(press));
    // An interface made before (a name set earlier asks for one) is the
    // plain widget's: the next one asked for reads the description.
    dropPlainInterface(widget);
}

// Finds the name by precedence: the accessible name set on the widget, then the name in the facts,
// then the label's own accessible name, and last the plain text of a QLabel. Empty strings fall
// through to the next source; if none has one, the name is empty.
QString lumoraAccessibleName(const QWidget &widget, const LumoraAccessibleFacts &facts)
{
    if (const QString own = widget.accessibleName(); !own.isEmpty())
        return own;
    if (!facts.name.isEmpty())
        return facts.name;
    if (QWidget *label = facts.labelledBy.data()) {
        if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label))
            if (const QString name = read->text(QAccessible::Name); !name.isEmpty())
                return name;
        if (const auto *plain = qobject_cast<const QLabel *>(label))
            return plain->text();
    }
    return {};
}

QString lumoraShownText(const QWidget &widget)
{
    QStringList shown;
    // Searches all levels below the widget. isVisibleTo() asks whether a text would show if the
    // widget did, so the result is the same before the window appears. Texts "Volume" and " 80 % "
    // give "Volume, 80 %".
    for (const LumoraText *text : widget.findChildren<LumoraText *>())
        if (text->isVisibleTo(&widget) && !text->text().trimmed().isEmpty())
            shown.append(text->text().trimmed());
    return shown.join(QStringLiteral(", "));
}

void lumoraLabelControl(QWidget *control, QWidget *label)
{
    if (!control)
        return;
    // Kit controls and inputs keep the label themselves, and their facts can then name it; a
    // control of another kind is searched for one below.
    if (auto *kit = qobject_cast<LumoraControl *>(control)) {
        kit->setLabelledBy(label);
        return;
    }
    if (auto *input = qobject_cast<LumoraInput *>(control)) {
        input->setLabelledBy(label);
        return;
    }
    // A box around one control (a width box around a select) names that control.
    const QList<LumoraControl *> controls = control->findChildren<LumoraControl *>();
    // The label is given only when there is exactly one candidate across both kinds. A box with a
    // select and an input, or with two selects, names neither, since the label could mean either.
    const QList<LumoraInput *> inputs = control->findChildren<LumoraInput *>();
    if (controls.size() == 1 && inputs.isEmpty())
        controls.first()->setLabelledBy(label);
    else if (inputs.size() == 1 && controls.isEmpty())
        inputs.first()->setLabelledBy(label);
}

// The factory Qt calls when it has no cached interface for an object. Null means no answer from
// here, and Qt goes on to the base classes and its own interfaces.
QAccessibleInterface *lumoraAccessibleInterface(const QString &className, QObject *object)
{
    Q_UNUSED(className)
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Marked even when the answer below is null, because Qt then makes and caches an interface of
    // its own, which dropPlainInterface() must be able to find.
    if (!widget->property(interfaceAskedProperty).toBool())
        widget->setProperty(interfaceAskedProperty, true);
    // A widget that is itself a subject takes precedence over a description attached to it.
    auto *subject = dynamic_cast<LumoraAccessibleSubject *>(widget);
    if (!subject)
        subject = lumoraDescriptionOf(widget);
    // Subjects are served before the covered case, as their interface checks covering by itself
    // and needs no replacement when the layer goes.
    if (subject)
        return new LumoraAccessibleWidget(widget, *subject);
    // Asked for the most derived class first: a covered widget of any kind
    // reads as covered, not as the kind it is.
    return LumoraCoveredContent::coversDirectly(widget) ? new LumoraCoveredAccessible(widget) : nullptr;
}

void renewLumoraAccessibleInterface(QWidget *widget, QAccessible::State changed)
{
    if (!widget)
        return;
    // Dropped before the event goes out: a listener that asks during the event then gets a fresh
    // interface instead of the old answers.
    dropPlainInterface(widget);
    announceLumoraStateChange(widget, changed);
}

void installLumoraAccessibility()
{
    // Belongs before the first interface is asked for. One made earlier stays in Qt's cache, and
    // its widget lacks the mark that lets it be dropped.
    QAccessible::installFactory(&lumoraAccessibleInterface);
}

void announceLumoraStateChange(QWidget *widget, QAccessible::State changed)
{
    if (!widget || !QAccessible::isActive())
        return;
    // The set bits name which states changed, not their new values; a listener reads those from
    // the interface.
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void announceLumoraItemStateChange(QWidget *widget, int item, QAccessible::State changed)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessibleInterface *whole = QAccessible::queryAccessibleInterface(widget);
    // child() gives null for an index outside the present items, so a change announced for an item
    // already gone is dropped.
    QAccessibleInterface *part = whole ? whole->child(item) : nullptr;
    if (!part)
        return;
    // Built from the interface because an item has no QObject to build the event from.
    QAccessibleStateChangeEvent event(part, changed);
    QAccessible::updateAccessibility(&event);
}

void announceLumoraValueChange(QWidget *widget, const QVariant &value)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

void announceLumoraPopup(QWidget *popup, bool opened)
{
    if (!popup || !QAccessible::isActive())
        return;
    // The event is sent for the popup itself, not for the control that opened it, and each start
    // should be matched by an end.
    QAccessibleEvent event(popup, opened ? QAccessible::PopupMenuStart : QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&event);
}

void announceLumoraFocus(QWidget *widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void announceLumoraNameChange(QWidget *widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    // The event carries no text: a listener asks for the name again, so the new name must be in
    // place before this call.
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
