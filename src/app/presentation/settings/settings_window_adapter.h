#pragma once

#include "features/settings/application/settings_window_port.h"

#include <QPointer>

class DesktopWindowController;
class Translator;

// The window card's view of the main window controller: on top, closing and
// minimising to the tray (only with a working tray) and start at login are
// the controller's own preferences; its failures are the card's errors,
// worded in the streamer's language with what they can do about them.
class SettingsWindowAdapter final : public SettingsWindowPort {
    Q_OBJECT

public:
    SettingsWindowAdapter(DesktopWindowController &window, const Translator &texts, QObject *parent = nullptr);

    bool alwaysOnTop() const override;
    bool closeToTray() const override;
    bool minimizeToTray() const override;
    bool startAtLogin() const override;
    bool trayReady() const override;
    std::optional<QString> lastError() const override;

    QCoro::Task<void> setAlwaysOnTop(bool value) override;
    QCoro::Task<void> setCloseToTray(bool value) override;
    QCoro::Task<void> setMinimizeToTray(bool value) override;
    QCoro::Task<void> setStartAtLogin(bool value) override;

private:
    QPointer<DesktopWindowController> _window;
    const Translator &_texts;
};
