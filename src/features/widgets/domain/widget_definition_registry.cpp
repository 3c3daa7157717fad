#include "features/widgets/domain/widget_definition_registry.h"

#include "core/common/lumora_exception.h"

#include <QSet>

WidgetDefinitionRegistry::WidgetDefinitionRegistry(QList<WidgetDefinition> definitions)
    : _definitions(std::move(definitions))
{
    QSet<QString> types;
    for (const WidgetDefinition &definition : _definitions) {
        if (types.contains(definition.type()))
            throw ArgumentError(QStringLiteral("Widget definition types must be unique."));
        types.insert(definition.type());
    }
}

WidgetDefinitionRegistry WidgetDefinitionRegistry::standard()
{
    return WidgetDefinitionRegistry({
        WidgetDefinition(QStringLiteral("chat"), 6, QStringLiteral("lumora.chat.bootstrap")),
        WidgetDefinition(QStringLiteral("alerts"), 1, QStringLiteral("lumora.alerts.bootstrap")),
        WidgetDefinition(QStringLiteral("topLikers"), 1, QStringLiteral("lumora.top-likers.bootstrap")),
        WidgetDefinition(QStringLiteral("topDonators"), 1, QStringLiteral("lumora.top-donators.bootstrap")),
        WidgetDefinition(QStringLiteral("ticker"), 1, QStringLiteral("lumora.ticker.bootstrap")),
        WidgetDefinition(QStringLiteral("spotifyQueue"), 1, QStringLiteral("lumora.spotify-queue.bootstrap")),
    });
}

const WidgetDefinition &WidgetDefinitionRegistry::resolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    throw UnsupportedError(QStringLiteral("Unknown widget type \"%1\".").arg(type));
}

std::optional<WidgetDefinition> WidgetDefinitionRegistry::tryResolve(const QString &type) const
{
    for (const WidgetDefinition &definition : _definitions) {
        if (definition.type() == type)
            return definition;
    }
    return std::nullopt;
}
