#include "features/widgets/application/widget_customization_service.h"

#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/domain/widget_theme_catalog.h"

WidgetCustomizationService::WidgetCustomizationService(WidgetInstanceService &instances,
                                                       const WidgetDefinitionRegistry &registry,
                                                       WidgetThemeCatalog &catalog)
    : _instances(instances), _registry(registry), _catalog(catalog)
{
}

QCoro::Task<QList<WidgetThemeDescriptor>> WidgetCustomizationService::themesFor(QString widgetType)
{
    _registry.resolve(widgetType);
    return _catalog.themesFor(std::move(widgetType));
}

void WidgetCustomizationService::dispose() { _catalog.dispose(); }
