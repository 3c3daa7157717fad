/*
 * Turns the flags into an ordered icon list, testing speech, chat widget, music and filter in
 * turn.
 */
#include "features/stream/domain/stream_viewer_status.h"

QList<StreamStatusIndicator> streamViewerStatusIndicators(const StreamViewerStatusFlags &flags)
{
    QList<StreamStatusIndicator> icons;
    const QString voice = QStringLiteral("assets/svg/voice.svg");
    const QString chat = QStringLiteral("assets/svg/chat.svg");
    if (!flags.speechEnabled)
        icons.append({voice, QStringLiteral("ui.voiceoverDisabled_6dd846"), false});
    else if (flags.speechBlockedForMessage)
        icons.append({voice, QStringLiteral("ui.voiceoverBlockedForThisMessage_3d65ab"), true});
    if (!flags.widgetMessagesEnabled)
        icons.append({chat, QStringLiteral("ui.chatWidgetDisabled_f5d063"), false});
    else if (flags.blockedFromChatWidget)
        icons.append({chat, QStringLiteral("ui.messageBlockedFromChatWidget_02ff83"), true});
    // Music has no flag for a single message, so it has no icon in the warning tone.
    if (!flags.musicRequestsEnabled)
        icons.append({QStringLiteral("assets/svg/music.svg"), QStringLiteral("ui.musicRequestsDisabled_4314b8"), false});
    // Both flags share one icon; when both are set, the blacklist tooltip is used.
    if (flags.blacklisted || flags.spam)
        icons.append({QStringLiteral("assets/svg/blocked.svg"),
                      flags.blacklisted ? QStringLiteral("ui.blacklistedMessage_9d2ef6")
                                        : QStringLiteral("ui.spamMessage_7cd36c"),
                      false});
    // Default flags arrive here with an empty list, and each test above adds at most one icon.
    return icons;
}
