/*
 * Looks a key up in the shared translator for widgets holding the context.
 */
#include "features/stream/presentation/stream_view_context.h"

#include "ui/localization/translator.h"

QString StreamViewContext::tr(const QString &key) const
{
    return texts.text(key);
}
