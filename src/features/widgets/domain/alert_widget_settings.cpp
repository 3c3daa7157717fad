/*
 * Keeps the alert rules apart from the list of configured kinds, so a rule survives when its kind
 * is taken off the widget. Adding, removing and replacing return a new object and leave the
 * current one as it is. Replacing a rule records its kind as the last styled one, and adding a
 * kind later takes its look from there through lastConfiguredPresentation. A kind is active only
 * when it is both on the list and switched on in its rule.
 */
#include "features/widgets/domain/alert_widget_settings.h"

#include "core/common/lumora_exception.h"

#include <QMap>
#include <QSet>

AlertWidgetSettings::AlertWidgetSettings() : _rules(defaultRules()) {}

AlertWidgetSettings::AlertWidgetSettings(QList<AlertRuleSettings> rules, QList<AlertEventKind> configuredKinds,
                                         std::optional<AlertEventKind> lastStyledKind)
    : _rules(std::move(rules)), _lastStyledKind(lastStyledKind)
{
    QSet<AlertEventKind> seen;
    // ruleFor returns the first match, so a second rule of the same kind could never be reached.
    // Kinds without a rule are accepted, because ruleFor answers with the default for them.
    for (const AlertRuleSettings &rule : _rules) {
        if (seen.contains(rule.kind))
            throw ArgumentError(QStringLiteral("Alert rule kinds must be unique."));
        seen.insert(rule.kind);
    }
    // Repeats are dropped silently, so follow, cheer, follow becomes follow, cheer. The order
    // matters: lastConfiguredPresentation reads the last entry.
    for (const AlertEventKind kind : configuredKinds) {
        if (!_configuredKinds.contains(kind))
            _configuredKinds.append(kind);
    }
}

QList<AlertRuleSettings> AlertWidgetSettings::defaultRules()
{
    QList<AlertRuleSettings> rules;
    for (const AlertEventKind kind : enumValues<AlertEventKind>())
        rules.append(AlertRuleSettings::defaultFor(kind));
    return rules;
}

namespace {

// The kinds whose rule may be absent from stored settings; fromJson fills those in and refuses a
// gap for any other kind.
bool isKickAlertKind(AlertEventKind kind)
{
    return kind == AlertEventKind::kickFollow || kind == AlertEventKind::kickSubscription
           || kind == AlertEventKind::kickGiftSubscription || kind == AlertEventKind::kickKicks;
}

} // namespace

AlertWidgetSettings AlertWidgetSettings::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Alert rules must be a list."));
    const auto rulesJson = json.find("rules");
    if (rulesJson == json.end() || !rulesJson->is_array())
        throw FormatException(QStringLiteral("Alert rules must be a list."));
    // Collecting by kind makes the order in the JSON irrelevant, since the list is rebuilt in enum
    // order below. Finding duplicates here reports them as a FormatException before the
    // constructor would throw its ArgumentError.
    QMap<AlertEventKind, AlertRuleSettings> byKind;
    for (const Json &ruleJson : *rulesJson) {
        if (!ruleJson.is_object())
            throw FormatException(QStringLiteral("Invalid alert rule."));
        const AlertRuleSettings rule = AlertRuleSettings::fromJson(ruleJson);
        if (byKind.contains(rule.kind))
            throw FormatException(QStringLiteral("Duplicate alert rule kind."));
        byKind.insert(rule.kind, rule);
    }
    QList<AlertRuleSettings> rules;
    // A kind added to the enum must also be accepted as absent here, or settings stored without
    // its rule no longer load.
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        if (byKind.contains(kind))
            rules.append(byKind.value(kind));
        else if (isKickAlertKind(kind))
            rules.append(AlertRuleSettings::defaultFor(kind));
        else
            throw FormatException(QStringLiteral("Existing alert rules are required."));
    }

    const auto kindsJson = json.find("configuredKinds");
    bool kindsAreText = kindsJson != json.end() && kindsJson->is_array();
    // All entries are tested for being text before any name is looked up, so a wrong type is
    // reported ahead of an unknown name or a bad last-styled kind.
    if (kindsAreText) {
        for (const Json &name : *kindsJson)
            kindsAreText = kindsAreText && name.is_string();
    }
    if (!kindsAreText)
        throw FormatException(QStringLiteral("Configured alert kinds must be a list of strings."));

    const auto lastJson = json.find("lastStyledKind");
    // The key itself is required; null is the way to say that no kind has been styled.
    if (lastJson == json.end() || !(lastJson->is_null() || lastJson->is_string()))
        throw FormatException(QStringLiteral("Invalid last-styled alert kind."));
    std::optional<AlertEventKind> lastStyled;
    if (lastJson->is_string()) {
        lastStyled = fromName<AlertEventKind>(jsonStringValue(*lastJson));
        if (!lastStyled)
            throw FormatException(QStringLiteral("Unknown last-styled alert kind."));
    }

    QList<AlertEventKind> configured;
    for (const Json &name : *kindsJson) {
        const QString text = jsonStringValue(name);
        const std::optional<AlertEventKind> kind = fromName<AlertEventKind>(text);
        if (!kind)
            throw FormatException(QStringLiteral("Unknown alert kind \"%1\".").arg(text));
        // Repeated names pass here and are dropped by the constructor.
        configured.append(*kind);
    }
    return AlertWidgetSettings(std::move(rules), std::move(configured), lastStyled);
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
    json["lastStyledKind"] = _lastStyledKind ? Json(toName(*_lastStyledKind)) : Json(nullptr);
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

std::optional<AlertRuleSettings> AlertWidgetSettings::lastConfiguredPresentation() const
{
    // The last styled kind need not be configured, since replaceRule does not add it to the list.
    // With follow and cheer configured and gift styled last, the answer is the rule of cheer.
    if (_lastStyledKind && _configuredKinds.contains(*_lastStyledKind))
        return ruleFor(*_lastStyledKind);
    if (_configuredKinds.isEmpty())
        return std::nullopt;
    return ruleFor(_configuredKinds.last());
}

AlertWidgetSettings AlertWidgetSettings::addKind(AlertEventKind kind, std::optional<AlertRuleSettings> style) const
{
    if (_configuredKinds.contains(kind))
        return *this;
    // A given style wins over the last configured one. With neither, the rule keeps its own look,
    // which for a kind removed earlier is the one it had then.
    const std::optional<AlertRuleSettings> source = style ? style : lastConfiguredPresentation();
    QList<AlertRuleSettings> rules = _rules;
    // If the list has no rule for this kind, the loop changes nothing; ruleFor then supplies the
    // default rule, which is switched on, so the kind still becomes active.
    for (AlertRuleSettings &rule : rules) {
        if (rule.kind != kind)
            continue;
        if (source)
            rule = rule.withPresentationFrom(*source);
        rule.enabled = true;
    }
    QList<AlertEventKind> configured = _configuredKinds;
    configured.append(kind);
    return AlertWidgetSettings(std::move(rules), std::move(configured), _lastStyledKind);
}

AlertWidgetSettings AlertWidgetSettings::removeKind(AlertEventKind kind) const
{
    QList<AlertEventKind> configured = _configuredKinds;
    configured.removeAll(kind);
    // An empty optional never equals a kind, so an unset last-styled kind simply stays unset.
    const std::optional<AlertEventKind> lastStyled =
        _lastStyledKind == kind ? std::nullopt : _lastStyledKind;
    return AlertWidgetSettings(_rules, std::move(configured), lastStyled);
}

AlertWidgetSettings AlertWidgetSettings::replaceRule(const AlertRuleSettings &rule) const
{
    // Rebuilding over all kinds puts the rules in enum order and fills gaps with defaults, so the
    // replacement finds its place even if the kind had no rule before. The list of configured
    // kinds is passed on unchanged.
    QList<AlertRuleSettings> rules;
    for (const AlertEventKind kind : enumValues<AlertEventKind>())
        rules.append(kind == rule.kind ? rule : ruleFor(kind));
    return AlertWidgetSettings(std::move(rules), _configuredKinds, rule.kind);
}
