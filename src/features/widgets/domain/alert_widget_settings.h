#pragma once

#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>

// The alerts widget's settings: one rule per kind the streamer edited and
// the kinds the streamer added to the widget.
class AlertWidgetSettings final : public WidgetSettings {
public:
    AlertWidgetSettings(QList<AlertRuleSettings> rules, QList<AlertEventKind> configuredKinds);

    // {"rules": [...], "configuredKinds": [...]}; both keys optional (empty);
    // FormatException for anything else that does not read.
    static AlertWidgetSettings fromJson(const Json &json);
    Json toJson() const override;

    const QList<AlertRuleSettings> &rules() const { return _rules; }
    const QList<AlertEventKind> &configuredKinds() const { return _configuredKinds; }
    // The first rule of the kind, else the kind's built-in rule.
    AlertRuleSettings ruleFor(AlertEventKind kind) const;
    // The kind is configured and its rule is enabled.
    bool isActive(AlertEventKind kind) const;

private:
    QList<AlertRuleSettings> _rules;
    QList<AlertEventKind> _configuredKinds;
};
