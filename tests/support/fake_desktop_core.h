#pragma once

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/demo_workspace_data.h"
#include "support/fake_stream_workspace_facade.h"

#include <QStringList>

extern template class FakeStreamWorkspace<DesktopCoreFacade>;

// An in-memory account runtime for screen tests: the workspace members
// answer as the workspace's fake does (public fields, `calls`, `failNext`);
// the lifecycle, the desktop menu's switches and the stream markers are
// fields of their own here.
class FakeDesktopCore : public FakeStreamWorkspace<DesktopCoreFacade> {
    Q_OBJECT

public:
    // Starts from the settings the shell's screens are drawn with: wider
    // side columns, the default panel order, every TikTok panel and the
    // moderation events on.
    explicit FakeDesktopCore(QObject *parent = nullptr);

    bool tiktokConfigurable = false;
    bool musicPanelShown = true;
    std::function<QCoro::Task<void>()> overlayHook;
    int backgroundStarts = 0;
    int shutdowns = 0;
    int disposals = 0;

    void clearStatusMessage() override;
    void startBackgroundServices() override { ++backgroundStarts; }
    QCoro::Task<void> shutdown() override;
    void dispose() override { ++disposals; }

    void setShowEventsPanel(bool show) override { setFlag(eventsPanel, show, "setShowEventsPanel"); }
    void setShowNotesPanel(bool show) override { setFlag(notesPanel, show, "setShowNotesPanel"); }
    bool canConfigureTikTokPanels() const override { return tiktokConfigurable; }
    bool showTopLikersPanel() const override { return topLikersPanel; }
    bool showTopDonatorsPanel() const override { return topDonatorsPanel; }
    bool showLiveViewersPanel() const override { return liveViewersPanel; }
    void setShowTopLikersPanel(bool show) override { setFlag(topLikersPanel, show, "setShowTopLikersPanel"); }
    void setShowTopDonatorsPanel(bool show) override { setFlag(topDonatorsPanel, show, "setShowTopDonatorsPanel"); }
    void setShowLiveViewersPanel(bool show) override { setFlag(liveViewersPanel, show, "setShowLiveViewersPanel"); }
    bool showMusicWorkspacePanel() const override { return musicPanelShown; }
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override;
    void setToggleOverlayHook(std::function<QCoro::Task<void>()> hook) override { overlayHook = std::move(hook); }

    // Notes and stream markers: the markers live in `markers`; create,
    // update and delete record "createStreamMarker <session>",
    // "updateStreamMarker <id>" and "deleteStreamMarker <id>".
    LumoraNotesController *notes = nullptr;
    std::optional<StreamMarkerQuickAddRequest> quickMarker;
    QList<StreamMarker> markers;
    UtcTime markerNow = UtcTime::fromMillis(1'700'000'000'000);
    LumoraNotesController *notesController() const override { return notes; }
    std::optional<StreamMarkerQuickAddRequest> quickStreamMarkerRequest() const override { return quickMarker; }
    QCoro::Task<QList<StreamMarker>> streamMarkersForSession(QString sessionId) override;
    QCoro::Task<StreamMarker> createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                 std::optional<QString> description, QString sessionId,
                                                 StreamMarkerAuthor createdBy = StreamMarkerAuthor()) override;
    QCoro::Task<StreamMarker> updateStreamMarker(std::chrono::microseconds adjustment,
                                                 std::optional<QString> description, StreamMarker marker) override;
    QCoro::Task<void> deleteStreamMarker(StreamMarker marker) override;
    // Makes the hotkey's next request (sequence one higher) and notifies.
    void requestQuickMarker(const QString &sessionId, UtcTime capturedAt);

private:
    void setFlag(bool &field, bool value, const char *call);
};
