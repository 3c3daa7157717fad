#pragma once

#include "ui/design_system/controls/lumora_control.h"

// Base of the controls that show an on/off value their owner sets
// (checkbox, switch, the panels' toggle): a tap emits changed(!value) and
// leaves the value to the owner.
class LumoraToggleControl : public LumoraControl {
    Q_OBJECT
public:
    using LumoraControl::LumoraControl;

    bool value() const { return _value; }
    void setValue(bool value);

    // A toggle button with its value as the checked state, named by the row
    // label beside it (setLabelledBy) or the owner's name.
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void changed(bool requested);

protected:
    // The value changed: retarget what shows it.
    virtual void valueChanged(bool value) = 0;
    void activate() override;

private:
    bool _value = false;
};
