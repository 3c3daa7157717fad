#include "features/widgets/data/widget_theme_catalogs.h"

#include "features/widgets/domain/widget_definition_registry.h"

#include <QDir>
#include <QSet>

QCoro::Task<QList<WidgetThemeDescriptor>> EmbeddedWidgetThemeCatalog::themesFor(QString widgetType)
{
    WidgetThemeDescriptor theme{QString::fromLatin1(defaultThemeId), widgetType, QStringLiteral("Lumora"),
                                QStringLiteral("embedded")};
    theme.supportedWidgetTypes = QStringList{widgetType};
    theme.isDefault = true;
    co_return QList<WidgetThemeDescriptor>{theme};
}

HostedWidgetThemeCatalog::HostedWidgetThemeCatalog(const QUrl &bootstrapAddress)
    : _baseAddress(bootstrapAddress.resolved(QUrl(QStringLiteral("."))))
{
}

QCoro::Task<QList<WidgetThemeDescriptor>> HostedWidgetThemeCatalog::themesFor(QString widgetType)
{
    Q_UNUSED(widgetType);
    co_return QList<WidgetThemeDescriptor>{};
}

CompositeWidgetThemeCatalog::CompositeWidgetThemeCatalog(QList<WidgetThemeCatalog *> catalogs)
    : _catalogs(std::move(catalogs))
{
}

QCoro::Task<QList<WidgetThemeDescriptor>> CompositeWidgetThemeCatalog::themesFor(QString widgetType)
{
    const QList<WidgetThemeCatalog *> catalogs = _catalogs;
    QList<WidgetThemeDescriptor> themes;
    QSet<QString> seen;
    for (WidgetThemeCatalog *catalog : catalogs) {
        const QList<WidgetThemeDescriptor> offered = co_await catalog->themesFor(widgetType);
        for (const WidgetThemeDescriptor &theme : offered) {
            if (!seen.contains(theme.id)) {
                seen.insert(theme.id);
                themes.append(theme);
            }
        }
    }
    co_return themes;
}

void CompositeWidgetThemeCatalog::dispose()
{
    for (WidgetThemeCatalog *catalog : _catalogs)
        catalog->dispose();
}
