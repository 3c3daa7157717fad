#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "core/common/lifetime_guard.h"
#include "features/music_links/domain/music_link_settings.h"
#include "features/music_links/domain/music_link_track.h"
#include "features/music_screen/presentation/music_action_runner.h"
#include "features/music_screen/presentation/music_screen_services.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraText;
class LumoraTextField;
class MusicResolvedTrackPreview;
class MusicToggleSettingRow;
class QVBoxLayout;

// The page of one link provider (YouTube or VK Music): link requests of that
// provider on or off, the accepted YouTube links and the video preview, the
// VK browser session, and a test area that resolves a link by hand and
// queues it. Actions run one at a time (MusicActionRunner).
class MusicLinksPanel final : public QWidget {
    Q_OBJECT

public:
    MusicLinksPanel(const MusicViewContext &context, const MusicScreenServices &services, MusicLinkProvider provider,
                    QWidget *parent = nullptr);
    ~MusicLinksPanel() override;

    MusicLinkProvider provider() const { return _provider; }
    // The page is rebuilt for another provider: the resolved track and the
    // error are forgotten and the link field gets that provider's sample.
    void setProvider(MusicLinkProvider provider);
    static QString sampleLink(MusicLinkProvider provider);

    bool isBusy() const { return _runner.isBusy(); }
    const std::optional<QString> &errorText() const { return _runner.errorText(); }
    const std::optional<MusicLinkTrack> &resolvedTrack() const { return _resolved; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    LumoraTextField *linkField() const { return _link; }
    LumoraButton *resolveButton() const { return _resolve; }
    MusicResolvedTrackPreview *preview() const { return _preview; }
    MusicToggleSettingRow *allowRow() const { return _allowRow; }
    MusicToggleSettingRow *previewRow() const { return _previewRow; }

    QCoro::Task<void> resolve();
    QCoro::Task<void> queueResolved();
    QCoro::Task<void> setAllowed(bool allowed);
    QCoro::Task<void> setPolicy(YouTubeLinkPolicy policy);
    QCoro::Task<void> setShowVideoPreview(bool show);

private:
    void redraw();
    bool providerAllowed() const;

    MusicViewContext _context;
    MusicScreenServices _services;
    MusicLinkProvider _provider;
    MusicActionRunner _runner;
    std::optional<MusicLinkTrack> _resolved;
    bool _expanded = false;
    LumoraTextField *_link;
    QVBoxLayout *_column;
    QPointer<LumoraButton> _resolve;
    QPointer<MusicResolvedTrackPreview> _preview;
    QPointer<MusicToggleSettingRow> _allowRow;
    QPointer<MusicToggleSettingRow> _previewRow;
    QPointer<QWidget> _vkSessionCard;
    LifetimeGuard _lifetime;
};
