#pragma once

#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>

#include <optional>

// The alerts widget's settings: one rule per alert kind (all sixteen, in
// kind order), the kinds the streamer added to the widget in the order they
// were added, and the kind whose rule was replaced last (the style the next
// added kind starts from).
class AlertWidgetSettings final : public WidgetSettings {
public:
    // The sixteen default rules, no configured kind, no last-styled kind.
    AlertWidgetSettings();
    // `configuredKinds` keeps first occurrences; ArgumentError "Alert rule
    // kinds must be unique." when two rules share a kind.
    AlertWidgetSettings(QList<AlertRuleSettings> rules, QList<AlertEventKind> configuredKinds,
                        std::optional<AlertEventKind> lastStyledKind = std::nullopt);

    static QList<AlertRuleSettings> defaultRules();

    // Strict decoding; FormatException with the message of the first problem.
    // Settings stored before the Kick kinds existed get their default rules.
    static AlertWidgetSettings fromJson(const Json &json);
    // {"rules", "lastStyledKind", "configuredKinds"}.
    Json toJson() const override;

    const QList<AlertRuleSettings> &rules() const { return _rules; }
    const QList<AlertEventKind> &configuredKinds() const { return _configuredKinds; }
    const std::optional<AlertEventKind> &lastStyledKind() const { return _lastStyledKind; }
    // The first rule of the kind, else the kind's built-in rule.
    AlertRuleSettings ruleFor(AlertEventKind kind) const;
    // The kind is configured and its rule is enabled.
    bool isActive(AlertEventKind kind) const;
    // The last-styled kind's rule while it is configured, else the last
    // configured kind's rule; none when no kind is configured.
    std::optional<AlertRuleSettings> lastConfiguredPresentation() const;

    // Adds the kind with the presentation of `style` (or of
    // lastConfiguredPresentation()) and switches its rule on; unchanged when
    // the kind is configured already.
    AlertWidgetSettings addKind(AlertEventKind kind, std::optional<AlertRuleSettings> style = std::nullopt) const;
    // Leaves the kind's rule as it is; clears the last-styled kind when it was this one.
    AlertWidgetSettings removeKind(AlertEventKind kind) const;
    // Puts the rule in its kind's place and makes its kind the last styled one.
    AlertWidgetSettings replaceRule(const AlertRuleSettings &rule) const;

private:
    QList<AlertRuleSettings> _rules;
    QList<AlertEventKind> _configuredKinds;
    std::optional<AlertEventKind> _lastStyledKind;
};
