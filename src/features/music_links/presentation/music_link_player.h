#pragma once

#include <QWidget>

#include <memory>

class LumoraImageLoader;
class LumoraThemeScope;
class MusicLinkPlayerState;
class MusicLinkPlayerSurface;
class MusicLinkRequestController;
class MusicRequestCoordinator;

// The workspace's one link player. Its state (and with it the web view or
// media player) stays with this widget when the workspace moves it between
// the music panel's slot and the hidden box; the host sets whether the
// preview is shown and how high it is.
class MusicLinkPlayer final : public QWidget {
    Q_OBJECT

public:
    MusicLinkPlayer(std::unique_ptr<MusicLinkPlayerState> state, LumoraThemeScope &theme,
                    std::function<QString(const QString &)> translate, LumoraImageLoader *images,
                    QWidget *parent = nullptr);
    ~MusicLinkPlayer() override;

    // The account's coordinator and link requests; none while signed out.
    void setServices(MusicRequestCoordinator *coordinator, MusicLinkRequestController *linkRequests);
    void setPreviewVisible(bool visible);
    void setViewportHeight(int height);

    MusicLinkPlayerState &state() const { return *_state; }
    MusicLinkPlayerSurface *surface() const { return _surface; }

private:
    void rebuild();

    std::unique_ptr<MusicLinkPlayerState> _state;
    MusicLinkPlayerSurface *_surface = nullptr;
    int _viewportHeight = 200;
};
