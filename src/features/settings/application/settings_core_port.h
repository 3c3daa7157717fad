#pragma once

#include "features/settings/domain/chat_behavior_settings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

// What the settings cards need of the signed-in account's application
// controller: the chat behaviour and workspace panel switches, the global
// hotkeys and the demo data. The application implements it over its
// controller; each signal follows only the changes of its own area, so that
// live chat traffic rebuilds no card.
class SettingsCorePort : public QObject {
    Q_OBJECT

public:
    // One global shortcut as the hotkeys card shows it.
    struct HotkeyEntry {
        QString id;
        QString label;
        QString description;
        QString shortcut;
        bool registered = false;
        std::optional<QString> error;
    };
    // A recorded key combination: the physical key's USB HID usage and label.
    struct HotkeyKeys {
        std::int64_t keyCode = 0;
        QString keyLabel;
        bool control = false;
        bool alt = false;
        bool shift = false;
        bool meta = false;
    };

    using QObject::QObject;
    ~SettingsCorePort() override = default;

    // --- Stream workspace ---------------------------------------------------
    virtual const ChatBehaviorSettings &chatBehaviorSettings() const = 0;
    virtual void setShowEventsPanel(bool show) = 0;
    virtual void setShowTwitchSharedChatMessages(bool show) = 0;
    virtual void setShowPlatformBadgesInChat(bool show) = 0;
    virtual void setShowModerationEventsInChat(bool show) = 0;
    virtual bool canConfigureTikTokPanels() const = 0;
    virtual bool showTopLikersPanel() const = 0;
    virtual bool showTopDonatorsPanel() const = 0;
    virtual bool showLiveViewersPanel() const = 0;
    virtual void setShowTopLikersPanel(bool show) = 0;
    virtual void setShowTopDonatorsPanel(bool show) = 0;
    virtual void setShowLiveViewersPanel(bool show) = 0;
    virtual bool showMusicWorkspacePanel() const = 0;
    virtual QCoro::Task<void> setShowMusicWorkspacePanel(bool show) = 0;

    // --- Global hotkeys -------------------------------------------------------
    virtual QList<HotkeyEntry> globalHotkeys() const = 0;
    virtual std::optional<QString> recordingGlobalHotkeyActionId() const = 0;
    virtual std::optional<QString> globalHotkeyError() const = 0;
    virtual QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) = 0;
    virtual QCoro::Task<void> cancelGlobalHotkeyRecording() = 0;
    // The refusal's text, or none once the binding is stored.
    virtual QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, HotkeyKeys keys) = 0;
    virtual QCoro::Task<void> refreshGlobalHotkeys() = 0;
    virtual QCoro::Task<void> resetGlobalHotkeys() = 0;

    // --- Demo data --------------------------------------------------------------
    virtual bool isDemoDataLoaded() const = 0;
    virtual QCoro::Task<void> loadDemoData() = 0;
    virtual void clearDemoData() = 0;

Q_SIGNALS:
    // The chat behaviour, music panel or TikTok panel offer changed.
    void workspaceSettingsChanged();
    void hotkeysChanged();
    void demoDataChanged();
};
