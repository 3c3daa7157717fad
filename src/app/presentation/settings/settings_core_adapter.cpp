/*
 * Connects the settings port to the account's core: calls go straight through, and the core's
 * notifications come back as the port's signals. Hotkey and demo data notifiers are relayed one to
 * one. Workspace changes are filtered first, because the core's general change signal also fires
 * for unrelated traffic: checkWorkspace() compares the current revision and TikTok offer with the
 * last pair seen. Setters emit nothing themselves, so a card learns of a workspace change only
 * through that check.
 */
#include "app/presentation/settings/settings_core_adapter.h"

#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/revision_notifier.h"

// The starting revision and offer are read before connecting, so the first notification is
// compared with the state at construction and does not count as a change by itself.
SettingsCoreAdapter::SettingsCoreAdapter(DesktopCoreFacade &core, QObject *parent)
    : SettingsCorePort(parent), _core(core), _workspaceRevision(core.workspaceSettingsRevision()),
      _tiktokOffered(core.canConfigureTikTokPanels())
{
    connect(&core.workspaceSettingsRevisionNotifier(), &RevisionNotifier::changed, this,
            &SettingsCoreAdapter::checkWorkspace);
    // The offer can change without a new settings revision, so the general signal is watched as
    // well as the revision notifier.
    connect(&core, &StreamWorkspaceFacade::changed, this, &SettingsCoreAdapter::checkWorkspace);
    connect(&core.hotkeysRevision(), &RevisionNotifier::changed, this, &SettingsCorePort::hotkeysChanged);
    connect(&core.demoDataRevision(), &RevisionNotifier::changed, this, &SettingsCorePort::demoDataChanged);
}

void SettingsCoreAdapter::checkWorkspace()
{
    // Only a new settings revision or a change of the TikTok panel offer
    // counts: the controller's other notifications are live traffic.
    const int revision = _core.workspaceSettingsRevision();
    const bool offered = _core.canConfigureTikTokPanels();
    // With revision 4 stored, a notification that still reads 4 and the same offer ends here. If
    // one change to 5 fires both signals, the first call stores 5 and emits, and the second finds
    // 5 and returns.
    if (revision == _workspaceRevision && offered == _tiktokOffered)
        return;
    // Stored before the signal goes out, so a slot that leads back into this check finds no
    // difference and cannot emit again.
    _workspaceRevision = revision;
    _tiktokOffered = offered;
    emit workspaceSettingsChanged();
}

const ChatBehaviorSettings &SettingsCoreAdapter::chatBehaviorSettings() const
{
    return _core.chatBehaviorSettings();
}

void SettingsCoreAdapter::setShowEventsPanel(bool show)
{
    _core.setShowEventsPanel(show);
}

void SettingsCoreAdapter::setShowTwitchSharedChatMessages(bool show)
{
    _core.setShowTwitchSharedChatMessages(show);
}

void SettingsCoreAdapter::setShowPlatformBadgesInChat(bool show)
{
    _core.setShowPlatformBadgesInChat(show);
}

void SettingsCoreAdapter::setShowModerationEventsInChat(bool show)
{
    _core.setShowModerationEventsInChat(show);
}

bool SettingsCoreAdapter::canConfigureTikTokPanels() const
{
    return _core.canConfigureTikTokPanels();
}

bool SettingsCoreAdapter::showTopLikersPanel() const
{
    return _core.showTopLikersPanel();
}

bool SettingsCoreAdapter::showTopDonatorsPanel() const
{
    return _core.showTopDonatorsPanel();
}

bool SettingsCoreAdapter::showLiveViewersPanel() const
{
    return _core.showLiveViewersPanel();
}

void SettingsCoreAdapter::setShowTopLikersPanel(bool show)
{
    _core.setShowTopLikersPanel(show);
}

void SettingsCoreAdapter::setShowTopDonatorsPanel(bool show)
{
    _core.setShowTopDonatorsPanel(show);
}

void SettingsCoreAdapter::setShowLiveViewersPanel(bool show)
{
    _core.setShowLiveViewersPanel(show);
}

bool SettingsCoreAdapter::showMusicWorkspacePanel() const
{
    return _core.showMusicWorkspacePanel();
}

// Not a coroutine itself: it hands back the core's task, so the running work does not depend on
// this adapter staying alive.
QCoro::Task<void> SettingsCoreAdapter::setShowMusicWorkspacePanel(bool show)
{
    return _core.setShowMusicWorkspacePanel(show);
}

QList<SettingsCorePort::HotkeyEntry> SettingsCoreAdapter::globalHotkeys() const
{
    QList<HotkeyEntry> entries;
    // Copies each row into the port's own type, in the core's order, so the cards need not know
    // the core's types; no rows gives an empty list.
    for (const DesktopCoreFacade::GlobalHotkeyRow &row : _core.globalHotkeys())
        entries << HotkeyEntry{.id = row.id,
                               .label = row.label,
                               .description = row.description,
                               .shortcut = row.shortcut,
                               .registered = row.registered,
                               .error = row.error};
    return entries;
}

std::optional<QString> SettingsCoreAdapter::recordingGlobalHotkeyActionId() const
{
    return _core.recordingGlobalHotkeyActionId();
}

std::optional<QString> SettingsCoreAdapter::globalHotkeyError() const
{
    return _core.globalHotkeyError();
}

QCoro::Task<void> SettingsCoreAdapter::beginGlobalHotkeyRecording(QString actionId)
{
    return _core.beginGlobalHotkeyRecording(std::move(actionId));
}

QCoro::Task<void> SettingsCoreAdapter::cancelGlobalHotkeyRecording()
{
    return _core.cancelGlobalHotkeyRecording();
}

QCoro::Task<std::optional<QString>> SettingsCoreAdapter::setGlobalHotkey(QString actionId, HotkeyKeys keys)
{
    // Fields are matched by name, so the modifiers cannot be swapped silently; C++ requires them
    // in the order the core's struct declares them. The optional text comes back from the core
    // unchanged.
    return _core.setGlobalHotkey(std::move(actionId), DesktopCoreFacade::GlobalHotkeyKeys{.alt = keys.alt,
                                                                                          .control = keys.control,
                                                                                          .keyCode = keys.keyCode,
                                                                                          .keyLabel = keys.keyLabel,
                                                                                          .meta = keys.meta,
                                                                                          .shift = keys.shift});
}

QCoro::Task<void> SettingsCoreAdapter::refreshGlobalHotkeys()
{
    return _core.refreshGlobalHotkeys();
}

QCoro::Task<void> SettingsCoreAdapter::resetGlobalHotkeys()
{
    return _core.resetGlobalHotkeys();
}

bool SettingsCoreAdapter::isDemoDataLoaded() const
{
    // Loaded means that the core holds a demo data object; no separate flag is kept here that
    // could drift from it.
    return _core.demoData() != nullptr;
}

QCoro::Task<void> SettingsCoreAdapter::loadDemoData()
{
    return _core.loadDemoData();
}

void SettingsCoreAdapter::clearDemoData()
{
    _core.clearDemoData();
}

#include "moc_settings_core_adapter.cpp"
