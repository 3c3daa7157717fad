/*
 * Puts text on the system clipboard and composes the failure sentences that the moderation views
 * show.
 */
#include "features/moderation/presentation/moderation_view_context.h"

#include "ui/localization/core_message_text.h"

#include <QClipboard>
#include <QGuiApplication>

void copyToSystemClipboard(const QString &text)
{
    // Without a clipboard the text is dropped silently.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString ModerationViewContext::failureText(const std::optional<QString> &failure, const QString &failedKey) const
{
    const QString failed = tr(failedKey);
    if (!failure)
        return failed;
    const QString detail = coreMessageText(translator, *failure);
    // Joining two equal sentences would say the same thing twice.
    if (detail == failed)
        return failed;
    return tr(QStringLiteral("ui.moderationFailedWithDetail"),
              {{QStringLiteral("failed"), failed}, {QStringLiteral("detail"), detail}});
}
