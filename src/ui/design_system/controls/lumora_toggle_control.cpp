/*
 * Keeps a toggle's value: setValue stores a new one, then tells the subclass and accessibility,
 * while activate only emits the opposite value and changes nothing itself.
 */
#include "ui/design_system/controls/lumora_toggle_control.h"

void LumoraToggleControl::setValue(bool value)
{
    if (value == _value)
        return;
    _value = value;
    valueChanged(value);
    QAccessible::State changed;
    // Set for turning off too, whatever the new value.
    changed.checked = true;
    announceLumoraStateChange(this, changed);
}

LumoraAccessibleFacts LumoraToggleControl::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.checkable = true;
    facts.checked = _value;
    return facts;
}

void LumoraToggleControl::activate()
{
    emit changed(!_value);
}

#include "moc_lumora_toggle_control.cpp"
