#pragma once

#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AuthController;
class LumoraNotesController;
class PlatformScreenFacade;

// The runtime of a signed-in account as the shell sees it: everything the
// stream workspace uses, plus the lifecycle the home screen drives — the
// background services started once the first frames are on screen, and the
// shutdown. `DesktopCoreController` is the implementation; the home screen
// gets one from a `DesktopCoreFactory` and never builds one itself.
class DesktopCoreFacade : public StreamWorkspaceFacade {
    Q_OBJECT

public:
    using StreamWorkspaceFacade::StreamWorkspaceFacade;
    ~DesktopCoreFacade() override = default;

    // Drops the status line after the home screen has shown it (no
    // notification when there was none).
    virtual void clearStatusMessage() = 0;
    // Starts the services that must wait for the first frames (audio output,
    // widget server, hotkeys, re-linking, history pruning). Once.
    virtual void startBackgroundServices() = 0;
    // Once: stops every service and drains every pending write.
    virtual QCoro::Task<void> shutdown() = 0;
    // Starts shutdown() without awaiting it; no notification follows.
    virtual void dispose() = 0;

    // --- What the desktop menu switches ----------------------------------
    virtual void setShowEventsPanel(bool show) = 0;
    virtual void setShowNotesPanel(bool show) = 0;
    // TikTok linked (and authorised) or a TikTok test target set.
    virtual bool canConfigureTikTokPanels() const = 0;
    // The stored TikTok panel flags, off while the panels cannot be offered.
    virtual bool showTopLikersPanel() const = 0;
    virtual bool showTopDonatorsPanel() const = 0;
    virtual bool showLiveViewersPanel() const = 0;
    virtual void setShowTopLikersPanel(bool show) = 0;
    virtual void setShowTopDonatorsPanel(bool show) = 0;
    virtual void setShowLiveViewersPanel(bool show) = 0;
    // The music request settings' workspace panel flag.
    virtual bool showMusicWorkspacePanel() const = 0;
    virtual QCoro::Task<void> setShowMusicWorkspacePanel(bool show) = 0;
    // The compact overlay's show/hide toggle, run by the global hotkey; an
    // empty function removes it.
    virtual void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) = 0;
    // What the connections screen acts through; none where the account has
    // no platform side (screen tests).
    virtual PlatformScreenFacade *platformScreen() const { return nullptr; }

    // --- Notes and stream markers (the Tools menu's dialogs) ---------------
    // The account's notes; none where the account keeps none (screen tests).
    virtual LumoraNotesController *notesController() const { return nullptr; }
    // The latest request of the quick-marker hotkey; none before the first.
    virtual std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const { return std::nullopt; }
    // A session's markers by marked time, then creation time.
    virtual QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId);
    // Stores a new marker at capture time + adjustment; fails where no
    // marker store is available.
    virtual QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                         std::optional<QString> description, QString sessionId,
                                                         StreamMarkerAuthor createdBy = StreamMarkerAuthor());
    virtual QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                         std::optional<QString> description, StreamMarker marker);
    virtual QCoro::Task<void> deleteStreamMarker(StreamMarker marker);
};

// Builds the runtime of the signed-in account in the interface language
// `languageCode`; throws when it cannot.
using DesktopCoreFactory =
    std::function<QCoro::Task<std::unique_ptr<DesktopCoreFacade>>(AuthController &auth, QString languageCode)>;
