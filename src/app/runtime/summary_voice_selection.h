#pragma once

#include "features/tts/domain/gemini_tts_settings.h"
#include "features/tts/domain/tts_voice_catalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which voice the AI summary speaks with: a hosted voice in the summary's
// language or one of the streamer's Gemini voices. Pure rules; the
// application controller reads its settings, the voice catalog and the
// Gemini key, asks these functions, and stores what they choose.

struct SummaryVoiceOption {
    QString id;
    QString label;

    friend bool operator==(const SummaryVoiceOption &, const SummaryVoiceOption &) = default;
};

// "gemini" for a "gemini:" voice id, else "lumora-standard" (none included).
QString summaryVoiceProviderIdFor(const std::optional<QString> &voiceId);

// The summary's language, or the application's when it is "auto"; only the
// primary part ("pt-BR" and "pt_br" give "pt").
QString effectiveSummaryLanguageCode(const QString &summaryLanguageCode, const QString &applicationLanguageCode);

// What the summary voice choices offer.
struct SummaryVoiceSources {
    QList<VoiceDescriptor> hostedVoices; // the whole hosted catalog, in its order
    QList<TtsVoiceTier> hostedTiers;     // every tier of the catalog
    bool geminiKeyStored = false;
    QList<GeminiVoice> geminiVoices;
};

// Hosted voices of `language` first (labelled by short name, region when the
// short name repeats, tier when the catalog has several), then the Gemini
// voices while a key is stored.
QList<SummaryVoiceOption> summaryVoiceOptions(const QString &language, const SummaryVoiceSources &sources);

// The label of an offered voice; otherwise "<short name> (unavailable for
// language)" for a hosted voice of another language, else "<id> (unavailable)".
QString summaryVoiceLabel(const QString &voiceId, const QList<SummaryVoiceOption> &options,
                          const QList<VoiceDescriptor> &hostedVoices);

// Keeps the current voice while the catalog is not there (idle, loading,
// failed); otherwise the current voice when offered, else the first offered
// one, else none.
std::optional<QString> resolveSummaryVoiceSelection(const QStringList &offeredIds, TtsVoiceCatalogStatus status,
                                                    const std::optional<QString> &currentId);

// The summary voice choices of one account: remembers the last voice chosen
// per provider (in memory only) so switching back restores it. Each method
// answers the voice to store, or none when the request changes nothing; the
// caller stores it in the summary settings and tells the summary voice.
class SummaryVoiceSelection {
public:
    struct ProviderSwitch {
        std::optional<QString> voiceToStore;
        // "gemini" was chosen: refresh the Gemini voice list (not awaited).
        bool refreshGeminiVoices = false;
    };

    const QHash<QString, QString> &summaryVoiceByProvider() const { return _voiceByProvider; }

    // A trimmed, offered id is remembered under its provider and returned.
    std::optional<QString> chooseVoice(const QString &voiceId, const QList<SummaryVoiceOption> &options);

    // Only "gemini" (with a key stored) and "lumora-standard" are accepted.
    ProviderSwitch switchProvider(const QString &providerId, const std::optional<QString> &currentVoiceId,
                                  const QList<SummaryVoiceOption> &options, bool geminiKeyStored);

    // The repair after the catalog or the language changed: the voice to
    // store (an inner none clears it) when it differs from the current one.
    // A Gemini voice is left alone while a key is stored.
    static std::optional<std::optional<QString>> repairedVoice(const std::optional<QString> &storedVoiceId,
                                                               const QList<SummaryVoiceOption> &options,
                                                               TtsVoiceCatalogStatus status, bool geminiKeyStored);

private:
    QHash<QString, QString> _voiceByProvider;
};
