/*
 * Lays out one chip per badge in a single row, in the order given, each with a callback that turns
 * a picture's address into one the facade has resolved.
 */
#include "features/stream/presentation/stream_user_badges.h"

#include "ui/design_system/images/platform_badge_art.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>

StreamUserBadges::StreamUserBadges(const StreamViewContext &context, const QList<PlatformUserBadge> &badges,
                                   StreamPlatform platform, QWidget *parent)
    : QWidget(parent), _count(static_cast<int>(badges.size()))
{
    if (badges.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The callbacks hold this pointer and not the view context, so the facade has to outlive the
    // chips.
    StreamWorkspaceFacade *facade = &context.facade;
    for (const PlatformUserBadge &badge : badges)
        row->addWidget(new PlatformBadgeChip(
            badge, platform, context.images, [facade](const QString &url) { return facade->resolvePlatformMediaUrl(url); },
            this));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

#include "moc_stream_user_badges.cpp"
