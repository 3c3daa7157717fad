#pragma once

#include "core/events/domain/platform_user_badge.h"
#include "core/platform/domain/stream_platform.h"

#include <QWidget>

struct StreamViewContext;

// A viewer's platform badges in their order, 4 px apart, as narrow as they
// are; no badges gives an empty box of size zero.
class StreamUserBadges final : public QWidget {
    Q_OBJECT

public:
    StreamUserBadges(const StreamViewContext &context, const QList<PlatformUserBadge> &badges,
                     StreamPlatform platform, QWidget *parent = nullptr);

    int badgeCount() const { return _count; }

private:
    int _count = 0;
};
