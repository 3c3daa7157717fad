#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music_links/application/vk_sign_in_page.h"
#include "features/music_links/domain/vk_music_site.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class LumoraDialogRoute;
class LumoraThemeScope;
class VkBrowserCookies;
class VkMusicBrowserSessionController;
class VkMusicSessionCard;

// The VK browser session on the VK Music page: a session controller over the
// browser profile's cookies, checked when the page opens and gone with it,
// and its card. The card's connect action opens the VK sign-in dialog and
// checks the session again once it closes; its disconnect action signs out.
class VkMusicSessionSection final : public QWidget {
    Q_OBJECT

public:
    VkMusicSessionSection(LumoraThemeScope &theme, std::function<QString(const QString &)> translate, Clock &clock,
                          std::unique_ptr<VkBrowserCookies> cookies, VkSignInPages signInPages,
                          VkMusicSite site = VkMusicSite(), QWidget *parent = nullptr);
    ~VkMusicSessionSection() override;

    VkMusicBrowserSessionController &session() const { return *_session; }
    VkMusicSessionCard *card() const { return _card; }

    // Opens the sign-in dialog (unless it is open), waits until it closes and
    // checks the session.
    QCoro::Task<void> signIn();

private:
    LumoraThemeScope &_theme;
    std::function<QString(const QString &)> _translate;
    Clock &_clock;
    std::unique_ptr<VkBrowserCookies> _cookies;
    VkSignInPages _signInPages;
    std::unique_ptr<VkMusicBrowserSessionController> _session;
    VkMusicSessionCard *_card = nullptr;
    QPointer<LumoraDialogRoute> _dialog;
    LifetimeGuard _lifetime;
};
