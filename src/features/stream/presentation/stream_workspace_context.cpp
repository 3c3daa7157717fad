/*
 * Looks up translated texts for the workspace elements and shows such a text as an informational
 * toast, or does nothing when the context holds no toast controller.
 */
#include "features/stream/presentation/stream_workspace_context.h"

#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"

QString StreamWorkspaceContext::text(const QString &key) const
{
    return translator.text(key);
}

QString StreamWorkspaceContext::text(const QString &key, const QHash<QString, QString> &arguments) const
{
    return translator.text(key, arguments);
}

void StreamWorkspaceContext::showSnack(const QString &key) const
{
    if (toasts)
        toasts->info(translator.text(key));
}
