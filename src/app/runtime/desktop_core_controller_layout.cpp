// The controller's layout and chat option members: panel widths, heights,
// order and visibility, stored in the chat behaviour settings.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "features/tiktok/domain/tiktok_link_state.h"
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/stream/domain/stream_workspace_side_placement.h"

#include <algorithm>
#include <cmath>

namespace {

// Width changes smaller than this are treated as no change, which saves a settings write for tiny
// differences while a panel is dragged.
constexpr double controllerWidthTolerance = 0.1;

// Brings any width into the allowed range. NaN and infinity become the minimum: std::clamp would
// hand NaN straight back, and infinity would otherwise end up as the maximum.
double clampPanelWidth(double width)
{
    if (!std::isfinite(width))
        return DesktopCoreController::minimumPanelWidth;
    return std::clamp(width, DesktopCoreController::minimumPanelWidth, DesktopCoreController::maximumPanelWidth);
}

double clampPanelHeight(double height)
{
    // The same rule as for widths: a height that is not finite becomes the minimum.
    if (!std::isfinite(height))
        return DesktopCoreController::minimumPanelHeight;
    return std::clamp(height, DesktopCoreController::minimumPanelHeight, DesktopCoreController::maximumPanelHeight);
}

} // namespace

// --- Layout and chat options ---------------------------------------------------

void DesktopCoreController::updateChatBehaviorSettings(const ChatBehaviorSettings::Changes &changes)
{
    // Memory changes at once and the write follows through the queue, so getters return the new
    // value without waiting for the disk. The setters for stored options in this part of the
    // controller all end here.
    _chatBehaviorSettings = _chatBehaviorSettings.copyWith(changes);
    // The write gets its own copy, so it stores the settings as they were at this call even if
    // another change comes before it runs.
    const ChatBehaviorSettings settings = _chatBehaviorSettings;
    ChatBehaviorSettingsStore *store = _parts->chatBehaviorStore.get();
    _chatSettingsWrites->add([store, settings]() { return store->write(settings); });
    bump(*_workspaceSettingsRevision);
    notify();
}

int DesktopCoreController::workspaceSettingsRevision() const { return _workspaceSettingsRevision->value(); }

// The width getters clamp on reading as well, so a stored value outside the range, for example
// from an edited settings file, does not reach the layout.
double DesktopCoreController::streamRankingsWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamRankingsWidth());
}
double DesktopCoreController::streamLiveColumnWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamLiveColumnWidth());
}
double DesktopCoreController::streamNotesWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamNotesWidth());
}
double DesktopCoreController::streamMusicWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamMusicWidth());
}
double DesktopCoreController::streamImportantWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamImportantWidth());
}

// Shared by the five width setters; field points to the member of Changes to fill, so only that
// width is changed. stored is the raw setting, not the clamped getter value, so that an
// out-of-range setting is seen as different and gets corrected.
void DesktopCoreController::storeWidth(double stored, double width,
                                       std::optional<double> ChatBehaviorSettings::Changes::*field)
{
    const double clamped = clampPanelWidth(width);
    // With 300 stored and 300.05 asked for, the difference of 0.05 is below the tolerance and
    // nothing is written, provided 300.05 is within the range. A stored value that is not finite
    // can't be compared and is always replaced.
    if (std::isfinite(stored) && std::abs(clamped - stored) < controllerWidthTolerance)
        return;
    ChatBehaviorSettings::Changes changes;
    changes.*field = clamped;
    updateChatBehaviorSettings(changes);
}

void DesktopCoreController::setStreamRankingsWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamRankingsWidth(), width, &ChatBehaviorSettings::Changes::streamRankingsWidth);
}
void DesktopCoreController::setStreamLiveColumnWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamLiveColumnWidth(), width,
               &ChatBehaviorSettings::Changes::streamLiveColumnWidth);
}
void DesktopCoreController::setStreamNotesWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamNotesWidth(), width, &ChatBehaviorSettings::Changes::streamNotesWidth);
}
void DesktopCoreController::setStreamMusicWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamMusicWidth(), width, &ChatBehaviorSettings::Changes::streamMusicWidth);
}
void DesktopCoreController::setStreamImportantWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamImportantWidth(), width,
               &ChatBehaviorSettings::Changes::streamImportantWidth);
}

// Empty as long as no height has been stored; unlike the widths, the value is passed on without
// clamping.
std::optional<double> DesktopCoreController::streamLeftColumnTopHeight() const
{
    return _chatBehaviorSettings.streamTopLikersHeight();
}
std::optional<double> DesktopCoreController::streamRightColumnTopHeight() const
{
    return _chatBehaviorSettings.streamLiveViewersHeight();
}

void DesktopCoreController::setStreamLeftColumnTopHeight(double height)
{
    const double clamped = clampPanelHeight(height);
    // The comparison uses the clamped height, so dragging on past a limit writes nothing more. A
    // height not stored yet is represented by -1, so the first real height counts as a change.
    if (_chatBehaviorSettings.streamTopLikersHeight().value_or(-1) == clamped)
        return;
    updateChatBehaviorSettings({.streamTopLikersHeight = clamped});
}

void DesktopCoreController::setStreamRightColumnTopHeight(double height)
{
    const double clamped = clampPanelHeight(height);
    if (_chatBehaviorSettings.streamLiveViewersHeight().value_or(-1) == clamped)
        return;
    updateChatBehaviorSettings({.streamLiveViewersHeight = clamped});
}

void DesktopCoreController::setShowNotesPanel(bool show)
{
    // This setter and the four below skip equal values, because updateChatBehaviorSettings would
    // write and notify even if nothing had changed.
    if (_chatBehaviorSettings.showNotesPanel() != show)
        updateChatBehaviorSettings({.showNotesPanel = show});
}
void DesktopCoreController::setShowEventsPanel(bool show)
{
    if (_chatBehaviorSettings.showEventsPanel() != show)
        updateChatBehaviorSettings({.showEventsPanel = show});
}
void DesktopCoreController::setShowTwitchSharedChatMessages(bool show)
{
    if (_chatBehaviorSettings.showTwitchSharedChatMessages() != show)
        updateChatBehaviorSettings({.showTwitchSharedChatMessages = show});
}
void DesktopCoreController::setShowModerationEventsInChat(bool show)
{
    if (_chatBehaviorSettings.showModerationEventsInChat() != show)
        updateChatBehaviorSettings({.showModerationEventsInChat = show});
}
void DesktopCoreController::setShowPlatformBadgesInChat(bool show)
{
    if (_chatBehaviorSettings.showPlatformBadgesInChat() != show)
        updateChatBehaviorSettings({.showPlatformBadgesInChat = show});
}

bool DesktopCoreController::canConfigureTikTokPanels() const
{
    const TikTokRuntimeController &tiktok = *_wiring->tiktokRuntime;
    // A link that needs new authorization does not count as linked here. A test target is enough
    // by itself, without any link.
    return (tiktok.linkState().linked() && !tiktok.linkState().reauthorizationRequired()) ||
           tiktok.testTarget().has_value();
}

// A panel shows only if its setting is on and there is something to feed it: a usable TikTok link,
// a test target or the demo data. Losing the link hides the panel but keeps the setting, so it
// comes back with the link.
bool DesktopCoreController::showTopLikersPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showTopLikersPanel();
}
bool DesktopCoreController::showTopDonatorsPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showTopDonatorsPanel();
}
bool DesktopCoreController::showLiveViewersPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showLiveViewersPanel();
}
bool DesktopCoreController::shouldShowTopLikersPanel() const { return showTopLikersPanel(); }
bool DesktopCoreController::shouldShowTopDonatorsPanel() const { return showTopDonatorsPanel(); }
bool DesktopCoreController::shouldShowLiveViewersPanel() const { return showLiveViewersPanel(); }

// Shared by the three TikTok panel setters. They pass the raw setting as current, since the show
// getters also depend on the link and would report a hidden panel as switched off.
void DesktopCoreController::setTikTokPanelShown(bool show, bool current,
                                                std::optional<bool> ChatBehaviorSettings::Changes::*field)
{
    // Switching a panel on is refused while it could not appear; switching it off is always
    // possible.
    if (show && !canConfigureTikTokPanels() && !_demoData)
        return;
    // An unchanged value is still written if no choice has been recorded yet. Otherwise
    // initializeTikTokPanelVisibilityIfNeeded could later override a panel the user deliberately
    // left off.
    if (current == show && _chatBehaviorSettings.tiktokPanelVisibilityConfigured())
        return;
    ChatBehaviorSettings::Changes changes;
    changes.*field = show;
    changes.tiktokPanelVisibilityConfigured = true;
    updateChatBehaviorSettings(changes);
}

void DesktopCoreController::setShowTopLikersPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showTopLikersPanel(),
                        &ChatBehaviorSettings::Changes::showTopLikersPanel);
}
void DesktopCoreController::setShowTopDonatorsPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showTopDonatorsPanel(),
                        &ChatBehaviorSettings::Changes::showTopDonatorsPanel);
}
void DesktopCoreController::setShowLiveViewersPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showLiveViewersPanel(),
                        &ChatBehaviorSettings::Changes::showLiveViewersPanel);
}

void DesktopCoreController::initializeTikTokPanelVisibilityIfNeeded()
{
    // Applies the defaults once, when the panels first become available. The configured flag, set
    // here or by an explicit choice, makes later calls return at once.
    if (_disposed || !canConfigureTikTokPanels() || _chatBehaviorSettings.tiktokPanelVisibilityConfigured())
        return;
    ChatBehaviorSettings::Changes changes{.tiktokPanelVisibilityConfigured = true};
    // Only if all three panels are off are all three switched on. If even one is on, the existing
    // combination is kept and just the flag is set.
    if (!_chatBehaviorSettings.showTopLikersPanel() && !_chatBehaviorSettings.showTopDonatorsPanel() &&
        !_chatBehaviorSettings.showLiveViewersPanel()) {
        changes.showTopLikersPanel = true;
        changes.showTopDonatorsPanel = true;
        changes.showLiveViewersPanel = true;
    }
    updateChatBehaviorSettings(changes);
}

StreamPanelOrder DesktopCoreController::streamWorkspacePanelOrder() const
{
    return _chatBehaviorSettings.streamWorkspacePanelOrder();
}

void DesktopCoreController::swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second)
{
    StreamPanelOrder order = _chatBehaviorSettings.streamWorkspacePanelOrder();
    const qsizetype a = order.indexOf(first);
    const qsizetype b = order.indexOf(second);
    // indexOf gives -1 for a panel that is not in the order, which must not reach swapItemsAt.
    // Swapping a panel with itself would only cause a needless write.
    if (first == second || a < 0 || b < 0)
        return;
    order.swapItemsAt(a, b);
    updateChatBehaviorSettings({.streamWorkspacePanelOrder = order});
}

// The order is a flat list of four panels read as two columns: indexes 0 and 1 are the first
// column from top to bottom, 2 and 3 the second. Each branch must keep all four panels in it
// exactly once.
void DesktopCoreController::moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                                     StreamPanelDropZone zone)
{
    if (zone == StreamPanelDropZone::swap) {
        swapStreamWorkspacePanels(dragged, target);
        return;
    }
    const StreamPanelOrder current = _chatBehaviorSettings.streamWorkspacePanelOrder();
    const qsizetype from = current.indexOf(dragged);
    const qsizetype to = current.indexOf(target);
    // The index arithmetic below needs exactly four entries, so any other size is left untouched.
    if (from < 0 || to < 0 || current.size() != 4)
        return;
    StreamPanelOrder order = current;
    if (zone == StreamPanelDropZone::left || zone == StreamPanelDropZone::right) {
        // Side placement depends on which panels can be seen, so the visible ones are collected
        // from the same getters that take the TikTok link and the demo data into account.
        QSet<StreamWorkspacePanel> visible;
        if (shouldShowTopLikersPanel())
            visible << StreamWorkspacePanel::topLikers;
        if (shouldShowTopDonatorsPanel())
            visible << StreamWorkspacePanel::topDonators;
        if (shouldShowLiveViewersPanel())
            visible << StreamWorkspacePanel::liveViewers;
        if (showEventsPanel())
            visible << StreamWorkspacePanel::events;
        order = StreamWorkspaceSidePlacement::move(current, dragged, target, visible, zone);
    } else {
        const qsizetype targetColumn = to / 2;
        // Above means the top place of the target's column and below the bottom one. For a target
        // at index 3 the column is 1, so the destination is 2 or 3.
        const qsizetype destination = targetColumn * 2 + (zone == StreamPanelDropZone::above ? 0 : 1);
        if (from == destination)
            return;
        const qsizetype draggedColumn = from / 2;
        if (draggedColumn == targetColumn) {
            // Within one column the two panels change places: dragging A below B turns A, B, C, D
            // into B, A, C, D.
            order.swapItemsAt(from, destination);
        } else {
            // These are read from current, not from order, because the assignments below overwrite
            // the places they come from.
            const StreamWorkspacePanel targetTop = current[targetColumn * 2];
            const StreamWorkspacePanel targetBottom = current[targetColumn * 2 + 1];
            // The other panel in the dragged one's column: index 0 pairs with 1, and 3 with 2.
            const StreamWorkspacePanel partner = current[draggedColumn * 2 + (from % 2 == 0 ? 1 : 0)];
            if (zone == StreamPanelDropZone::above) {
                order[targetColumn * 2] = dragged;
                order[targetColumn * 2 + 1] = targetTop;
            } else {
                order[targetColumn * 2] = targetTop;
                order[targetColumn * 2 + 1] = dragged;
            }
            // The column that lost a panel is filled up again: its remaining panel moves to the
            // top and the target column's former bottom panel goes below. Dragging A above C turns
            // A, B, C, D into B, D, A, C; dragging it below C gives B, D, C, A.
            order[draggedColumn * 2] = partner;
            order[draggedColumn * 2 + 1] = targetBottom;
        }
    }
    // Side placement can return the same order, and then nothing is written.
    if (order == current)
        return;
    updateChatBehaviorSettings({.streamWorkspacePanelOrder = order});
}

void DesktopCoreController::setStreamerImportantMessagesVisible(bool visible)
{
    if (_streamerImportantMessagesVisible == visible)
        return;
    // Held only in this member and not passed to the chat settings, so unlike the panel options
    // above it queues no write.
    _streamerImportantMessagesVisible = visible;
    relayUpdate();
    notifyUnlessShutDown();
}
