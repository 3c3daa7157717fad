#pragma once

#include "core/common/json.h"
#include "features/stream/domain/stream_workspace_panel.h"

#include <optional>

// The live workspace's stored layout and chat display options: which side
// panels show, how the four movable panels are arranged, the sizes the
// streamer dragged and a few chat options. Stored in
// "chat_behavior_preferences.json"; the application controller is its only
// writer and replaces the whole value on every change.
class ChatBehaviorSettings {
public:
    static constexpr double defaultPanelWidth = 248;
    static constexpr double defaultNotesWidth = 320;

    // An absent field keeps its value. A height once set cannot be cleared
    // back to none this way.
    struct Changes {
        std::optional<bool> showModerationEventsInChat = std::nullopt;
        std::optional<bool> speakModerationEvents = std::nullopt;
        std::optional<bool> showEventsPanel = std::nullopt;
        std::optional<bool> showNotesPanel = std::nullopt;
        std::optional<bool> showTwitchSharedChatMessages = std::nullopt;
        std::optional<bool> showPlatformBadgesInChat = std::nullopt;
        std::optional<bool> showTopLikersPanel = std::nullopt;
        std::optional<bool> showTopDonatorsPanel = std::nullopt;
        std::optional<bool> showLiveViewersPanel = std::nullopt;
        std::optional<bool> tiktokPanelVisibilityConfigured = std::nullopt;
        std::optional<double> streamRankingsWidth = std::nullopt;
        std::optional<double> streamLiveColumnWidth = std::nullopt;
        std::optional<double> streamMusicWidth = std::nullopt;
        std::optional<double> streamNotesWidth = std::nullopt;
        std::optional<double> streamImportantWidth = std::nullopt;
        std::optional<double> streamTopLikersHeight = std::nullopt;
        std::optional<double> streamLiveViewersHeight = std::nullopt;
        std::optional<StreamPanelOrder> streamWorkspacePanelOrder = std::nullopt;
    };

    // The defaults.
    ChatBehaviorSettings() = default;

    bool showModerationEventsInChat() const { return _showModerationEventsInChat; }
    bool speakModerationEvents() const { return _speakModerationEvents; }
    bool showEventsPanel() const { return _showEventsPanel; }
    bool showNotesPanel() const { return _showNotesPanel; }
    bool showTwitchSharedChatMessages() const { return _showTwitchSharedChatMessages; }
    bool showPlatformBadgesInChat() const { return _showPlatformBadgesInChat; }
    // The three TikTok panels show only while the application offers them.
    bool showTopLikersPanel() const { return _showTopLikersPanel; }
    bool showTopDonatorsPanel() const { return _showTopDonatorsPanel; }
    bool showLiveViewersPanel() const { return _showLiveViewersPanel; }
    bool tiktokPanelVisibilityConfigured() const { return _tiktokPanelVisibilityConfigured; }
    // Widths as stored: read without a range; the controller clamps on use.
    double streamRankingsWidth() const { return _streamRankingsWidth; }
    double streamLiveColumnWidth() const { return _streamLiveColumnWidth; }
    double streamMusicWidth() const { return _streamMusicWidth; }
    double streamNotesWidth() const { return _streamNotesWidth; }
    double streamImportantWidth() const { return _streamImportantWidth; }
    // None leaves the upper panel's height to the layout.
    std::optional<double> streamTopLikersHeight() const { return _streamTopLikersHeight; }
    std::optional<double> streamLiveViewersHeight() const { return _streamLiveViewersHeight; }
    // Slots 0 and 1: upper and lower panel of the left column; 2 and 3 of
    // the right one. Always each of the four panels once.
    const StreamPanelOrder &streamWorkspacePanelOrder() const { return _streamWorkspacePanelOrder; }

    // Throws ArgumentError for a panel order that does not hold each of the
    // four panels exactly once, so a value never carries a broken one.
    ChatBehaviorSettings copyWith(const Changes &changes) const;

    // The eighteen fields under their own names, in field order.
    Json toJson() const;
    // Never fails: each field falls back to its default on its own.
    static ChatBehaviorSettings fromJson(const Json &json);

    friend bool operator==(const ChatBehaviorSettings &, const ChatBehaviorSettings &) = default;

private:
    bool _showModerationEventsInChat = false;
    bool _speakModerationEvents = false;
    bool _showEventsPanel = true;
    bool _showNotesPanel = false;
    bool _showTwitchSharedChatMessages = true;
    bool _showPlatformBadgesInChat = true;
    bool _showTopLikersPanel = false;
    bool _showTopDonatorsPanel = false;
    bool _showLiveViewersPanel = false;
    bool _tiktokPanelVisibilityConfigured = false;
    double _streamRankingsWidth = defaultPanelWidth;
    double _streamLiveColumnWidth = defaultPanelWidth;
    double _streamMusicWidth = defaultPanelWidth;
    double _streamNotesWidth = defaultNotesWidth;
    double _streamImportantWidth = defaultPanelWidth;
    std::optional<double> _streamTopLikersHeight;
    std::optional<double> _streamLiveViewersHeight;
    StreamPanelOrder _streamWorkspacePanelOrder = defaultStreamPanelOrder();
};

size_t qHash(const ChatBehaviorSettings &settings, size_t seed = 0);

// Whether the order holds each of the four panels exactly once.
bool isCompleteStreamPanelOrder(const StreamPanelOrder &order);
