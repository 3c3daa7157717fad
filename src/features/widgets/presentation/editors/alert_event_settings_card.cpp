/*
 * Shows the switch and, for some kinds, the minimum amount of one alert rule, and reports edits
 * without applying them. Each edit is a changed copy of _rule handed to onRuleChanged; the card's
 * own copy moves on only when setRule is called. So setRule has to follow an accepted change, or
 * the next edit starts from old values.
 */
#include "features/widgets/presentation/editors/alert_event_settings_card.h"

#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_switch.h"

#include <QVBoxLayout>

AlertEventSettingsCard::AlertEventSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                                               std::function<void(const AlertRuleSettings &)> onRuleChanged,
                                               QWidget *parent)
    : QWidget(parent), _rule(rule), _onRuleChanged(std::move(onRuleChanged)), _enabled(new LumoraSwitch(services.theme))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new LumoraSectionTitle(services.theme, services.text("ui.trigger_d3f06a")));
    _enabled->setObjectName(QStringLiteral("alert-enabled"));
    _enabled->setAccessibleName(services.text("ui.enabled_df174a"));
    // Set before the signal is connected, so the first value cannot be reported as an edit.
    _enabled->setValue(rule.enabled);
    connect(_enabled, &LumoraSwitch::changed, this,
            [this](bool requested) { _onRuleChanged(_rule.copyWith({.enabled = requested})); });
    column->addWidget(new WidgetSettingRow(services.theme, services.text("ui.enabled_df174a"),
                                           services.text("ui.showThisAlertWhenTheEventArrives_1590dc"), _enabled));
    // Other kinds leave _minimum null, which users of minimumField have to check.
    if (alertEventKindSupportsMinimumAmount(rule.kind)) {
        _minimum = new LumoraNumberField(services.theme, alertEventKindMinimumAmountLabel(rule.kind), 0, maximumAmount,
                                         128);
        _minimum->setObjectName(QStringLiteral("alert-minimum"));
        // The field starts without the rule's amount; the editor writes it once the panel is open.
        _minimum->setPlaceholder(QStringLiteral("0"));
        connect(_minimum, &LumoraNumberField::changed, this,
                [this](int value) { _onRuleChanged(_rule.copyWith({.minimumAmount = value})); });
        column->addSpacing(4);
        column->addWidget(_minimum, 0, Qt::AlignLeft);
        column->addSpacing(8);
    }
}

void AlertEventSettingsCard::setRule(const AlertRuleSettings &rule)
{
    // Needed besides the switch: if the copy still held a minimum of 0 after 50 was accepted, the
    // next click on the switch would send 0 back.
    _rule = rule;
    _enabled->setValue(rule.enabled);
}

#include "moc_alert_event_settings_card.cpp"
