#pragma once

#include <QMetaType>

// The streamer's policy verdict stored with every event. The defaults are
// what a stored verdict without the field reads as.
struct EventPolicyDecision {
    bool visibleInChatWidget = true;
    bool ttsAllowed = true;
    bool summaryAllowed = true;
    bool flaggedAsSpam = false;
    bool blacklistedWord = false;
};

Q_DECLARE_METATYPE(EventPolicyDecision)
