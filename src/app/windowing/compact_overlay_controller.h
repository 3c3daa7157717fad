#pragma once

#include "app/windowing/compact_overlay_preferences.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

class Clock;
class CompactOverlayLinkServer;
class ManagedWindow;
class ScheduledTimer;
class SecondaryWindowService;
class StreamWorkspaceFacade;
class Translator;
class WindowDialogWatch;

// The main window's side of the compact overlay: the overlay preferences,
// the loopback link server, the overlay window and its one authenticated
// connection. It pushes snapshots of the core's live state to the overlay
// (at once after a change of its own, 90 ms after the last change of the
// core) and carries the overlay's requests back. Observable: changed()
// follows every change the settings card and the workspace show.
//
// The overlay window is a window tree of its own that shares nothing with
// this one; the two speak only over the link, authenticated by a one-time
// token handed to the new window in memory.
class CompactOverlayController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pushDelay{90};
    static constexpr std::chrono::milliseconds helloTimeout{5000};
    static constexpr std::chrono::milliseconds helloPoll{80};
    static constexpr std::chrono::milliseconds shutdownGrace{220};
    // The longest save failure of the overlay window that is told.
    static constexpr qsizetype maxToldSaveFailureLength = 400;

    static constexpr const char *openFailurePrefix = "Could not open Compact Overlay: ";
    static constexpr const char *noWindowsText = "Multi-window runtime is unavailable in this build.";
    static constexpr const char *noSurfaceText =
        "The Compact Overlay window was created but its UI surface did not connect. "
        "Restart Lumora and try again; if it keeps happening, reinstall Lumora.";
    static constexpr const char *ipcFailurePrefix = "Compact Overlay IPC failed: ";
    static constexpr const char *disconnectedText = "Compact Overlay disconnected unexpectedly.";

    // Reads the preferences of `supportDirectory` and listens to the core.
    // Without `windows` the overlay cannot open (show reports it). The
    // event titles of the snapshots are worded with `translator`. Given the
    // program's FileSaves, a preferences write the disk refused is told and
    // written again once there is room.
    static QCoro::Task<std::unique_ptr<CompactOverlayController>> create(StreamWorkspaceFacade &core,
                                                                         const Translator &translator, Clock &clock,
                                                                         QString supportDirectory,
                                                                         SecondaryWindowService *windows,
                                                                         FileSaves *saves = nullptr);
    ~CompactOverlayController() override;

    bool isVisible() const { return _visible; }
    bool isConnected() const { return _connected; }
    bool hasWindow() const { return _window != nullptr; }
    const CompactOverlayPreferences &preferences() const { return _preferences; }
    // Where a damaged preferences file was kept when create() read it.
    const std::optional<QString> &preferencesSetAside() const { return _store.setAside(); }
    const std::optional<QString> &lastError() const { return _lastError; }
    // The link's port; 0 before the first show.
    quint16 port() const;
    int generation() const { return _generation; }

    QCoro::Task<void> show();
    QCoro::Task<void> hide();
    QCoro::Task<void> toggleVisible();
    QCoro::Task<void> setLocked(bool locked);
    QCoro::Task<void> setShowChat(bool show);
    QCoro::Task<void> setShowCounters(bool show);
    QCoro::Task<void> setShowEvents(bool show);
    QCoro::Task<void> setMaxMessages(int count);
    QCoro::Task<void> setMaxEvents(int count);
    QCoro::Task<void> setContentOpacity(double opacity);
    QCoro::Task<void> setBackgroundOpacity(double opacity);
    QCoro::Task<void> setFontScale(double scale);
    QCoro::Task<void> resetWindowPlacement();
    // The main window's interface language ("ja"): the overlay window shows
    // its own texts and title in it, at once while it is open and from the
    // start when it opens later; the event titles follow with a new snapshot.
    void setInterfaceLanguage(const QString &languageCode);
    const QString &interfaceLanguage() const { return _languageCode; }
    // Whether the main window, on screen, shows one of its own dialogs
    // (drawn inside it, no window the overlay's could make way for): the
    // overlay, on top of everything, stands aside while it does, at once
    // when it is open and from the start when it opens later.
    void setDialogShown(bool shown);
    bool isDialogShown() const { return _dialogShown; }
    // From now on names what `watch` sees (it outlives the link or goes first).
    void followDialogsOf(WindowDialogWatch &watch);
    // The main window was put anew in the stacking (its "Always on top"
    // switched, or brought to the front): a shown overlay raises itself
    // above it again ({"type":"raise"}; an overlay that does not know the
    // message ignores it).
    void keepAboveMainWindow();
    // Once: tells the overlay to go, gives it a moment to save its
    // placement, then closes its window and the link. Nothing works after it.
    QCoro::Task<void> shutdown();
    // shutdown() without waiting.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    CompactOverlayController(StreamWorkspaceFacade &core, const Translator &translator, Clock &clock,
                             CompactOverlayPreferencesStore store,
                             CompactOverlayPreferences preferences, SecondaryWindowService *windows,
                             FileSaves *saves);

    QCoro::Task<void> ensureWindow();
    void ensureServer();
    void handleAuthenticated();
    void handleClientMessage(const Json &message);
    void handleClientDisconnected();
    void handleCoreChange();
    QCoro::Task<void> updatePreferences(CompactOverlayPreferences value);
    void pushSnapshotNow();
    void send(const Json &message);
    void recordError(const QString &text);
    void closeWindow(ManagedWindow *window);

    QPointer<StreamWorkspaceFacade> _core;
    const Translator &_translator;
    Clock &_clock;
    CompactOverlayPreferencesStore _store;
    CompactOverlayPreferences _preferences;
    SecondaryWindowService *_windows;
    // Where the overlay window's refused saves are told, as the main
    // window's own are.
    FileSaves *_saves;
    // Under which the FileSaves keep the overlay's files apart from the main
    // window's own.
    static constexpr const char *savesReporter = "compactOverlay";
    std::unique_ptr<CompactOverlayLinkServer> _server;
    QPointer<ManagedWindow> _window;
    std::unique_ptr<ScheduledTimer> _pushTimer;
    std::optional<QString> _token;
    QString _languageCode;
    int _generation = 0;
    bool _visible = false;
    bool _dialogShown = false;
    bool _connected = false;
    bool _shuttingDown = false;
    std::optional<QString> _lastError;
    LifetimeGuard _lifetime;
};
