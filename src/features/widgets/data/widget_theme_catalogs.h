#pragma once

#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/domain/widget_theme_catalog.h"

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"

#include <QList>
#include <QUrl>

#include <memory>

class Clock;
class HttpClient;

class WidgetDefinitionRegistry;

// The built-in theme every kind has: "lumora.default", with the starting
// values of chat and the rankings.
class EmbeddedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    static constexpr const char *defaultThemeId = "lumora.default";

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
};

// The themes the widget web site publishes for a kind, fetched on every
// call from "widget-web/themes/catalog/<kind>" under the site's base address
// (the bootstrap address resolved against "."). Any transport, status or
// format problem, or one bad entry, fails the whole call: StateError
// "Widget theme catalog is unavailable.", FormatExceptions for entries,
// a time-out after 4 seconds (on the clock).
class HostedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    static constexpr int requestTimeoutMs = 4000;

    HostedWidgetThemeCatalog(const QUrl &bootstrapAddress, Clock &clock);
    ~HostedWidgetThemeCatalog() override;

    const QUrl &baseAddress() const { return _baseAddress; }
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
    void dispose() override;

    // One entry of the hosted list for the kind; FormatException otherwise.
    WidgetThemeDescriptor decodeEntry(const Json &entry, const QString &widgetType) const;

private:
    QCoro::Task<QList<WidgetThemeDescriptor>> fetch(QString widgetType);

    QUrl _baseAddress;
    Clock &_clock;
    std::unique_ptr<HttpClient> _http;
    LifetimeGuard _lifetime;
};

// Several catalogs as one. Each source is asked in turn; one that fails
// adds nothing. A theme replaces an earlier one of the same id unless the
// earlier one is an installed package and the new one is not. Defaults come
// first, then built-in and hosted before installed ones, then by name. The
// catalogs are not owned; dispose() disposes each.
class CompositeWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    explicit CompositeWidgetThemeCatalog(QList<WidgetThemeCatalog *> catalogs);

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
    void dispose() override;

private:
    QList<WidgetThemeCatalog *> _catalogs;
};
