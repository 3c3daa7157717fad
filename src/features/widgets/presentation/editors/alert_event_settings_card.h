#pragma once

#include "features/widgets/domain/alert_rule_settings.h"

#include <QWidget>

#include <functional>

struct AlertEditorServices;
class LumoraNumberField;
class LumoraSwitch;

// The trigger of an alert kind: its switch and, for kinds limited by an
// amount, the minimum amount (0 to 999,999,999, digits only).
class AlertEventSettingsCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumAmount = 999'999'999;

    AlertEventSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                           std::function<void(const AlertRuleSettings &)> onRuleChanged, QWidget *parent = nullptr);

    // Shows another state of the same kind's rule; the minimum field's text
    // is the editor's to set.
    void setRule(const AlertRuleSettings &rule);

    LumoraSwitch *enabledSwitch() const { return _enabled; }
    // None for a kind without a minimum amount.
    LumoraNumberField *minimumField() const { return _minimum; }

private:
    AlertRuleSettings _rule;
    std::function<void(const AlertRuleSettings &)> _onRuleChanged;
    LumoraSwitch *_enabled;
    LumoraNumberField *_minimum = nullptr;
};
