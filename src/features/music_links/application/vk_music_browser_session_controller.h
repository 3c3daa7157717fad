#pragma once

#include "core/common/enum_names.h"
#include "core/common/lifetime_guard.h"
#include "features/music_links/domain/vk_music_site.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class VkBrowserCookies;

enum class VkMusicBrowserSessionState { checking, connected, disconnected, error };

template <>
struct EnumNames<VkMusicBrowserSessionState> {
    static constexpr std::array<std::string_view, 4> names{"checking", "connected", "disconnected", "error"};
};

// Whether the streamer is signed in to VK in the program's own browser
// profile (a cookie whose lower-cased name begins with "remixsid" on a VK
// session origin), re-checking it and signing out by deleting VK's
// cookies. The program never sees a password: only cookie names.
class VkMusicBrowserSessionController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *sessionCookiePrefix = "remixsid";

    VkMusicBrowserSessionController(VkBrowserCookies &cookies, VkMusicSite site = VkMusicSite(),
                                    QObject *parent = nullptr);

    VkMusicBrowserSessionState state() const { return _state; }
    // "VkMusicBrowserSessionState.<value>"
    QString stateText() const;
    const std::optional<QString> &errorText() const { return _errorText; }
    const VkMusicSite &site() const { return _site; }

    // Re-checks the session (state checking, then the test's outcome).
    QCoro::Task<void> refresh();
    // The session test: true when a session cookie exists; sets the state.
    QCoro::Task<bool> inspect();
    // Deletes the cookies of every sign-out origin, in order.
    QCoro::Task<void> disconnect();
    // Nothing changes or notifies afterwards.
    void dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    void setState(VkMusicBrowserSessionState state);

    VkBrowserCookies &_cookies;
    VkMusicSite _site;
    VkMusicBrowserSessionState _state = VkMusicBrowserSessionState::checking;
    std::optional<QString> _errorText;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
