#pragma once

#include "ui/design_system/images/lumora_network_image.h"
#include "core/events/domain/platform_user_badge.h"
#include "core/platform/domain/stream_platform.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraImageLoader;

// Sorts the badges the platforms give viewers, which they describe each in
// their own way, into a few kinds with packaged art, and reads the level of
// the kinds that have one ("gifter", "fan", "rank", "level").
class PlatformBadgeArt {
public:
    // "moderator", "member", "subscriber", "vip", "broadcaster", "verified",
    // "founder", "gifter", "fan", "rank", "level", or "unknown".
    static QString kindFor(const PlatformUserBadge &badge);
    // ":/lumora/assets/images/platform_badges/<kind>.svg"; none for "unknown".
    static std::optional<QString> assetFor(const QString &kind);
    // The one to three digits that end the label, for the kinds with a level.
    static std::optional<QString> levelFor(const PlatformUserBadge &badge, const QString &kind);
    // Whether the chip shows the platform's own picture: Twitch only, an
    // https address, and not for the kinds that keep the packaged art.
    static bool usesRemotePicture(const PlatformUserBadge &badge, StreamPlatform platform, const QString &kind);
};

// One badge next to a viewer's name: the packaged art (or, for Twitch, the
// platform's own picture with the art while it loads), the level as a small
// counter, and the badge's name as tooltip.
class PlatformBadgeChip final : public QWidget {
    Q_OBJECT

public:
    using MediaUrlResolver = std::function<QString(const QString &url)>;

    PlatformBadgeChip(const PlatformUserBadge &badge, StreamPlatform platform, LumoraImageLoader &images,
                      MediaUrlResolver resolveMediaUrl, QWidget *parent = nullptr);

    const QString &kind() const { return _kind; }
    const std::optional<QString> &level() const { return _level; }
    // The remote picture, when the chip uses one.
    LumoraNetworkImage *remotePicture() const { return _remote; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _kind;
    std::optional<QString> _asset;
    std::optional<QString> _level;
    QPointer<LumoraNetworkImage> _remote;
};
