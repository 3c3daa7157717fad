#include "ui/design_system/controls/lumora_toggle_control.h"

void LumoraToggleControl::setValue(bool value)
{
    if (value == _value)
        return;
    _value = value;
    valueChanged(value);
}

void LumoraToggleControl::activate()
{
    emit changed(!_value);
}

#include "moc_lumora_toggle_control.cpp"
