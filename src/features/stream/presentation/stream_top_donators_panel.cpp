/*
 * Ranks the session's donators by coins on top of the shared viewer list panel. The constructor
 * hands the base its icon, colour and text keys, and entries() supplies the rows from the facade.
 */
#include "features/stream/presentation/stream_top_donators_panel.h"

#include "ui/design_system/theme/lumora_theme.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_workspace_context.h"

StreamTopDonatorsPanel::StreamTopDonatorsPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent)
    : StreamViewerListPanel(context, leading,
                            {.icon = QStringLiteral("assets/svg/money.svg"),
                             .color = [](const LumoraTheme &theme) { return theme.palette().warning; },
                             .titleKey = QStringLiteral("ui.topDonators_5f1040"),
                             .emptyKey = QStringLiteral("ui.noDonationsYet_e116cd")},
                            parent)
{
    // A virtual call made while the base constructor runs cannot reach this class's entries(), so
    // the first refresh waits for this body.
    refresh();
}

QList<StreamViewerListEntry> StreamTopDonatorsPanel::entries() const
{
    QList<StreamViewerListEntry> list;
    for (const auto &entry : context().facade.topDonators())
        list.append({entry.user, entry.coins});
    return list;
}

#include "moc_stream_top_donators_panel.cpp"
