#pragma once

#include "features/widgets/domain/widget_customization_schema.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_theme_config.h"
#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <optional>

class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetThemeCatalog;

// What an instance may look like: the themes its kind may use, how a
// chosen theme or a set of variable edits becomes its theme configuration,
// and what is checked before a theme is stored. The zoom is an instance
// preference that survives every theme change. Every failure is thrown and
// nothing is stored then.
class WidgetCustomizationService {
public:
    // Variable name to new value; none or blank removes the instance's value.
    using VariableEdits = QList<QPair<QString, std::optional<QString>>>;

    WidgetCustomizationService(WidgetInstanceService &instances, const WidgetDefinitionRegistry &registry,
                               WidgetThemeCatalog &catalog);

    // UnsupportedError for an unknown kind.
    WidgetCustomizationSchema schemaFor(const QString &widgetType) const;
    // The catalog's themes that support the kind, in its order; exactly one
    // must be the default (FormatException otherwise).
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType);

    WidgetThemeConfig buildThemeSelectionDraft(const WidgetInstance &instance,
                                               const WidgetThemeDescriptor &descriptor) const;
    QCoro::Task<WidgetInstance> selectTheme(QString instanceId, WidgetThemeDescriptor descriptor);
    QCoro::Task<WidgetInstance> applyThemeDraft(QString instanceId, WidgetThemeConfig theme);
    WidgetThemeConfig buildDraftTheme(const VariableEdits &variables, const WidgetInstance &instance,
                                      const std::optional<WidgetThemeConfig> &baseTheme = std::nullopt) const;
    QCoro::Task<WidgetInstance> applyVariables(QString instanceId, VariableEdits variables);
    WidgetThemeConfig buildResetVisualDraft(const WidgetThemeConfig &theme, const WidgetInstance &instance,
                                            const WidgetThemeConfig::CssVariables &defaults) const;

    // Disposes the catalog.
    void dispose();

private:
    QCoro::Task<WidgetInstance> requireInstance(QString instanceId);
    void requireCompatibleTheme(const WidgetInstance &instance, const WidgetThemeConfig &theme) const;
    // FormatException for a name the kind does not accept or a value that
    // does not pass its field's check.
    void validateVariable(const WidgetCustomizationSchema &schema, const QString &name, const QString &value) const;

    WidgetInstanceService &_instances;
    const WidgetDefinitionRegistry &_registry;
    WidgetThemeCatalog &_catalog;
};
