/*
 * Declares the adapter through which the settings cards read and change the core's workspace
 * settings, global hotkeys and demo data. Apart from the last workspace revision and TikTok offer,
 * it keeps no state, so every getter asks the core at the time of the call.
 */
#pragma once

#include "features/settings/application/settings_core_port.h"

#include <QPointer>

class DesktopCoreFacade;

// The settings cards' view of the signed-in account's application
// controller. Its signals follow the controller's revision notifiers (and
// the TikTok panel offer, checked on every change of the controller), so
// live chat traffic rebuilds no card.
class SettingsCoreAdapter final : public SettingsCorePort {
    Q_OBJECT

public:
    explicit SettingsCoreAdapter(DesktopCoreFacade &core, QObject *parent = nullptr);

    const ChatBehaviorSettings &chatBehaviorSettings() const override;
    void setShowEventsPanel(bool show) override;
    void setShowTwitchSharedChatMessages(bool show) override;
    void setShowPlatformBadgesInChat(bool show) override;
    void setShowModerationEventsInChat(bool show) override;
    bool canConfigureTikTokPanels() const override;
    bool showTopLikersPanel() const override;
    bool showTopDonatorsPanel() const override;
    bool showLiveViewersPanel() const override;
    void setShowTopLikersPanel(bool show) override;
    void setShowTopDonatorsPanel(bool show) override;
    void setShowLiveViewersPanel(bool show) override;
    bool showMusicWorkspacePanel() const override;
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override;

    QList<HotkeyEntry> globalHotkeys() const override;
    std::optional<QString> recordingGlobalHotkeyActionId() const override;
    std::optional<QString> globalHotkeyError() const override;
    QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) override;
    QCoro::Task<void> cancelGlobalHotkeyRecording() override;
    QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, HotkeyKeys keys) override;
    QCoro::Task<void> refreshGlobalHotkeys() override;
    QCoro::Task<void> resetGlobalHotkeys() override;

    bool isDemoDataLoaded() const override;
    QCoro::Task<void> loadDemoData() override;
    void clearDemoData() override;

private:
    // Emits workspaceSettingsChanged() only if the revision or the offer differs from the stored
    // pair.
    void checkWorkspace();

    // A plain reference, neither owned nor checked: the core must outlive every call made through
    // this adapter.
    DesktopCoreFacade &_core;
    // The revision and offer last reported; they change together, in checkWorkspace(), and serve
    // only for comparison.
    int _workspaceRevision;
    bool _tiktokOffered;
};
