#pragma once

#include "core/common/enum_names.h"
#include "core/platform/domain/stream_platform.h"
#include "features/widgets/domain/widget_settings.h"

#include <QList>

#include <optional>

// How a chat message sets its author and text: stacked on two lines or on
// one line ("inline"; the enumerator avoids the keyword).
enum class ChatMessageLayout { stacked, inlined };
enum class ChatPlatformMarkerStyle { dot, logo };

template <>
struct EnumNames<ChatMessageLayout> {
    static constexpr std::array<std::string_view, 2> names{"stacked", "inline"};
};

template <>
struct EnumNames<ChatPlatformMarkerStyle> {
    static constexpr std::array<std::string_view, 2> names{"dot", "logo"};
};

// The chat widget's settings: the platforms it shows, which parts of a
// message and which events it shows, and how messages flow. Every field is
// stored; decoding is strict (every key present, of its type and in range).
class ChatWidgetSettings final : public WidgetSettings {
public:
    struct Values {
        QList<StreamPlatform> platforms{StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::tiktok,
                                        StreamPlatform::kick};
        bool showAvatars = true;
        bool showUsernames = true;
        bool showPlatformIndicator = true;
        ChatPlatformMarkerStyle platformMarkerStyle = ChatPlatformMarkerStyle::dot;
        bool showBadges = true;
        bool showModeratorBadge = true;
        bool showSubscriberBadge = true;
        bool showMemberBadge = true;
        bool showVipBadge = true;
        bool showBroadcasterBadge = true;
        bool showVerifiedBadge = true;
        bool showFounderBadge = true;
        bool showOtherBadge = true;
        bool showEvents = true;
        bool showGifts = true;
        bool showSubscriptions = true;
        bool showFollows = true;
        bool showEventLabels = false;
        bool showGiftImages = true;
        bool showPinCountdown = true;
        ChatMessageLayout messageLayout = ChatMessageLayout::inlined;
        int messageLifetimeSeconds = 0;
        int maxVisibleMessages = 30;
        int topFadePercent = 18;
    };

    // What copyWith changes; an unset member keeps the value.
    struct Changes {
        std::optional<QList<StreamPlatform>> platforms{};
        std::optional<bool> showAvatars{};
        std::optional<bool> showUsernames{};
        std::optional<bool> showPlatformIndicator{};
        std::optional<ChatPlatformMarkerStyle> platformMarkerStyle{};
        std::optional<bool> showBadges{};
        std::optional<bool> showModeratorBadge{};
        std::optional<bool> showSubscriberBadge{};
        std::optional<bool> showMemberBadge{};
        std::optional<bool> showVipBadge{};
        std::optional<bool> showBroadcasterBadge{};
        std::optional<bool> showVerifiedBadge{};
        std::optional<bool> showFounderBadge{};
        std::optional<bool> showOtherBadge{};
        std::optional<bool> showEvents{};
        std::optional<bool> showGifts{};
        std::optional<bool> showSubscriptions{};
        std::optional<bool> showFollows{};
        std::optional<bool> showEventLabels{};
        std::optional<bool> showGiftImages{};
        std::optional<bool> showPinCountdown{};
        std::optional<ChatMessageLayout> messageLayout{};
        std::optional<int> messageLifetimeSeconds{};
        std::optional<int> maxVisibleMessages{};
        std::optional<int> topFadePercent{};
    };

    // The defaults.
    ChatWidgetSettings() = default;
    // Repeated platforms collapse to their first occurrence.
    explicit ChatWidgetSettings(Values values);

    // FormatException with the message of the first problem; a missing or
    // non-text layout or marker style fails with a plain type error.
    static ChatWidgetSettings fromJson(const Json &json);
    // The 25 keys in field order; platforms sorted by name.
    Json toJson() const override;
    ChatWidgetSettings copyWith(const Changes &changes) const;

    const Values &values() const { return _values; }
    const QList<StreamPlatform> &platforms() const { return _values.platforms; }
    bool showEvents() const { return _values.showEvents; }
    int messageLifetimeSeconds() const { return _values.messageLifetimeSeconds; }
    int maxVisibleMessages() const { return _values.maxVisibleMessages; }

private:
    Values _values;
};
