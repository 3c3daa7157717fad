#include "features/moderation/presentation/moderation_view_context.h"

#include <QClipboard>
#include <QGuiApplication>

void copyToSystemClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
