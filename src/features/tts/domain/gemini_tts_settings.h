#pragma once

#include "core/common/json.h"

#include <QList>
#include <QString>

#include <optional>

// One Gemini voice as offered to the streamer: "gemini:" and the voice name.
struct GeminiVoice {
    QString id;
    QString label;

    friend bool operator==(const GeminiVoice &, const GeminiVoice &) = default;
};

// The 30 voices that are always offered, labelled "<name> · <trait>".
const QList<GeminiVoice> &builtInGeminiVoices();
// 1 to 160 ASCII letters, digits, "_", ".", "/" and "-".
bool isValidGeminiVoiceName(const QString &name);

// The streamer's Gemini choices, kept in "gemini_tts_settings.json". The
// API key is not part of it: it lives only in the credential store.
class GeminiTtsSettings {
public:
    static constexpr int version = 2;
    static QString defaultModel() { return QStringLiteral("gemini-3.8-flash-lite-tts"); }
    static QStringList supportedModels()
    {
        return {QStringLiteral("gemini-3.8-flash-lite-tts"), QStringLiteral("gemini-3.8-flash-tts")};
    }
    static QString defaultChatVoiceId() { return QStringLiteral("gemini:Kore"); }

    GeminiTtsSettings() = default;

    bool providerAdded() const { return _providerAdded; }
    bool providerExpanded() const { return _providerExpanded; }
    const QString &model() const { return _model; }
    const QString &chatVoiceId() const { return _chatVoiceId; }
    const QString &chatStyle() const { return _chatStyle; }
    const QString &summaryStyle() const { return _summaryStyle; }

    struct Changes {
        std::optional<QString> model = std::nullopt;
        std::optional<QString> chatVoiceId = std::nullopt;
        std::optional<QString> chatStyle = std::nullopt;
        std::optional<QString> summaryStyle = std::nullopt;
        std::optional<bool> providerAdded = std::nullopt;
        std::optional<bool> providerExpanded = std::nullopt;
    };
    GeminiTtsSettings copyWith(const Changes &changes) const;

    Json toJson() const;
    // Field by field; strings are taken untrimmed; never fails.
    static GeminiTtsSettings fromJson(const Json &json);

    friend bool operator==(const GeminiTtsSettings &, const GeminiTtsSettings &) = default;

private:
    bool _providerAdded = false;
    bool _providerExpanded = true;
    QString _model = defaultModel();
    QString _chatVoiceId = defaultChatVoiceId();
    QString _chatStyle;
    QString _summaryStyle;
};
