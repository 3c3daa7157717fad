#pragma once

#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QString>

#include <QCoroTask>

class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetThemeCatalog;

// The themes a widget kind may use, from the theme catalog.
class WidgetCustomizationService {
public:
    WidgetCustomizationService(WidgetInstanceService &instances, const WidgetDefinitionRegistry &registry,
                               WidgetThemeCatalog &catalog);

    // Fails with UnsupportedError for an unknown kind.
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType);
    // Disposes the catalog.
    void dispose();

private:
    WidgetInstanceService &_instances;
    const WidgetDefinitionRegistry &_registry;
    WidgetThemeCatalog &_catalog;
};
