#pragma once

#include "app/windowing/compact_overlay_line_reader.h"
#include "app/windowing/compact_overlay_snapshot.h"
#include "app/windowing/compact_overlay_window_placement.h"
#include "core/common/file_saves.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class DisplayService;
class FileSaves;
class ManagedWindow;
class QTcpSocket;
class ScheduledTimer;

// The overlay window's end of the link to the main window. It holds the
// last snapshot for the views, drives its window (on top, frameless,
// see-through, no taskbar entry), keeps the window's placement across
// restarts, and implements the locked mode: the window lets the pointer
// through to the programs below, except for a small hotspot at its top
// right corner that holds the unlock handle. The overlay never changes its
// own lock or visibility: it asks the main window and follows its answer.
class CompactOverlayClient final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds placementSaveDelay{260};
    static constexpr std::chrono::milliseconds hotspotInterval{110};
    static constexpr std::chrono::milliseconds lockDelay{70};
    static constexpr double hotspotSize = 54;
    // Snapshots carry whole chat messages; a line beyond this ends the link.
    static constexpr qsizetype maximumLineBytes = 8 * 1024 * 1024;
    static constexpr const char *invalidMessagePrefix = "Overlay IPC message was invalid: ";
    static constexpr const char *interactionFailurePrefix = "Could not change Overlay interaction mode: ";

    struct Services {
        ManagedWindow &window;
        DisplayService &displays;
        Clock &clock;
        QString supportDirectory;
        // The overlay program's FileSaves: a placement save the disk refused
        // is kept and written again once there is room; the client tells it
        // to the main window, which shows it as it shows its own.
        FileSaves *saves = nullptr;
    };

    // Connects to the main window's link on 127.0.0.1 and says hello.
    // Throws StateError when the main window does not answer.
    static QCoro::Task<std::unique_ptr<CompactOverlayClient>> connect(int port, QString token, Services services);
    ~CompactOverlayClient() override;

    // Sets the window up hidden, at its saved place or centred.
    QCoro::Task<void> initializeWindow();
    // After the first frame: tells the main window it is ready and shows
    // the window when that was asked for already.
    QCoro::Task<void> activateAfterFirstFrame();

    // For the views.
    const std::optional<CompactOverlaySnapshot> &snapshot() const { return _snapshot; }
    const std::optional<QString> &errorText() const { return _errorText; }
    // The interface language the main window last named ("ja"); empty
    // before it named one.
    const QString &languageCode() const { return _languageCode; }
    // Locked until the first snapshot says otherwise.
    bool isLocked() const { return !_snapshot || _snapshot->preferences.locked; }
    void requestHide();
    void requestLocked(bool locked);
    QCoro::Task<void> resetPlacement();
    QCoro::Task<void> startDragging();
    QCoro::Task<void> startResizing(Qt::Edges edges);
    void beginLockedHandleInteraction();
    void endLockedHandleInteraction();
    QCoro::Task<void> startDraggingLockedHandle();

    // While the program shows a dialog the overlay's window stands aside
    // (hidden, on top of everything it would cover the dialog's buttons)
    // and comes back when no dialog is left, if the main window still
    // wants it shown, without taking the focus; a show asked for meanwhile
    // waits for that. A modal window blocks this one; the main window's own
    // dialogs, drawn inside it, it names over the link ("setDialogShown").
    enum class StandAsideReason : unsigned { modalWindow = 1, mainWindowDialog = 2 };
    void setStandingAside(StandAsideReason reason, bool aside);
    bool isStandingAside() const { return _standAsideReasons != 0; }

    // Once: saves the placement, closes the link and the window.
    QCoro::Task<void> shutdown();

    bool isWindowReady() const { return _windowReady; }
    bool isActivated() const { return _activated; }
    bool isWindowShown() const { return _windowShown; }
    bool wantsVisible() const { return _wantsVisible; }
    bool isShutDown() const { return _isShutDown; }
    bool isHotspotInteractive() const { return _hotspotInteractive; }
    bool isHotspotWatchRunning() const { return _hotspotTimer != nullptr; }

Q_SIGNALS:
    void changed();
    // The main window's interface language changed (and on the first word of it).
    void languageChanged(const QString &languageCode);

private:
    CompactOverlayClient(std::unique_ptr<QTcpSocket> socket, QString token, Services services);

    void listen();
    void readLines();
    void handleLine(const QString &line);
    void sendMessage(const Json &message);
    // Names the files this program's disk still refused, for the main
    // window's warning at exit (sent at shutdown).
    void writeNotKept(const QList<FileSaves::NotKept> &files);
    // Shows the window as the main window asked; in edit mode it takes the
    // focus unless `takeFocus` is off.
    QCoro::Task<void> showWindow(bool takeFocus = true);
    QCoro::Task<void> hideWindow();
    QCoro::Task<void> applyLocked(bool locked, bool immediate, bool focusWhenUnlocked = true);
    void setClickThrough(bool on);
    void startHotspotWatch();
    void stopHotspotWatch();
    void sampleHotspot();
    void schedulePlacementSave();
    QCoro::Task<void> savePlacement();
    void handleCloseRequest();

    std::unique_ptr<QTcpSocket> _socket;
    QString _token;
    Services _services;
    CompactOverlayWindowPlacementStore _placementStore;
    CompactOverlayLineReader _reader{maximumLineBytes};
    std::unique_ptr<ScheduledTimer> _placementSaveTimer;
    std::unique_ptr<ScheduledTimer> _hotspotTimer;
    bool _hotspotSampling = false;
    bool _hotspotInteractive = false;
    bool _handleInteractionActive = false;
    std::optional<CompactOverlaySnapshot> _snapshot;
    bool _windowReady = false;
    bool _activated = false;
    bool _wantsVisible = false;
    bool _windowShown = false;
    bool _isShutDown = false;
    unsigned _standAsideReasons = 0;
    std::optional<QString> _errorText;
    QString _languageCode;
    LifetimeGuard _lifetime;
};
