#include "features/widgets/domain/alert_widget_settings.h"

#include "core/common/lumora_exception.h"

AlertWidgetSettings::AlertWidgetSettings(QList<AlertRuleSettings> rules, QList<AlertEventKind> configuredKinds)
    : _rules(std::move(rules)), _configuredKinds(std::move(configuredKinds))
{
}

AlertWidgetSettings AlertWidgetSettings::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid alert widget settings."));
    QList<AlertRuleSettings> rules;
    if (const auto found = json.find("rules"); found != json.end()) {
        if (!found->is_array())
            throw FormatException(QStringLiteral("Invalid alert widget settings."));
        for (const Json &rule : *found)
            rules.append(AlertRuleSettings::fromJson(rule));
    }
    QList<AlertEventKind> kinds;
    if (const auto found = json.find("configuredKinds"); found != json.end()) {
        if (!found->is_array())
            throw FormatException(QStringLiteral("Invalid alert widget settings."));
        for (const Json &name : *found) {
            const std::optional<AlertEventKind> kind =
                name.is_string() ? fromName<AlertEventKind>(jsonStringValue(name)) : std::nullopt;
            if (!kind)
                throw FormatException(QStringLiteral("Invalid alert widget settings."));
            if (!kinds.contains(*kind))
                kinds.append(*kind);
        }
    }
    return AlertWidgetSettings(std::move(rules), std::move(kinds));
}

Json AlertWidgetSettings::toJson() const
{
    Json rules = Json::array();
    for (const AlertRuleSettings &rule : _rules)
        rules.push_back(rule.toJson());
    Json kinds = Json::array();
    for (const AlertEventKind kind : _configuredKinds)
        kinds.push_back(toName(kind));
    Json json = Json::object();
    json["rules"] = std::move(rules);
    json["configuredKinds"] = std::move(kinds);
    return json;
}

AlertRuleSettings AlertWidgetSettings::ruleFor(AlertEventKind kind) const
{
    for (const AlertRuleSettings &rule : _rules) {
        if (rule.kind == kind)
            return rule;
    }
    return AlertRuleSettings::defaultFor(kind);
}

bool AlertWidgetSettings::isActive(AlertEventKind kind) const
{
    return _configuredKinds.contains(kind) && ruleFor(kind).enabled;
}
