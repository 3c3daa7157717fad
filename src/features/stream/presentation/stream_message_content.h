#pragma once

#include "core/events/domain/platform_user.h"
#include "features/stream/domain/stream_viewer_status.h"
#include "core/events/domain/unified_event.h"
#include "core/live/domain/message_moderation_state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class LumoraText;
class StreamBlacklistSelectionArea;
class StreamMessageBody;
class StreamUserBadges;
class StreamUserStatusIcons;
struct StreamViewContext;

// A chat message's header line (name, status icons, moderation marker,
// badges, shared-chat source, the platform's name under a custom name) over
// its body, whose text is selectable with the blacklist menu.
class StreamMessageContent final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        UnifiedEvent event;
        PlatformUser viewer; // resolved
        bool speechEnabled = true;
        bool widgetMessagesEnabled = true;
        bool musicRequestsEnabled = true;
        bool showBadges = true;
        MessageModerationDisposition disposition = MessageModerationDisposition::visible;
        bool spoilerRevealed = false;
        std::function<void()> onReveal;
        std::function<QCoro::Task<void>()> addToNotes;
        QString hideShowLabel;
        std::function<QCoro::Task<void>()> hideOrRestore;
    };

    StreamMessageContent(const StreamViewContext &context, Inputs inputs, QWidget *parent = nullptr);

    // Shows another message, as the constructor would, when its header
    // holds the same parts besides the names (the common case: no status,
    // marker or shared source, the same badges) and its body shows text;
    // false, changing nothing, otherwise.
    bool showMessage(const StreamViewContext &context, Inputs inputs);

    StreamUserStatusIcons *statusIcons() const { return _statusIcons; }
    // The eye-off marker's tooltip; empty for a visible message.
    const QString &moderationMarkerTooltip() const { return _markerTooltip; }
    StreamUserBadges *badges() const { return _badges; }
    bool showsBadgeSeparator() const { return _badgeSeparator; }
    StreamMessageBody *body() const { return _body; }
    StreamBlacklistSelectionArea *selectionArea() const { return _selection; }

private:
    // What the header shows besides the names.
    struct HeaderShape {
        bool showStatus = false;
        QList<StreamStatusIndicator> indicators;
        MessageModerationDisposition disposition = MessageModerationDisposition::visible;
        QList<PlatformUserBadge> badges; // those shown
        std::optional<QString> sharedSource;
        // Where the badges or the source show: they take its look.
        std::optional<StreamPlatform> platform;
        bool platformName = false; // the platform's name under a custom one
        // The translated words it shows (tooltips, "From"): another
        // language builds the header anew.
        QStringList texts;

        bool operator==(const HeaderShape &other) const;
    };
    static HeaderShape headerShapeOf(const StreamViewContext &context, const Inputs &inputs);
    static QString markerTooltipOf(const StreamViewContext &context, MessageModerationDisposition disposition);
    static StreamViewerStatusFlags statusFlagsOf(const Inputs &inputs);
    void setActions(const StreamViewContext &context, Inputs &inputs);

    HeaderShape _shape;
    StreamPlatform _platform;
    LumoraText *_name = nullptr;
    LumoraText *_platformName = nullptr;
    StreamUserStatusIcons *_statusIcons = nullptr;
    QString _markerTooltip;
    StreamUserBadges *_badges = nullptr;
    bool _badgeSeparator = false;
    StreamMessageBody *_body = nullptr;
    StreamBlacklistSelectionArea *_selection = nullptr;
};
