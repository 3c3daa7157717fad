/*
 * Supplies the shared viewer list panel with TikTok's live viewers and a viewer count in the
 * header. The base class takes the icon, texts and colours from the constructor and gets its rows
 * and header state through the two overrides. Both read the facade afresh on each call, so the
 * label is the one thing kept here.
 */
#include "features/stream/presentation/stream_live_viewers_panel.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_workspace_context.h"

StreamLiveViewersPanel::StreamLiveViewersPanel(const StreamWorkspaceContext &context, QWidget *leading,
                                               QWidget *parent)
    : StreamViewerListPanel(context, leading,
                            {.icon = QStringLiteral("assets/svg/users.svg"),
                             .color = StreamWorkspaceColor::mutedForeground,
                             .titleKey = QStringLiteral("ui.liveViewers_6f9474"),
                             .emptyKey = QStringLiteral("ui.waitingForTikTokViewerRanking_c07690"),
                             .fadeEmptyIcon = true},
                            parent)
{
    _viewerCount = new LumoraText(
        context.theme, QString(), [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::muted);
    // At the header's end like the other panels' counts. The count keeps its
    // whole width (the title and platform give way first), so it is never
    // cut and always keeps the header's margin before the panel's edge.
    frame()->addTrailing(_viewerCount);
    // Called here, after the label exists, because a call made inside the base constructor would
    // not reach this class's overrides.
    refresh();
}

QString StreamLiveViewersPanel::viewerCountText() const
{
    // Visibility is asked relative to the frame, so the answer holds even while the panel itself
    // is not on screen.
    return _viewerCount && _viewerCount->isVisibleTo(frame()) ? _viewerCount->text() : QString();
}

QList<StreamViewerListEntry> StreamLiveViewersPanel::entries() const
{
    QList<StreamViewerListEntry> list;
    for (const PlatformUser &user : context().facade.tiktokLiveViewers())
        list.append({user, std::nullopt});
    return list;
}

void StreamLiveViewersPanel::refreshHeader()
{
    // The label is null until the constructor has created it.
    if (!_viewerCount)
        return;
    const std::optional<PlatformConnection> tiktok = context().facade.connectionFor(StreamPlatform::tiktok);
    // No connection and a connection without a count both hide the label; a reported count of zero
    // still shows as 0.
    const bool shown = tiktok && tiktok->viewerCountAvailable();
    _viewerCount->setText(shown ? QString::number(tiktok->viewerCount()) : QString());
    // Measured after the text is set, so the minimum follows the present number and shrinks again
    // when the digits get fewer.
    _viewerCount->setMinimumWidth(_viewerCount->sizeHint().width());
    _viewerCount->setVisible(shown);
}

#include "moc_stream_live_viewers_panel.cpp"
