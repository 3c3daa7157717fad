/*
 * Fills the shared viewer list panel with likers: the look is fixed at construction, while
 * entries() reads the facade again on each call and keeps no copy.
 */
#include "features/stream/presentation/stream_top_likers_panel.h"

#include "ui/design_system/theme/lumora_theme.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_workspace_context.h"

StreamTopLikersPanel::StreamTopLikersPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent)
    : StreamViewerListPanel(context, leading,
                            {.icon = QStringLiteral("assets/svg/heart.svg"),
                             .color = [](const LumoraTheme &theme) { return theme.palette().danger; },
                             .titleKey = QStringLiteral("ui.topLikers_b1213c"),
                             .emptyKey = QStringLiteral("ui.noLikesYet_717d1d")},
                            parent)
{
    // Called here and not left to the base constructor, during which entries() would not yet
    // resolve to this override.
    refresh();
}

QList<StreamViewerListEntry> StreamTopLikersPanel::entries() const
{
    // Rows keep the facade's order; nothing is sorted or cut here.
    QList<StreamViewerListEntry> list;
    for (const auto &entry : context().facade.topLikers())
        list.append({entry.user, entry.likes});
    return list;
}

#include "moc_stream_top_likers_panel.cpp"
