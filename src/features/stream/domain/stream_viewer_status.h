#pragma once

#include <QList>
#include <QString>

// What a chat row flags about a viewer and a message, before any widget.
struct StreamViewerStatusFlags {
    bool speechEnabled = true;
    bool widgetMessagesEnabled = true;
    bool musicRequestsEnabled = true;
    bool speechBlockedForMessage = false;
    bool blockedFromChatWidget = false;
    bool spam = false;
    bool blacklisted = false;
};

// One status icon: its asset, the localization key of its tooltip and its
// tone (warning when only this message is affected, else danger).
struct StreamStatusIndicator {
    QString asset;
    QString tooltipKey;
    bool warningTone = false;

    bool operator==(const StreamStatusIndicator &) const = default;
};

// The icons in their order: speech, chat widget, music, filter. A viewer's
// own switch wins over the message's block of the same kind.
QList<StreamStatusIndicator> streamViewerStatusIndicators(const StreamViewerStatusFlags &flags);
