/*
 * Joins the player's state to the surface that draws it. The constructor takes over the state,
 * makes the surface, subscribes to surfaceChanged and attaches. From then on that signal and the
 * host's visibility and height setters lead to rebuild(), which copies the state into a fresh
 * model for the surface. The destructor takes the surface down first and detaches the state after
 * it.
 */
#include "features/music_links/presentation/music_link_player.h"

#include "features/music_links/application/music_link_player_state.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/presentation/music_link_player_surface.h"

#include <QVBoxLayout>

MusicLinkPlayer::MusicLinkPlayer(std::unique_ptr<MusicLinkPlayerState> state, LumoraThemeScope &theme,
                                 std::function<QString(const QString &)> translate, LumoraImageLoader *images,
                                 QWidget *parent)
    : QWidget(parent), _state(std::move(state))
{
    setObjectName(QStringLiteral("music-link-player"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _surface = new MusicLinkPlayerSurface(theme, std::move(translate), images, this);
    layout->addWidget(_surface);
    // Connected before attach(), so a change signalled during attach() is not missed; the explicit
    // rebuild() then draws the first model even if nothing was signalled.
    connect(_state.get(), &MusicLinkPlayerState::surfaceChanged, this, &MusicLinkPlayer::rebuild);
    _state->attach();
    rebuild();
}

MusicLinkPlayer::~MusicLinkPlayer()
{
    // The surface lets go of the web view first; the state then releases it.
    delete _surface;
    // Cleared because rebuild() tests it: a surfaceChanged emitted during detach() then returns
    // early instead of using a deleted surface.
    _surface = nullptr;
    _state->detach();
}

void MusicLinkPlayer::setServices(MusicRequestCoordinator *coordinator, MusicLinkRequestController *linkRequests)
{
    // The state moves its listener and asks for a forced pass only on a change.
    _state->setServices(coordinator, linkRequests);
}

void MusicLinkPlayer::setPreviewVisible(bool visible)
{
    if (_state->previewVisible() == visible)
        return;
    _state->setPreviewVisible(visible);
    rebuild();
}

void MusicLinkPlayer::setViewportHeight(int height)
{
    if (_viewportHeight == height)
        return;
    _viewportHeight = height;
    rebuild();
}

void MusicLinkPlayer::rebuild()
{
    if (!_surface)
        return;
    MusicLinkPlayerSurface::Model model;
    model.request = _state->activeRequestId() ? _state->nowPlaying() : std::nullopt;
    // A now-playing request counts only while it is the active one: with A active and B in
    // nowPlaying(), the model carries no request and the surface shrinks to nothing.
    if (model.request && model.request->id() != _state->activeRequestId())
        model.request.reset();
    MusicLinkWebView *view = _state->webView();
    model.webView = view ? view->widget() : nullptr;
    model.webViewReady = view && view->isInitialized();
    model.visible = _state->previewVisible();
    model.hiddenSize = MusicLinkPlayerState::hiddenSize;
    model.height = _viewportHeight;
    model.errorText = _state->errorText();
    model.vkPlaying = _state->vkPlaying();
    _surface->setModel(model);
}

#include "moc_music_link_player.cpp"
