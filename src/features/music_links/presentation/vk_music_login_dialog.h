#pragma once

#include "features/music_links/application/vk_sign_in_page.h"

#include <QCoroTask>

#include <functional>

class Clock;
class LumoraDialogRoute;
class LumoraThemeScope;
class QWidget;
class VkMusicBrowserSessionController;

// The VK sign-in: VK's own site in the program's browser profile, with the
// session checked every 2 seconds while it is open. The program never sees
// the password, only whether VK has set its session cookie.
class VkMusicLoginDialog {
public:
    struct Parts {
        LumoraDialogRoute *route = nullptr;
    };

    // Opens the dialog; a tap outside does not close it.
    static Parts open(QWidget *context, LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                      Clock &clock, VkMusicBrowserSessionController &controller, VkSignInPages pages);
    // Opens it and yields whether the session is connected once it closes.
    static QCoro::Task<bool> show(QWidget *context, LumoraThemeScope &theme,
                                  std::function<QString(const QString &)> translate, Clock &clock,
                                  VkMusicBrowserSessionController &controller, VkSignInPages pages);
};
