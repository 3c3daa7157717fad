#pragma once

#include "features/widgets/domain/widget_definition.h"

#include <QList>
#include <QString>

#include <optional>

// The widget kinds by type id, in registration order.
class WidgetDefinitionRegistry {
public:
    // Fails with ArgumentError "Widget definition types must be unique."
    // when a type repeats.
    explicit WidgetDefinitionRegistry(QList<WidgetDefinition> definitions);

    // The six built-in kinds: chat, alerts, topLikers, topDonators, ticker, spotifyQueue.
    static WidgetDefinitionRegistry standard();

    // Fails with UnsupportedError "Unknown widget type "<type>"." for an unknown type.
    const WidgetDefinition &resolve(const QString &type) const;
    std::optional<WidgetDefinition> tryResolve(const QString &type) const;
    const QList<WidgetDefinition> &definitions() const { return _definitions; }

private:
    QList<WidgetDefinition> _definitions;
};
