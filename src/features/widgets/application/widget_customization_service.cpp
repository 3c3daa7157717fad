/*
 * Turns a chosen theme or a set of variable edits into a WidgetThemeConfig and checks it before
 * handing it to the instance service. The build methods are pure steps that return a draft and
 * store nothing, while the coroutines load the instance by id, check and then call updateTheme.
 * Selecting a theme runs through buildThemeSelectionDraft into applyThemeDraft, which asks the
 * catalog again whether the theme or its style sheet is on offer. Variable edits take a shorter
 * path through buildDraftTheme straight to updateTheme. No instance state is kept between calls,
 * so a draft is based on the instance it was built from.
 */
#include "features/widgets/application/widget_customization_service.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/domain/widget_theme_catalog.h"
#include "features/widgets/domain/widget_zoom.h"

#include <algorithm>

namespace {

// Also the id under which a theme with its own CSS is stored, so a config with this id is the
// plain default theme only when it has no installedThemeId.
const QString customizationDefaultThemeId = QString::fromLatin1(WidgetThemeConfig::defaultThemeId);

// Returns a list of one pair or none, so callers can loop over it and need no separate case for a
// theme without a zoom.
WidgetThemeConfig::CssVariables zoomVariablesOf(const WidgetThemeConfig &theme)
{
    for (const auto &variable : theme.cssVariables()) {
        if (variable.first == WidgetZoom::variable())
            return {variable};
    }
    return {};
}

// Sets a variable in place, or appends it when the theme has none of that name.
void putThemeVariable(WidgetThemeConfig::CssVariables &variables, const QString &name, const QString &value)
{
    for (auto &variable : variables) {
        if (variable.first == name) {
            variable.second = value;
            return;
        }
    }
    variables.append({name, value});
}

// Everything except the variables is carried over from the base, including its CSS and the
// installed theme id that belongs with it.
WidgetThemeConfig themeWithVariables(const WidgetThemeConfig &base, WidgetThemeConfig::CssVariables variables)
{
    return WidgetThemeConfig(base.themeId(), base.themeApiVersion(), std::move(variables), base.customCss(),
                             base.compositionJson(), base.installedThemeId());
}

// Kinds for which choosing the default theme while already on it keeps the stored variables
// instead of going back to the descriptor's defaults.
bool keepsStoredVariablesOnDefaultTheme(const QString &widgetType)
{
    return widgetType == QLatin1String("chat") || widgetType == QLatin1String("topLikers")
           || widgetType == QLatin1String("topDonators");
}

} // namespace

WidgetCustomizationService::WidgetCustomizationService(WidgetInstanceService &instances,
                                                       const WidgetDefinitionRegistry &registry,
                                                       WidgetThemeCatalog &catalog)
    : _instances(instances), _registry(registry), _catalog(catalog)
{
}

WidgetCustomizationSchema WidgetCustomizationService::schemaFor(const QString &widgetType) const
{
    return _registry.resolve(widgetType).customization();
}

QCoro::Task<QList<WidgetThemeDescriptor>> WidgetCustomizationService::themesFor(QString widgetType)
{
    // The result is dropped on purpose: the call is here to throw for an unknown kind before the
    // catalog is asked.
    _registry.resolve(widgetType);
    const QList<WidgetThemeDescriptor> offered = co_await _catalog.themesFor(widgetType);
    QList<WidgetThemeDescriptor> kept;
    int defaults = 0;
    for (const WidgetThemeDescriptor &theme : offered) {
        if (!theme.supports(widgetType))
            continue;
        kept.append(theme);
        defaults += theme.isDefault ? 1 : 0;
    }
    // Only themes that support the kind are counted, so a default meant for another kind does not
    // matter. Both 0 and 2 defaults throw.
    if (defaults != 1)
        throw FormatException(
            QStringLiteral("The theme catalog must contain exactly one default theme for %1.").arg(widgetType));
    co_return kept;
}

// Layers the variables so that later ones win: descriptor defaults, then the instance's zoom, then
// in one case the stored variables. If the default has a size of 10 and a chat widget on the
// default theme has stored 14, choosing the default again gives 14, while choosing another theme
// gives that theme's own value.
WidgetThemeConfig WidgetCustomizationService::buildThemeSelectionDraft(const WidgetInstance &instance,
                                                                       const WidgetThemeDescriptor &descriptor) const
{
    _registry.resolve(instance.widgetType());
    if (!descriptor.supports(instance.widgetType()))
        throw StateError(QStringLiteral("Theme is incompatible with %1.").arg(instance.widgetType()));
    WidgetThemeConfig::CssVariables variables = descriptor.defaultVariables;
    for (const auto &[name, value] : zoomVariablesOf(instance.theme()))
        putThemeVariable(variables, name, value);
    const WidgetThemeConfig &stored = instance.theme();
    // Choosing the default theme again keeps the streamer's edits.
    if (keepsStoredVariablesOnDefaultTheme(instance.widgetType()) && stored.themeId() == customizationDefaultThemeId
        && !stored.installedThemeId() && descriptor.id == customizationDefaultThemeId) {
        for (const auto &[name, value] : stored.cssVariables())
            putThemeVariable(variables, name, value);
    }
    // A theme without CSS is stored under its own id. One with CSS is stored under the default id,
    // with its own id as installedThemeId; applyThemeDraft relies on this form when it looks for
    // the package.
    if (!descriptor.customCss)
        return WidgetThemeConfig(descriptor.id, descriptor.themeApiVersion, variables, std::nullopt,
                                 descriptor.compositionJson);
    return WidgetThemeConfig(customizationDefaultThemeId, descriptor.themeApiVersion, variables, descriptor.customCss,
                             descriptor.compositionJson, descriptor.id);
}

QCoro::Task<WidgetInstance> WidgetCustomizationService::selectTheme(QString instanceId, WidgetThemeDescriptor descriptor)
{
    const WidgetInstance instance = co_await requireInstance(instanceId);
    // Named, not a temporary of the awaited call: GCC mishandles such temporaries in coroutines.
    WidgetThemeConfig draft = buildThemeSelectionDraft(instance, descriptor);
    co_return co_await applyThemeDraft(instanceId, std::move(draft));
}

QCoro::Task<WidgetInstance> WidgetCustomizationService::applyThemeDraft(QString instanceId, WidgetThemeConfig theme)
{
    const WidgetInstance instance = co_await requireInstance(instanceId);
    const WidgetDefinition &definition = _registry.resolve(instance.widgetType());
    requireCompatibleTheme(instance, theme);
    const WidgetThemeConfig &stored = instance.theme();
    // The catalog is asked only when the theme id changes, so an instance can still be edited
    // after its theme is no longer offered. A switch between the default theme and one with CSS
    // keeps the same id and is covered by the style check below.
    if (theme.themeId() != stored.themeId()) {
        const QList<WidgetThemeDescriptor> offered = co_await themesFor(instance.widgetType());
        const bool available = std::any_of(offered.begin(), offered.end(), [&theme](const WidgetThemeDescriptor &d) {
            return d.id == theme.themeId() && d.themeApiVersion == theme.themeApiVersion();
        });
        if (!available)
            throw StateError(QStringLiteral("Selected widget theme is unavailable."));
    }
    // The whole set is checked, not just what differs from the stored theme, so one unacceptable
    // old value makes the call throw.
    for (const auto &[name, value] : theme.cssVariables())
        validateVariable(definition.customization(), name, value);
    const bool styleChanged =
        theme.customCss() != stored.customCss() || theme.compositionJson() != stored.compositionJson();
    if (styleChanged && !theme.customCss().value_or(QString()).trimmed().isEmpty()) {
        // A style sheet reaches renderer pages: only one an installed package
        // ships may be stored.
        const QList<WidgetThemeDescriptor> offered = co_await themesFor(instance.widgetType());
        // CSS and composition must both equal those of one offered theme. When the draft names an
        // installed theme, only that theme counts; otherwise a match with any offered theme is
        // enough.
        const bool fromPackage =
            theme.themeId() == customizationDefaultThemeId
            && std::any_of(offered.begin(), offered.end(), [&theme](const WidgetThemeDescriptor &d) {
                   return (!theme.installedThemeId() || d.id == *theme.installedThemeId())
                          && d.customCss == theme.customCss() && d.compositionJson == theme.compositionJson();
               });
        if (!fromPackage)
            throw UnsupportedError(QStringLiteral("Custom CSS must come from an installed Lumora theme package."));
    }
    WidgetThemeConfig copy = WidgetThemeConfig::fromJson(theme.toJson());
    co_return co_await _instances.updateTheme(instanceId, std::move(copy));
}

// Applies the edits in order on top of baseTheme, or of the stored theme when none is given, so a
// caller can keep building on a draft not yet stored. For a name that occurs twice the last edit
// wins.
WidgetThemeConfig WidgetCustomizationService::buildDraftTheme(const VariableEdits &variables,
                                                              const WidgetInstance &instance,
                                                              const std::optional<WidgetThemeConfig> &baseTheme) const
{
    const WidgetDefinition &definition = _registry.resolve(instance.widgetType());
    const WidgetThemeConfig base = baseTheme.value_or(instance.theme());
    requireCompatibleTheme(instance, base);
    WidgetThemeConfig::CssVariables result = base.cssVariables();
    for (const auto &edit : variables) {
        // A plain reference, not a structured binding: lambdas may capture
        // those only from C++20 on, which not every compiler takes yet.
        const QString &name = edit.first;
        const std::optional<QString> &value = edit.second;
        // Checked before the blank test, so even removing a variable throws when the kind does not
        // know its name. The zoom is let through without a schema field.
        if (name != WidgetZoom::variable() && !definition.customization().fieldForVariable(name))
            throw FormatException(QStringLiteral("Unsupported widget customization variable %1.").arg(name));
        // The trimmed text is what gets checked and stored: " 12 " becomes "12", and "  " removes
        // the variable.
        const QString trimmed = value.value_or(QString()).trimmed();
        if (trimmed.isEmpty()) {
            result.removeIf([&name](const auto &variable) { return variable.first == name; });
            continue;
        }
        validateVariable(definition.customization(), name, trimmed);
        putThemeVariable(result, name, trimmed);
    }
    return themeWithVariables(base, std::move(result));
}

QCoro::Task<WidgetInstance> WidgetCustomizationService::applyVariables(QString instanceId, VariableEdits variables)
{
    const WidgetInstance instance = co_await requireInstance(instanceId);
    // Theme id, CSS and composition come unchanged from the stored theme, so the catalog is not
    // needed here. Only the edited variables are validated, unlike in applyThemeDraft.
    const WidgetThemeConfig draft = buildDraftTheme(variables, instance);
    co_return co_await _instances.updateTheme(instanceId, draft);
}

// Replaces the variables with the given defaults, so one missing from them is dropped; only the
// zoom is carried over and overrides a default zoom. The defaults are not validated here.
WidgetThemeConfig WidgetCustomizationService::buildResetVisualDraft(const WidgetThemeConfig &theme,
                                                                    const WidgetInstance &instance,
                                                                    const WidgetThemeConfig::CssVariables &defaults) const
{
    _registry.resolve(instance.widgetType());
    requireCompatibleTheme(instance, theme);
    WidgetThemeConfig::CssVariables variables = defaults;
    for (const auto &[name, value] : zoomVariablesOf(theme))
        putThemeVariable(variables, name, value);
    return themeWithVariables(theme, std::move(variables));
}

void WidgetCustomizationService::dispose() { _catalog.dispose(); }

QCoro::Task<WidgetInstance> WidgetCustomizationService::requireInstance(QString instanceId)
{
    const std::optional<WidgetInstance> instance = co_await _instances.findById(std::move(instanceId));
    if (!instance)
        throw StateError(QStringLiteral("Widget instance not found."));
    co_return *instance;
}

// Looks only at the theme API version; the widget kind serves just for the message.
void WidgetCustomizationService::requireCompatibleTheme(const WidgetInstance &instance,
                                                        const WidgetThemeConfig &theme) const
{
    if (theme.themeApiVersion() != 1)
        throw StateError(QStringLiteral("Theme is incompatible with %1.").arg(instance.widgetType()));
}

void WidgetCustomizationService::validateVariable(const WidgetCustomizationSchema &schema, const QString &name,
                                                  const QString &value) const
{
    // The zoom has its own rule and returns before the schema lookup, so it is accepted for kinds
    // whose schema has no field for it.
    if (name == WidgetZoom::variable()) {
        if (!WidgetZoom::accepts(value))
            throw FormatException(QStringLiteral("Invalid widget zoom value."));
        return;
    }
    const std::optional<WidgetCustomizationField> field = schema.fieldForVariable(name);
    if (!field)
        throw FormatException(QStringLiteral("Unsupported widget customization variable %1.").arg(name));
    if (!field->accepts(value))
        throw FormatException(QStringLiteral("Invalid value for widget customization %1.").arg(field->key()));
}
