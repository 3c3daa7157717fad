#pragma once

#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// A source of themes for the widget kinds.
class WidgetThemeCatalog {
public:
    virtual ~WidgetThemeCatalog() = default;
    // The themes this source offers for the kind, in its own order.
    virtual QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) = 0;
    virtual void dispose() {}
};
