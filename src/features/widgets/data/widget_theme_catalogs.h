#pragma once

#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/domain/widget_theme_catalog.h"

#include <QList>
#include <QUrl>

class WidgetDefinitionRegistry;

// The built-in theme every kind has: "lumora.default".
class EmbeddedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    static constexpr const char *defaultThemeId = "lumora.default";

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
};

// The widget web site as a theme source: it keeps the site's base address
// (the bootstrap address resolved against ".") and offers no themes of its own.
class HostedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    explicit HostedWidgetThemeCatalog(const QUrl &bootstrapAddress);

    const QUrl &baseAddress() const { return _baseAddress; }
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;

private:
    QUrl _baseAddress;
};

// Several catalogs as one: their themes in catalog order, a theme id offered
// twice only once (the first wins). The catalogs are not owned;
// dispose() disposes each.
class CompositeWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    explicit CompositeWidgetThemeCatalog(QList<WidgetThemeCatalog *> catalogs);

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
    void dispose() override;

private:
    QList<WidgetThemeCatalog *> _catalogs;
};
