/*
 * Builds the list of summary voices on offer and decides which one is to be used. Language codes
 * are cut to their primary part before they are matched, and summaryVoiceOptions() turns the
 * matching hosted voices and the Gemini voices into pairs of id and label. Choosing, switching and
 * repairing all take such a list and return the voice for the caller to store. The prefix of a
 * voice id alone decides its provider, and the one state kept is the voice remembered for each
 * provider.
 */
#include "app/runtime/summary_voice_selection.h"

#include "features/tts/domain/tts_provider_ids.h"

#include <algorithm>

namespace {

QString summaryVoicePrimaryLanguage(const QString &code)
{
    QString text = code.trimmed().toLower();
    // The first separator of either kind ends the primary part; indexOf() gives -1 for a missing
    // one. "zh-Hant_TW" has 2 and 7 and is cut at 2 to "zh"; "pt_br" has -1 and 2 and gives "pt";
    // "en" has neither and stays whole.
    const qsizetype cut = [&] {
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        const qsizetype underscore = text.indexOf(QLatin1Char('_'));
        if (dash < 0)
            return underscore;
        if (underscore < 0)
            return dash;
        return std::min(dash, underscore);
    }();
    if (cut >= 0)
        text.truncate(cut);
    return text.trimmed();
}

bool isGeminiSummaryVoice(const QString &id)
{
    return id.startsWith(tts_provider_ids::geminiVoicePrefix());
}

QString summaryVoiceLabelSeparator()
{
    return QStringLiteral(" · ");
}

} // namespace

QString summaryVoiceProviderIdFor(const std::optional<QString> &voiceId)
{
    return voiceId && isGeminiSummaryVoice(*voiceId) ? tts_provider_ids::gemini() : tts_provider_ids::hosted();
}

QString effectiveSummaryLanguageCode(const QString &summaryLanguageCode, const QString &applicationLanguageCode)
{
    QString code = summaryLanguageCode.trimmed().toLower();
    // Only "auto" falls back to the application's language; an empty code stays empty.
    if (code == QLatin1String("auto"))
        code = applicationLanguageCode.trimmed().toLower();
    return summaryVoicePrimaryLanguage(code);
}

QList<SummaryVoiceOption> summaryVoiceOptions(const QString &language, const SummaryVoiceSources &sources)
{
    QList<VoiceDescriptor> hosted;
    for (const VoiceDescriptor &voice : sources.hostedVoices) {
        for (const QString &code : voice.languageCodes()) {
            // `language` is compared as given, so it must already be a lower-case primary code, as
            // effectiveSummaryLanguageCode() returns it: "pt-BR" would match nothing. The break
            // keeps a voice with both "en-US" and "en-GB" from being listed twice.
            if (summaryVoicePrimaryLanguage(code) == language) {
                hosted.append(voice);
                break;
            }
        }
    }
    const bool showTiers = sources.hostedTiers.size() > 1;
    QHash<QString, int> shortNameCounts;
    // Counted over the matching voices only, so a namesake in another language does not bring the
    // region into the label.
    for (const VoiceDescriptor &voice : hosted)
        ++shortNameCounts[voice.shortName()];

    QList<SummaryVoiceOption> options;
    options.reserve(hosted.size() + (sources.geminiKeyStored ? sources.geminiVoices.size() : 0));
    for (const VoiceDescriptor &voice : hosted) {
        QString label = voice.shortName();
        if (shortNameCounts.value(voice.shortName()) > 1) {
            // Two voices of the same short name with regions "US" and "GB" end in " · US" and " ·
            // UK". A voice without a region keeps the bare name.
            if (const std::optional<QString> region = voice.regionCode()) {
                label += summaryVoiceLabelSeparator()
                         + (*region == QLatin1String("GB") ? QStringLiteral("UK") : *region);
            }
        }
        if (showTiers) {
            // The raw tier id stands in when no listed tier has it.
            QString tierLabel = voice.tierId();
            for (const TtsVoiceTier &tier : sources.hostedTiers) {
                if (tier.id == voice.tierId()) {
                    tierLabel = tier.label;
                    break;
                }
            }
            label += summaryVoiceLabelSeparator() + tierLabel;
        }
        options.append(SummaryVoiceOption{voice.id(), label});
    }
    if (sources.geminiKeyStored) {
        for (const GeminiVoice &voice : sources.geminiVoices)
            options.append(SummaryVoiceOption{voice.id, QStringLiteral("Gemini · ") + voice.label});
    }
    return options;
}

QString summaryVoiceLabel(const QString &voiceId, const QList<SummaryVoiceOption> &options,
                          const QList<VoiceDescriptor> &hostedVoices)
{
    // The offered list comes first because its labels carry region and tier; the hosted catalog is
    // searched only for ids that are not on offer.
    for (const SummaryVoiceOption &option : options) {
        if (option.id == voiceId)
            return option.label;
    }
    for (const VoiceDescriptor &voice : hostedVoices) {
        if (voice.id() == voiceId)
            return voice.shortName() + QStringLiteral(" (unavailable for language)");
    }
    return voiceId + QStringLiteral(" (unavailable)");
}

std::optional<QString> resolveSummaryVoiceSelection(const QStringList &offeredIds, TtsVoiceCatalogStatus status,
                                                    const std::optional<QString> &currentId)
{
    std::optional<QString> current;
    if (currentId && !currentId->trimmed().isEmpty())
        current = currentId->trimmed();
    // An empty hosted catalog is a final answer too: a Gemini option can then still be selected,
    // or the voice cleared.
    if (status != TtsVoiceCatalogStatus::loaded && status != TtsVoiceCatalogStatus::empty)
        return current;
    QStringList offered;
    for (const QString &id : offeredIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            offered.append(trimmed);
    }
    if (current && offered.contains(*current))
        return current;
    if (!offered.isEmpty())
        return offered.first();
    return std::nullopt;
}

std::optional<QString> SummaryVoiceSelection::chooseVoice(const QString &voiceId,
                                                          const QList<SummaryVoiceOption> &options)
{
    const QString id = voiceId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const bool offered = std::any_of(options.begin(), options.end(),
                                     [&](const SummaryVoiceOption &option) { return option.id == id; });
    // A refused id leaves the remembered voices as they were.
    if (!offered)
        return std::nullopt;
    _voiceByProvider.insert(summaryVoiceProviderIdFor(id), id);
    return id;
}

SummaryVoiceSelection::ProviderSwitch SummaryVoiceSelection::switchProvider(
    const QString &providerId, const std::optional<QString> &currentVoiceId,
    const QList<SummaryVoiceOption> &options, bool geminiKeyStored)
{
    const bool toGemini = providerId == tts_provider_ids::gemini();
    if (!toGemini && providerId != tts_provider_ids::hosted())
        return {};
    if (toGemini && !geminiKeyStored)
        return {};

    ProviderSwitch result;
    // Set before the provider comparison, so choosing Gemini while it is already in use still asks
    // for a refresh, with no voice to store.
    result.refreshGeminiVoices = toGemini;
    const QString currentProvider = summaryVoiceProviderIdFor(currentVoiceId);
    if (providerId == currentProvider)
        return result;

    // The voice being left is remembered as it stands, even if it is not on offer now; whether it
    // can be used is checked on the way back.
    if (currentVoiceId && !currentVoiceId->isEmpty())
        _voiceByProvider.insert(currentProvider, *currentVoiceId);
    QStringList candidates;
    for (const SummaryVoiceOption &option : options) {
        if (isGeminiSummaryVoice(option.id) == toGemini)
            candidates.append(option.id);
    }
    if (candidates.isEmpty())
        return {}; // nothing to switch to: no refresh either
    const QString remembered = _voiceByProvider.value(providerId);
    // The first option of the provider is taken when nothing is remembered for it or the
    // remembered voice is no longer offered.
    const QString voice = candidates.contains(remembered) ? remembered : candidates.first();
    // Going through chooseVoice() also records the voice under the new provider.
    result.voiceToStore = chooseVoice(voice, options);
    return result;
}

std::optional<std::optional<QString>> SummaryVoiceSelection::repairedVoice(
    const std::optional<QString> &storedVoiceId, const QList<SummaryVoiceOption> &options,
    TtsVoiceCatalogStatus status, bool geminiKeyStored)
{
    const std::optional<QString> current =
        storedVoiceId ? std::optional<QString>(storedVoiceId->trimmed()) : std::nullopt;
    // Holds even when `options` lacks the voice. Without a key, a Gemini id is resolved like any
    // other and, once the catalog has answered, gives way to the first offered voice if it is not
    // on offer itself.
    if (current && isGeminiSummaryVoice(*current) && geminiKeyStored)
        return std::nullopt;
    QStringList offered;
    offered.reserve(options.size());
    for (const SummaryVoiceOption &option : options)
        offered.append(option.id);
    const std::optional<QString> selection = resolveSummaryVoiceSelection(offered, status, current);
    // Compared after trimming, so spaces around a stored id alone cause no write. A stored blank
    // becomes an empty text here but resolves to a voice or to none, so it counts as a change
    // whatever the catalog status.
    if (selection == current)
        return std::nullopt;
    return std::optional<std::optional<QString>>(selection);
}
