#pragma once

#include "features/apple_music/application/apple_music_prototype_controller.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class LumoraButton;
class LumoraChip;
class LumoraIconTile;
class LumoraImageLoader;
class LumoraNetworkImage;
class LumoraTextField;
class QVBoxLayout;

// The Apple Music page: the experimental full-track player of the hosted
// page, with its status chips, the connect and reload actions, and a test
// area to search and play, pause and skip, above the player itself. It does
// not take part in the song request queue; its volume follows the shared one.
// Full tracks need a DRM module that the web engine has on Windows and macOS
// only: on Linux the page loads but plays previews at most.
class AppleMusicPrototypePanel final : public QWidget {
    Q_OBJECT

public:
    static QString sampleSearch() { return QStringLiteral("Daft Punk One More Time"); }

    // `images` loads the track's artwork; without it the preview shows the icon.
    AppleMusicPrototypePanel(const MusicViewContext &context, AppleMusicCore core,
                             AppleMusicPlayerViewFactory viewFactory, LumoraImageLoader *images,
                             QWidget *parent = nullptr);
    ~AppleMusicPrototypePanel() override;

    AppleMusicPrototypeController &controller() const { return *_controller; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    LumoraTextField *searchField() const { return _search; }
    LumoraButton *authorizeButton() const { return _authorize; }
    LumoraButton *reloadButton() const { return _reload; }
    LumoraButton *playButton() const { return _play; }
    QList<LumoraChip *> chips() const;
    // The track preview's 48 x 48 picture: the artwork over the music icon
    // tile, which shows while there is no artwork address, while it loads
    // and when it fails.
    QWidget *trackArtwork() const { return _artwork; }
    LumoraNetworkImage *artworkImage() const { return _artworkImage; }
    LumoraIconTile *artworkIcon() const { return _artworkIcon; }

private:
    void redraw();

    MusicViewContext _context;
    std::unique_ptr<AppleMusicPrototypeController> _controller;
    bool _expanded = false;
    LumoraTextField *_search;
    QVBoxLayout *_column;
    QPointer<QWidget> _surface;
    QPointer<LumoraButton> _authorize;
    QPointer<LumoraButton> _reload;
    QPointer<LumoraButton> _play;
    QPointer<QWidget> _chipRow;
    // Kept across redraws, so a load or a pending retry goes on.
    QWidget *_artwork;
    LumoraIconTile *_artworkIcon;
    LumoraNetworkImage *_artworkImage = nullptr;
};
