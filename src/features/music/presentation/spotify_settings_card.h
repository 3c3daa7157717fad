#pragma once

#include "features/music/presentation/spotify_screen_context.h"

#include <QWidget>

#include <functional>

class LumoraSwitch;

// The Spotify request rules of developer mode: whether chat searches are
// accepted and whether explicit tracks may be queued.
class SpotifySettingsCard final : public QWidget {
    Q_OBJECT
public:
    SpotifySettingsCard(const SpotifyScreenContext &context, std::function<void(bool)> onAcceptSpotifyChanged,
                        std::function<void(bool)> onAllowExplicitChanged, QWidget *parent = nullptr);

    void apply(bool acceptSpotify, bool allowExplicit);

    LumoraSwitch *acceptSpotifySwitch() const { return _acceptSpotify; }
    LumoraSwitch *allowExplicitSwitch() const { return _allowExplicit; }

private:
    LumoraSwitch *_acceptSpotify = nullptr;
    LumoraSwitch *_allowExplicit = nullptr;
};
