/*
 * Grabs key combinations on the X root window and turns their press events into callbacks. A
 * registration turns the HID usage into a keycode, opens the connection if there is none, grabs
 * the key and stores an entry; the socket notifier then drives readEvents, which passes presses to
 * handleKeyPress. The entries and release times belong to one connection and are emptied when it
 * closes. The public coroutines work synchronously and never suspend.
 */
#include "features/hotkeys/data/x11_system_hotkey_service.h"

#include "core/common/lumora_exception.h"
#include "features/hotkeys/data/x11_hotkey_keys.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace {

// Caps Lock (Lock) and Num Lock (Mod2 on every common layout) change the
// state X reports, so each shortcut is grabbed under all four of them.
constexpr std::array<std::uint16_t, 4> x11LockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers that decide a match; lock and mouse button bits in an event's state are masked
// off. Control + Shift under Num Lock arrives as 0x15 and becomes 0x05.
constexpr std::uint16_t x11ShortcutModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// The core protocol's error code for a key combination that another client has already grabbed.
constexpr std::uint8_t x11BadAccess = 10;

QString x11NoDisplayReason()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("Global hotkeys need an X11 display; this Wayland session offers none (XWayland is "
                              "not running).");
    return QStringLiteral("Global hotkeys need an X11 display, and none is set (DISPLAY is empty).");
}

// xcb hands out errors and events allocated with malloc, so a unique_ptr must release them with
// free, not delete.
struct X11HotkeyFree {
    void operator()(void *pointer) const { std::free(pointer); }
};

} // namespace

X11SystemHotkeyService::X11SystemHotkeyService(QString displayName) : _displayName(std::move(displayName)) {}

X11SystemHotkeyService::~X11SystemHotkeyService() { closeConnection(); }

QCoro::Task<void> X11SystemHotkeyService::registerHotkey(SystemHotkey hotkey, std::function<void()> onPressed)
{
    registerNow(std::move(hotkey), std::move(onPressed));
    co_return;
}

QCoro::Task<void> X11SystemHotkeyService::unregisterHotkey(QString identifier)
{
    unregisterNow(identifier);
    co_return;
}

QCoro::Task<void> X11SystemHotkeyService::unregisterAll()
{
    unregisterAllNow();
    co_return;
}

// The keysym lookup comes first, so an unsupported key fails before a connection is opened. The
// connection must exist before keycodeFor, which reads its setup. The entry is stored only once
// the grab has succeeded; if a step after unregisterNow throws, the identifier ends up
// unregistered.
void X11SystemHotkeyService::registerNow(SystemHotkey hotkey, std::function<void()> onPressed)
{
    const std::optional<std::uint32_t> keysym = x11KeysymForHidUsage(hotkey.hidUsage);
    if (!keysym)
        throw StateError(QStringLiteral("This key cannot be a global shortcut here (HID usage 0x%1).")
                             .arg(QString::number(hotkey.hidUsage, 16)));
    openConnection();
    unregisterNow(hotkey.identifier);
    Grab grab;
    grab.identifier = hotkey.identifier;
    grab.keycode = keycodeFor(hotkey.hidUsage, *keysym);
    grab.modifiers = x11ModifierMask(hotkey.modifiers);
    grab.onPressed = std::move(onPressed);
    // Grabbing again what this process already holds would succeed and then
    // lose it at the first of the two releases: share the grab instead.
    if (!sharesGrab(grab, hotkey.identifier))
        grabKey(grab.keycode, grab.modifiers);
    _grabs.push_back(std::move(grab));
}

void X11SystemHotkeyService::unregisterNow(const QString &identifier)
{
    for (auto it = _grabs.begin(); it != _grabs.end(); ++it) {
        if (it->identifier != identifier)
            continue;
        // Copied before the erase, because its keycode and modifiers are still needed. The X grab
        // is released only when no other entry uses the same combination.
        const Grab removed = *it;
        _grabs.erase(it);
        if (_connection && !sharesGrab(removed, identifier))
            ungrabKey(removed.keycode, removed.modifiers);
        return;
    }
}

void X11SystemHotkeyService::unregisterAllNow()
{
    // No sharing check is needed, as all entries go. A shared combination is ungrabbed more than
    // once, which X accepts without an error.
    if (_connection) {
        for (const Grab &grab : _grabs)
            ungrabKey(grab.keycode, grab.modifiers);
    }
    _grabs.clear();
}

xcb_connection_t *X11SystemHotkeyService::openConnection()
{
    if (_connection && xcb_connection_has_error(_connection))
        closeConnection(); // the display went away; its grabs went with it
    if (_connection)
        return _connection;
    if (_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        throw StateError(x11NoDisplayReason());
    const QByteArray name = _displayName.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, so failure shows only here, and the object
    // must still be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const QString shown = _displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : _displayName;
        throw StateError(QStringLiteral("Could not open the X11 display \"%1\" for global hotkeys.").arg(shown));
    }
    // Steps to the screen that the display name selects: ":0.1" gives screenNumber 1 and so one
    // step. If the list ends too early, rem reaches 0 and the check below refuses the display.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        throw StateError(QStringLiteral("The X11 display has no screen for global hotkeys."));
    }
    // Stored only after the checks above, so a failed attempt leaves no half-open connection in
    // the members.
    _connection = connection;
    _root = screens.data->root;
    try {
        _evdevKeycodes = x11UsesEvdevKeycodes(connection);
    } catch (const StateError &) {
        _evdevKeycodes = false; // no mapping to judge by: match keys by their characters
    }
    _notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(), [this] { readEvents(); });
    return _connection;
}

void X11SystemHotkeyService::closeConnection()
{
    // The notifier goes first because xcb_disconnect closes the descriptor it watches.
    _notifier.reset();
    if (_connection)
        xcb_disconnect(_connection); // the server drops every grab of the connection
    _connection = nullptr;
    _grabs.clear();
    _lastReleaseTime.clear();
}

std::uint8_t X11SystemHotkeyService::keycodeFor(std::int64_t hidUsage, std::uint32_t keysym)
{
    // The physical key first: on an AZERTY layout the key at Q's place types
    // "a", and a shortcut recorded there must stay on that key.
    if (_evdevKeycodes) {
        // The HID usage 0x070014 (Q) has the Linux code 16 and so the keycode 24. A keycode
        // outside the server's range would make the grab fail, so such a key goes on to the search
        // by keysym.
        const xcb_setup_t *setup = xcb_get_setup(_connection);
        const std::optional<std::uint8_t> keycode = x11EvdevKeycodeForHidUsage(hidUsage);
        if (keycode && *keycode >= setup->min_keycode && *keycode <= setup->max_keycode)
            return *keycode;
    }
    if (const std::optional<std::uint8_t> keycode = x11KeycodeForKeysym(_connection, keysym))
        return *keycode;
    throw StateError(QStringLiteral("The keyboard has no key for this shortcut."));
}

// Tells whether an entry under another identifier has the same keycode and modifiers. Such entries
// live on one X grab, which is made for the first of them and released with the last.
bool X11SystemHotkeyService::sharesGrab(const Grab &grab, const QString &exceptIdentifier) const
{
    for (const Grab &other : _grabs) {
        if (other.identifier != exceptIdentifier && other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return true;
    }
    return false;
}

void X11SystemHotkeyService::grabKey(std::uint8_t keycode, std::uint16_t modifiers)
{
    // All four requests are sent before the first check, so they need not wait for one another.
    // The modifiers 0x05 are grabbed as 0x05, 0x07, 0x15 and 0x17. The async modes keep keyboard
    // and pointer events flowing while a grab is active.
    std::array<xcb_void_cookie_t, x11LockVariants.size()> cookies{};
    for (std::size_t i = 0; i < x11LockVariants.size(); ++i)
        cookies[i] = xcb_grab_key_checked(_connection, 1, _root, modifiers | x11LockVariants[i], keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::optional<std::uint8_t> errorCode;
    // The loop goes on after an error so that the result of each request is collected; the first
    // error code is the one reported.
    for (const xcb_void_cookie_t cookie : cookies) {
        const std::unique_ptr<xcb_generic_error_t, X11HotkeyFree> error(xcb_request_check(_connection, cookie));
        if (error && !errorCode)
            errorCode = error->error_code;
    }
    // The replies may have brought presses along; read them on a later turn.
    QMetaObject::invokeMethod(_notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    if (!errorCode)
        return;
    // Some of the four variants may have been granted, so all are released. X ungrabs only what
    // this client holds, so another program's grab stays.
    ungrabKey(keycode, modifiers);
    if (*errorCode == x11BadAccess)
        throw StateError(QStringLiteral("Another program already uses this shortcut."));
    throw StateError(QStringLiteral("The X11 server refused the shortcut (error %1).").arg(*errorCode));
}

void X11SystemHotkeyService::ungrabKey(std::uint8_t keycode, std::uint16_t modifiers)
{
    for (const std::uint16_t variant : x11LockVariants)
        xcb_ungrab_key(_connection, keycode, _root, modifiers | variant);
    // Ungrab requests wait in xcb's buffer and have no reply to wait for; without the flush the
    // keys could stay grabbed until a later request.
    xcb_flush(_connection);
}

void X11SystemHotkeyService::readEvents()
{
    if (!_connection)
        return;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(_connection)) {
        const std::unique_ptr<xcb_generic_event_t, X11HotkeyFree> event(raw);
        // Clears the top bit, which X sets on events made with SendEvent, to leave the plain event
        // type. Errors of unchecked requests arrive here as type 0 and are skipped.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
            handleKeyPress(press->detail, press->state, press->time);
            if (!_connection)
                return; // a callback closed us
        } else if (type == XCB_KEY_RELEASE) {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event.get());
            _lastReleaseTime[release->detail] = release->time;
        }
    }
    // The socket of a broken connection stays readable, so an enabled notifier would fire again
    // and again.
    if (xcb_connection_has_error(_connection) && _notifier)
        _notifier->setEnabled(false); // reopened at the next registration
}

// Relies on readEvents storing releases in the order they arrive. A release at 5000 followed by a
// press at 5000 is a repeat and is dropped; a press at 5080 counts as new.
void X11SystemHotkeyService::handleKeyPress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time)
{
    // X repeats a held key as release + press with one timestamp.
    if (const auto release = _lastReleaseTime.find(keycode);
        release != _lastReleaseTime.end() && release->second == time)
        return;
    // The comparison below is exact: a press with Control + Shift does not run a callback
    // registered for Control alone.
    const std::uint16_t modifiers = state & x11ShortcutModifiers;
    std::vector<std::function<void()>> callbacks; // copied: a callback may unregister
    for (const Grab &grab : _grabs) {
        if (grab.keycode == keycode && grab.modifiers == modifiers && grab.onPressed)
            callbacks.push_back(grab.onPressed);
    }
    // A callback collected above still runs when an earlier one in this loop has just unregistered
    // it.
    for (const auto &callback : callbacks)
        callback();
}
