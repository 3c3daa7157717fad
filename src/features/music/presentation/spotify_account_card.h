#pragma once

#include "features/music/domain/spotify_prototype_status.h"
#include "features/music/presentation/spotify_screen_context.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraCard;
class LumoraChip;
class LumoraText;

// The streamer's Spotify account: linked or not, the active device, the
// link, refresh, open and disconnect actions, and the last error.
class SpotifyAccountCard final : public QWidget {
    Q_OBJECT
public:
    struct State {
        std::optional<SpotifyPrototypeStatus> status;
        bool busy = false;
        bool connecting = false;
        // Developer mode: only then can the account be linked.
        bool linkingEnabled = false;
        std::optional<QString> errorText;
        std::optional<QString> deviceError;
    };
    struct Actions {
        std::function<void()> connect; // none without developer mode
        std::function<void()> refresh;
        std::function<void()> openSpotify;
        std::function<void()> disconnect;
    };

    SpotifyAccountCard(const SpotifyScreenContext &context, Actions actions, QWidget *parent = nullptr);

    void apply(const State &state);

    // "Device: <name> · active · <type>" or the no-device hint.
    static QString deviceLine(const SpotifyScreenContext &context, const SpotifyPrototypeStatus &status);

    LumoraButton *connectButton() const { return _connect; }
    LumoraButton *openButton() const { return _open; }
    LumoraButton *refreshButton() const { return _refresh; }
    LumoraButton *disconnectButton() const { return _disconnect; }
    LumoraChip *premiumChip() const { return _premium; }
    // The muted line: the device line when linked, else the link hint.
    LumoraText *detailText() const { return _detail; }
    LumoraText *nameText() const { return _name; }
    // The error line, or none without a message.
    LumoraText *messageText() const { return _message; }

private:
    QWidget *linkedInfo(const SpotifyPrototypeStatus &status, QWidget *parent);
    QWidget *linkedActions(bool busy, QWidget *parent);

    SpotifyScreenContext _context;
    Actions _actions;
    LumoraCard *_card;
    LumoraButton *_connect = nullptr;
    LumoraButton *_open = nullptr;
    LumoraButton *_refresh = nullptr;
    LumoraButton *_disconnect = nullptr;
    LumoraChip *_premium = nullptr;
    LumoraText *_detail = nullptr;
    LumoraText *_name = nullptr;
    LumoraText *_message = nullptr;
};
