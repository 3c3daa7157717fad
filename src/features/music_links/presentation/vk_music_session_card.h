#pragma once

#include <QWidget>

#include <functional>

class LumoraButton;
class LumoraChip;
class LumoraText;
class LumoraThemeScope;
class VkMusicBrowserSessionController;

// The VK browser session on the VK Music panel, on the music pages' service
// connection surface: its state, a hint, the session's error and the
// connect (or open VK) and disconnect actions.
class VkMusicSessionCard final : public QWidget {
    Q_OBJECT

public:
    VkMusicSessionCard(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                       VkMusicBrowserSessionController &controller, std::function<void()> onConnect,
                       std::function<void()> onDisconnect, QWidget *parent = nullptr);

    LumoraChip *stateChip() const { return _chip; }
    LumoraButton *connectButton() const { return _connect; }
    LumoraButton *disconnectButton() const { return _disconnect; }
    QString hintText() const;
    QString errorText() const;

private:
    void refresh();

    std::function<QString(const QString &)> _translate;
    VkMusicBrowserSessionController &_controller;
    LumoraChip *_chip = nullptr;
    LumoraText *_hint = nullptr;
    LumoraText *_error = nullptr;
    LumoraButton *_connect = nullptr;
    LumoraButton *_disconnect = nullptr;
};
