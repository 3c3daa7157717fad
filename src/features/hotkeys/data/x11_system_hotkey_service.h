#pragma once

#include "features/hotkeys/domain/system_hotkey_service.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

// System-wide hotkeys on an X11 display: each shortcut is a passive key
// grab on the root window (XGrabKey through XCB), also under Caps Lock and
// Num Lock so they do not disable it. The key is the physical one (the
// keycode of the HID usage's position, whatever the layout) where the
// server numbers keys as evdev does, else the key that types the US
// layout's character. Presses are read from the X
// connection's socket on the event loop; X's auto-repeat presses of a held
// key are dropped. The connection opens at the first registration; without
// an X display (a Wayland session without XWayland, an offscreen test run)
// every registration fails with a readable reason and nothing else breaks.
// A lost connection is reopened at the next registration.
class X11SystemHotkeyService final : public SystemHotkeyService {
public:
    // An empty display name means the one in DISPLAY.
    explicit X11SystemHotkeyService(QString displayName = {});
    ~X11SystemHotkeyService() override;

    X11SystemHotkeyService(const X11SystemHotkeyService &) = delete;
    X11SystemHotkeyService &operator=(const X11SystemHotkeyService &) = delete;

    QCoro::Task<void> registerHotkey(SystemHotkey hotkey, std::function<void()> onPressed) override;
    QCoro::Task<void> unregisterHotkey(QString identifier) override;
    QCoro::Task<void> unregisterAll() override;

    // Grabs held now (a test reads it).
    std::size_t grabCount() const { return _grabs.size(); }

private:
    struct Grab {
        QString identifier;
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> onPressed;
    };

    void registerNow(SystemHotkey hotkey, std::function<void()> onPressed);
    void unregisterNow(const QString &identifier);
    void unregisterAllNow();
    xcb_connection_t *openConnection();
    void closeConnection();
    std::uint8_t keycodeFor(std::int64_t hidUsage, std::uint32_t keysym);
    bool sharesGrab(const Grab &grab, const QString &exceptIdentifier) const;
    void grabKey(std::uint8_t keycode, std::uint16_t modifiers);
    void ungrabKey(std::uint8_t keycode, std::uint16_t modifiers);
    void readEvents();
    void handleKeyPress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time);

    QString _displayName;
    xcb_connection_t *_connection = nullptr;
    std::uint32_t _root = 0;
    bool _evdevKeycodes = false;
    std::unique_ptr<QSocketNotifier> _notifier;
    std::vector<Grab> _grabs;
    std::map<std::uint8_t, std::uint32_t> _lastReleaseTime; // keycode -> X time of its last release
};
