/*
 * Picks a catalog text; an empty lookup counts as no translation, leaving fallback or key.
 */
#include "features/widgets/domain/widget_catalog_metadata.h"

QString WidgetCatalogMetadata::textFor(const Lookup &lookup, const QString &key, const std::optional<QString> &fallback)
{
    const QString text = lookup ? lookup(key) : key;
    if (text == key && fallback)
        return *fallback;
    return text;
}
