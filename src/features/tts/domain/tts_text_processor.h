#pragma once

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/policy/domain/public_text_sanitizer.h"
#include "features/tts/domain/tts_text_settings.h"

#include <QString>

// Turns chat messages into text a speech engine reads well and wraps it into
// the spoken line. Holds nothing but the link placeholder of the streamer's
// language: every operation is a pure function of its arguments.
class TtsTextProcessor {
public:
    TtsTextProcessor() = default;

    // What the address filter leaves in place of a web address ("[ссылка]"
    // until the streamer's language gives its own).
    const QString &urlPlaceholder() const { return _sanitizer.placeholder(); }
    void setUrlPlaceholder(const QString &placeholder) { _sanitizer = PublicTextSanitizer(placeholder); }

    // The cleaned text of a chat message; may be empty.
    QString processMessage(const ChatMessagePayload &payload, const TtsTextSettings &settings) const;

    // The spoken line for a processed message of a viewer on a platform.
    QString renderUtterance(bool followUp, StreamPlatform platform, const QString &message,
                            const TtsTextSettings &settings, const ResolvedPlatformUser &user) const;
    // The spoken line for any speaker name (the summary voice passes its assistant's name).
    QString renderUtteranceForIdentity(bool followUp, const QString &displayName, const QString &platformLabel,
                                       const QString &message, const TtsTextSettings &settings) const;

    // The pieces of processMessage, exposed for the settings preview and tests.
    static QString speakableToken(const QString &code);
    static QString removeEmoji(const QString &text);
    static QString collapseRepeatedLetters(const QString &text, int limit);
    static QString shortenPunctuation(const QString &text, int limit);
    static QString removeSpecialCharacters(const QString &text);
    static QString speechSafeText(const QString &text);
    static QString speechSafeName(const QString &name);

private:
    PublicTextSanitizer _sanitizer;
};
