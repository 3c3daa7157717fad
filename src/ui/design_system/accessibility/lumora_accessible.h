#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// What assistive technology (a screen reader, the accessibility bus) learns
// of a kit control: its role, the name it shows, its state and its value.
// Every kit control, and every widget of a screen that draws a control of
// its own, answers accessibleFacts(); the kit's accessible interface reads
// the facts whenever it is asked, so a name follows the control's label, its
// tooltip or the row label beside it at once, in the language they are shown
// in. No fact is a word: on, off, checked and selected are states that the
// screen reader speaks in the streamer's own language.
struct LumoraAccessibleFacts {
    struct Range {
        double value = 0;
        double minimum = 0;
        double maximum = 1;
    };
    // One part of a control that is read out as an element of its own (a
    // segment of a segmented control, a row of an open list, an entry of an
    // open menu).
    struct Item {
        QString name;
        bool checked = false;
        // A list's row is selected rather than checked; a menu entry without
        // a mark is neither.
        bool checkable = true;
        bool selectable = false;
        bool selected = false;
        // An entry without an action is read as disabled and offers none.
        bool enabled = true;
        // Where it lies in the control (empty: the items share its width
        // equally, side by side).
        QRect area;
    };

    QAccessible::Role role = QAccessible::Button;
    // The name the control shows (its label or tooltip); the owner's
    // accessibleName() wins over it, the labelling widget comes after it.
    QString name;
    // The widget whose text names the control (the row label beside a switch).
    QPointer<QWidget> labelledBy;
    // The value read out (a select's choice); empty: none.
    QString value;
    bool checkable = false;
    bool checked = false;
    bool selectable = false;
    bool selected = false;
    bool hasPopup = false;
    bool expanded = false;
    // Read out as one element: what lies inside is not read separately,
    // except the controls listed here (a row's own delete button).
    bool leaf = false;
    QList<QPointer<QWidget>> keptChildren;
    std::optional<Range> range;
    QList<Item> items;
    QAccessible::Role itemRole = QAccessible::RadioButton;
};

// The side of a widget the kit's accessible interface reads.
class LumoraAccessibleSubject {
public:
    LumoraAccessibleSubject() = default;
    LumoraAccessibleSubject(const LumoraAccessibleSubject &) = delete;
    LumoraAccessibleSubject &operator=(const LumoraAccessibleSubject &) = delete;

    virtual LumoraAccessibleFacts accessibleFacts() const = 0;
    // Assistive technology pressed the control (or one of its items, from 0;
    // -1 for the control itself). Only called while the widget is enabled.
    virtual void accessiblePress(int item) { Q_UNUSED(item) }
    // Assistive technology asked for a value within the range.
    virtual void accessibleRequestValue(double value) { Q_UNUSED(value) }

protected:
    ~LumoraAccessibleSubject() = default;
};

// Describes a widget that is no subject of its own (a plain box a screen makes
// clickable) to assistive technology: `facts` is read whenever asked, `press`
// runs for the press. Call it when the widget is made, before it is shown.
void lumoraDescribe(QWidget *widget, std::function<LumoraAccessibleFacts()> facts,
                    std::function<void()> press = {});

// The accessible interface of a widget that is a LumoraAccessibleSubject
// (null for any other object): the factory the composition root installs
// with installLumoraAccessibility(), once, after creating the QApplication.
QAccessibleInterface *lumoraAccessibleInterface(const QString &className, QObject *object);
void installLumoraAccessibility();

// The actions assistive technology is offered for a role (an enabled
// control's; a disabled one offers none).
QStringList lumoraActionsFor(QAccessible::Role role, bool checkable);

// The name read out for a subject: the owner's accessibleName(), else the
// facts' name, else the labelling widget's name or text.
QString lumoraAccessibleName(const QWidget &widget, const LumoraAccessibleFacts &facts);

// What a hand-drawn control shows in words: the texts (LumoraText) inside
// it that are not hidden, in the order they were made, joined by commas (a
// chip's platform, status and count). Empty when it shows none.
QString lumoraShownText(const QWidget &widget);

// Names a kit control (or a text input) by the label beside it: the row
// builders call it for whatever control they are given. A box that holds
// exactly one such control names that one; anything else is left as it is.
void lumoraLabelControl(QWidget *control, QWidget *label);

// The widget's accessible interface is made anew at the next question, for
// a change the interface it has cannot follow (a modal layer began or ceased
// to cover it), and assistive technology is told that `changed` changed. A
// kit subject's interface reads everything afresh anyway and is kept.
void renewLumoraAccessibleInterface(QWidget *widget, QAccessible::State changed);

// Tell assistive technology what changed (nothing is sent while none listens).
void announceLumoraStateChange(QWidget *widget, QAccessible::State changed);
void announceLumoraItemStateChange(QWidget *widget, int item, QAccessible::State changed);
void announceLumoraValueChange(QWidget *widget, const QVariant &value);
void announceLumoraNameChange(QWidget *widget);
// What opens on top (a menu, a list) appeared or went; the focus of assistive
// technology returns to `widget` (the field or button it opened from).
void announceLumoraPopup(QWidget *popup, bool opened);
void announceLumoraFocus(QWidget *widget);
