#pragma once

#include <QString>

#include <functional>
#include <optional>

// How a widget kind appears in the widget catalog: translation keys of its
// name, description and category, its icon, whether it is offered, the
// platform it is named with, and English texts for keys that have no
// translation.
struct WidgetCatalogMetadata {
    QString nameKey;
    QString descriptionKey;
    QString categoryKey;
    QString icon;
    bool listed = true;
    std::optional<QString> platformLabel;
    std::optional<QString> fallbackName;
    std::optional<QString> fallbackDescription;
    std::optional<QString> fallbackCategory;

    // The translation of the key, or the fallback when the lookup answers
    // the key itself (no translation) and a fallback exists.
    using Lookup = std::function<QString(const QString &key)>;
    static QString textFor(const Lookup &lookup, const QString &key, const std::optional<QString> &fallback);
    QString name(const Lookup &lookup) const { return textFor(lookup, nameKey, fallbackName); }
    QString description(const Lookup &lookup) const { return textFor(lookup, descriptionKey, fallbackDescription); }
    QString category(const Lookup &lookup) const { return textFor(lookup, categoryKey, fallbackCategory); }
};
