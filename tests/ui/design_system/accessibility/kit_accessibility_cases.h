/*
 * Gives accessibility tests one table to loop over instead of a test written for each control. A
 * case's build function creates its control through the fixture and returns a handle, with which a
 * test reads the accessible interface and, where the kind has one, sets another value. While the
 * fixture lives, Qt's accessibility events go to a handler that appends them to a list shared by
 * the whole process, so the announcements caused by a toggle can be read afterwards. The fixture
 * empties that list when it starts and when it ends.
 */
#pragma once

// Every kind of kit control as a screen builds it, for the tests that read
// them as assistive technology does: the table of kinds, a fixture that
// records what the controls announce (only a platform with an accessibility
// bridge delivers announcements; offscreen has none).

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_radio.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/toast/lumora_toast_card.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/design_system/kit_fixture.h"

#include <QAccessible>
#include <QVariant>

#include <functional>


// What assistive technology was told while a case ran.
struct KitAnnouncement {
    QAccessible::Event type;
    // Not owned: the pointer is of use only while the control it names still exists.
    QObject *object;
    // Stays -1 when the event concerns the object itself and not one of its children.
    int child;
    // Marks which states flipped, not what they are now; filled for StateChanged events alone.
    QAccessible::State changed;
    // The new value of a ValueChanged event, and an invalid variant for other types.
    QVariant value;
};

// Qt takes a plain function as its update handler, which cannot carry a fixture pointer, so the
// list has to be reachable globally. Being an inline function's static, it is one list even when
// several test sources include this header.
inline QList<KitAnnouncement> &kitAnnouncements()
{
    static QList<KitAnnouncement> told;
    return told;
}

// Copies what the tests need, because the event belongs to the sender and is gone after the call.
// The type check has to come before each cast: the changed states and the value exist in those
// event classes alone. The event is not passed on to the handler this one replaced.
inline void recordKitAnnouncement(QAccessibleEvent *event)
{
    KitAnnouncement told{event->type(), event->object(), event->child(), {}, {}};
    if (event->type() == QAccessible::StateChanged)
        told.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    if (event->type() == QAccessible::ValueChanged)
        told.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    kitAnnouncements().append(told);
}

// One kind of control as a screen builds it: the control, the interface a
// screen reader reads for it (a segment of a segmented control is its own
// element), and the owner setting the other value.
struct BuiltKitControl {
    // The element under test, which can be part of a larger widget: for a toast it is the close
    // button, not the card.
    QWidget *control = nullptr;
    // Asks for the interface at each call, so a test reads the state as it is after a toggle.
    std::function<QAccessibleInterface *()> read;
    // Empty for kinds whose case says nothing toggles. Calling an empty std::function throws, so
    // check the case first.
    std::function<void()> toggle;
};

class KitAccessibilityFixture : public KitTest {
public:
    // Accessibility is switched on before any case builds its control, since Qt and its widgets
    // may skip announcements while it is off. Clearing last drops whatever was recorded before the
    // test begins.
    KitAccessibilityFixture()
    {
        QAccessible::setActive(true);
        _previousHandler = QAccessible::installUpdateHandler(&recordKitAnnouncement);
        kitAnnouncements().clear();
    }
    // The handler is global to the process and must be put back, or events of later tests would
    // still land in the list. This runs before the base fixture is torn down, so that teardown is
    // not recorded.
    ~KitAccessibilityFixture() override
    {
        QAccessible::installUpdateHandler(_previousHandler);
        kitAnnouncements().clear();
    }

    // What the case builders use.
    LumoraThemeScope &theme() { return scope; }
    template<typename W>
    W *put(W *widget, QPoint at = QPoint(10, 10))
    {
        return place(widget, at);
    }
    // The row label beside a control that has no words of its own.
    LumoraText *rowLabel(const QString &text)
    {
        // Placed well to the right of the default position of put, so that label and control do
        // not overlap.
        return place(new LumoraText(scope, text, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                    LumoraTextColor::primary),
                     QPoint(300, 10));
    }
    // For controls that are a single element to a screen reader. The returned function holds the
    // bare pointer, so it must not be called after the control is gone.
    static std::function<QAccessibleInterface *()> whole(QWidget *control)
    {
        return [control] { return QAccessible::queryAccessibleInterface(control); };
    }

private:
    QAccessible::UpdateHandler _previousHandler = nullptr;
};

struct KitControlCase {
    const char *kind;
    QAccessible::Role role;
    // Key of the text that names the control; build receives the text itself, already looked up.
    const char *nameKey;
    // Checkable (checked flips with the toggle), selectable (selected flips)
    // or neither (the toggle changes the value).
    enum class Toggles { checked, value, nothing } toggles;
    // The control is built with the fixture's theme scope, so use the result while that fixture
    // lives.
    std::function<BuiltKitControl(KitAccessibilityFixture &, const QString &name)> build;
};

inline const QList<KitControlCase> &kitControlCases()
{
    using Toggles = KitControlCase::Toggles;
    // Built on the first call and then shared. It holds functions, not widgets, so it can be
    // listed before an application object exists.
    static const QList<KitControlCase> cases{
        {"button", QAccessible::Button, "ui.continue_2e0262", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *button = f.put(new LumoraButton(f.theme(), name, LumoraButtonVariant::primary));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"icon button", QAccessible::Button, "ui.close_bbfa77", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *button = f.put(new LumoraIconButton(f.theme(), QStringLiteral("assets/svg/close.svg"),
                                                                  name, LumoraButtonVariant::ghost));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"workspace icon button", QAccessible::Button, "ui.settings_c7f73b", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             // Panels build their buttons first and tip them on every refresh.
             auto *button = f.put(
                 new LumoraWorkspaceIconButton(f.theme(), QStringLiteral("assets/svg/settings.svg"), QString()));
             button->setToolTipText(name);
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"workspace action button", QAccessible::Button, "ui.retry_9f5cd8", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *button = f.put(
                 new LumoraWorkspaceActionButton(f.theme(), name, QStringLiteral("assets/svg/refresh.svg")));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"toast close", QAccessible::Button, "ui.dismissNotification_dc83cd", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             // The name belongs to the close button. The toast's own text is "Saved", so a name
             // taken from the wrong place shows up.
             auto *card = f.put(new LumoraToastCard(
                 f.theme(), LumoraToastEntry{QStringLiteral("toast-1"), QStringLiteral("Saved")}, name));
             return BuiltKitControl{card->closeButton(), KitAccessibilityFixture::whole(card->closeButton()), {}};
         }},
        {"switch", QAccessible::Button, "ui.enabled_df174a", Toggles::checked,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *toggle = f.put(new LumoraSwitch(f.theme()));
             // A switch has no text, so its name must come from the label beside it.
             toggle->setLabelledBy(f.rowLabel(name));
             return BuiltKitControl{toggle, KitAccessibilityFixture::whole(toggle), [toggle] { toggle->setValue(!toggle->value()); }};
         }},
        {"workspace toggle", QAccessible::Button, "ui.reconnecting_9d80f9", Toggles::checked,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *toggle = f.put(new LumoraWorkspaceToggle(f.theme()));
             // Here the name comes from the tooltip, with no label placed at all.
             toggle->setToolTipText(name);
             return BuiltKitControl{toggle, KitAccessibilityFixture::whole(toggle), [toggle] { toggle->setValue(!toggle->value()); }};
         }},
        {"checkbox", QAccessible::CheckBox, "ui.termsOfService_0c8a9a", Toggles::checked,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *box = f.put(new LumoraCheckbox(f.theme()));
             box->setLabelledBy(f.rowLabel(name));
             return BuiltKitControl{box, KitAccessibilityFixture::whole(box), [box] { box->setValue(!box->value()); }};
         }},
        {"radio", QAccessible::RadioButton, "ui.privacyPolicy_9db108", Toggles::checked,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *radio = f.put(new LumoraRadio(f.theme()));
             radio->setLabelledBy(f.rowLabel(name));
             return BuiltKitControl{radio, KitAccessibilityFixture::whole(radio), [radio] { radio->setSelected(!radio->isSelected()); }};
         }},
        {"segment", QAccessible::RadioButton, "ui.offline_e01fa7", Toggles::checked,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *control = f.put(new LumoraSegmentedControl(f.theme()));
             // The control is given a definite size before its segments are read.
             control->resize(240, control->sizeHint().height());
             // The name sits on the second segment and a dash on the first, so reading the wrong
             // child gives the wrong name.
             control->setLabels({QStringLiteral("-"), name});
             control->setValue(0);
             // Children count from zero, so child 1 is the second segment; the control starts at
             // 0, which leaves this one unselected.
             const auto second = [control] { return QAccessible::queryAccessibleInterface(control)->child(1); };
             // Moves the choice between the two segments: 0 becomes 1, which selects the segment
             // under test, and 1 becomes 0.
             return BuiltKitControl{control, second, [control] { control->setValue(control->value() == 1 ? 0 : 1); }};
         }},
        {"slider", QAccessible::Slider, "ui.volume_3b18e8", Toggles::value,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *slider = f.put(new LumoraSlider(f.theme()));
             slider->setRange(0, 100);
             slider->setValue(25);
             slider->setLabelledBy(f.rowLabel(name));
             // Goes from 25 to 80 once. A second call sets 80 again and changes nothing, unlike
             // the checked kinds, which flip each time.
             return BuiltKitControl{slider, KitAccessibilityFixture::whole(slider), [slider] { slider->setValue(80); }};
         }},
        {"select", QAccessible::ComboBox, "ui.error_7f2f6a", Toggles::value,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *select = f.put(new LumoraSelect<int>(
                 f.theme(), [](int value) { return QString::number(value); }));
             select->setItems({1, 2});
             select->setValue(1);
             select->setOnChanged([](int) {});
             select->setLabelledBy(f.rowLabel(name));
             // Also a one-way change, from 1 to 2, the other item in the list.
             return BuiltKitControl{select, KitAccessibilityFixture::whole(select), [select] { select->setValue(2); }};
         }},
        {"input", QAccessible::EditableText, "ui.zoom_9b3cbe", Toggles::nothing,
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *input = f.put(new LumoraInput(f.theme()));
             // Differs from the name, so a name wrongly taken from the placeholder would be
             // noticed.
             input->setPlaceholder(QStringLiteral("-"));
             input->setLabelledBy(f.rowLabel(name));
             // The label is set on the outer control but the interface is read from the inner
             // editor, so the name has to be handed on to it.
             return BuiltKitControl{input, KitAccessibilityFixture::whole(input->editor()), {}};
         }},
    };
    return cases;
}
