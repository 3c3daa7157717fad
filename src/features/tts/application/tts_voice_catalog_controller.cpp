/*
 * Loads the catalog of voices and tiers, narrows it to the chosen language and keeps the speech
 * preferences consistent with it. A load replaces the catalog, repairs or clears the global voice
 * and stores the result. The list queries all build on the language filter, while lookups by id
 * search the whole catalog. Selections ignore invalid or unchanged input, then update the
 * preferences in memory, signal the change and write to the store, in that order, so listeners see
 * a choice before it is saved.
 */
#include "features/tts/application/tts_voice_catalog_controller.h"

#include "core/common/lumora_exception.h"
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <algorithm>

TtsVoiceCatalogController::TtsVoiceCatalogController(CatalogSource source, TtsProviderPreferences preferences,
                                                     TtsProviderPreferencesStore &store, QObject *parent)
    : QObject(parent), _source(std::move(source)), _store(store), _preferences(std::move(preferences))
{
}

// The lambda holds the provider by reference and calls it on every load, so the provider must
// outlive this controller.
TtsVoiceCatalogController::TtsVoiceCatalogController(GatewayTtsProvider &hostedProvider,
                                                     TtsProviderPreferences preferences,
                                                     TtsProviderPreferencesStore &store, QObject *parent)
    : TtsVoiceCatalogController([&hostedProvider] { return hostedProvider.getVoices(); }, std::move(preferences),
                                store, parent)
{
}

void TtsVoiceCatalogController::notify()
{
    if (!_disposed)
        emit changed();
}

void TtsVoiceCatalogController::dispose()
{
    // This only silences the object. A load already under way is not cancelled and still updates
    // the fields and writes the preferences.
    _disposed = true;
    disconnect(this, nullptr, nullptr, nullptr);
}

QList<VoiceDescriptor> TtsVoiceCatalogController::filteredVoices() const
{
    // Without a usable language code nothing is filtered and the whole catalog counts as offered.
    const std::optional<QString> language = normalizeTtsLanguageCode(_preferences.globalLanguageCode());
    if (!language)
        return _voices;
    QList<VoiceDescriptor> filtered;
    for (const VoiceDescriptor &voice : _voices) {
        // Both sides are normalized before comparing, so differently written forms of one language
        // can match.
        const bool speaks = std::any_of(voice.languageCodes().begin(), voice.languageCodes().end(),
                                        [&](const QString &code) { return normalizeTtsLanguageCode(code) == language; });
        if (speaks)
            filtered.append(voice);
    }
    return filtered;
}

// Keeps catalog order and leaves out tiers without a voice in the current language, so a tier
// listed here has at least one voice for selectTier to pick.
QList<TtsVoiceTier> TtsVoiceCatalogController::selectableTiers() const
{
    const QList<VoiceDescriptor> filtered = filteredVoices();
    QList<TtsVoiceTier> selectable;
    for (const TtsVoiceTier &tier : _tiers) {
        if (std::any_of(filtered.begin(), filtered.end(), [&](const VoiceDescriptor &v) { return v.tierId() == tier.id; }))
            selectable.append(tier);
    }
    return selectable;
}

QList<VoiceDescriptor> TtsVoiceCatalogController::voicesForTier(const QString &tierId) const
{
    QList<VoiceDescriptor> result;
    for (const VoiceDescriptor &voice : filteredVoices()) {
        if (voice.tierId() == tierId)
            result.append(voice);
    }
    return result;
}

// Searches the unfiltered catalog on purpose: keepGlobalVoiceValid needs the tier of a voice that
// the current language no longer offers.
std::optional<VoiceDescriptor> TtsVoiceCatalogController::voiceById(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    for (const VoiceDescriptor &voice : _voices) {
        if (voice.id() == *id)
            return voice;
    }
    return std::nullopt;
}

std::optional<TtsVoiceTier> TtsVoiceCatalogController::tierById(const QString &id) const
{
    for (const TtsVoiceTier &tier : _tiers) {
        if (tier.id == id)
            return tier;
    }
    return std::nullopt;
}

bool TtsVoiceCatalogController::isOffered(const std::optional<QString> &id) const
{
    if (!id)
        return false;
    const QList<VoiceDescriptor> filtered = filteredVoices();
    return std::any_of(filtered.begin(), filtered.end(), [&](const VoiceDescriptor &v) { return v.id() == *id; });
}

// Tries the given voice, then the global one. For example, " a " gives "a" if that is offered;
// otherwise the global voice is used if offered, else none.
std::optional<QString> TtsVoiceCatalogController::resolveEffectiveVoice(const std::optional<QString> &voiceId) const
{
    if (voiceId) {
        const QString trimmed = voiceId->trimmed();
        if (isOffered(trimmed))
            return trimmed;
    }
    if (isOffered(_preferences.globalVoiceId()))
        return _preferences.globalVoiceId();
    return std::nullopt;
}

// Replaces a global voice that is no longer offered, preferring the first voice of the same tier,
// then the first of the language; with nothing offered the voice is cleared. It changes memory
// only, so the caller must write the preferences. Returns true only when the stored id changed.
bool TtsVoiceCatalogController::keepGlobalVoiceValid()
{
    const std::optional<QString> stored = _preferences.globalVoiceId();
    if (isOffered(stored))
        return false;
    std::optional<QString> candidate;
    if (const std::optional<VoiceDescriptor> known = voiceById(stored)) {
        const QList<VoiceDescriptor> sameTier = voicesForTier(known->tierId());
        if (!sameTier.isEmpty())
            candidate = sameTier.first().id();
    }
    if (!candidate) {
        const QList<VoiceDescriptor> filtered = filteredVoices();
        if (!filtered.isEmpty())
            candidate = filtered.first().id();
    }
    _preferences = _preferences.copyWith({.globalVoiceId = candidate});
    return candidate != stored;
}

QCoro::Task<void> TtsVoiceCatalogController::load(bool force)
{
    if (_loadInFlight) {
        // Callers arriving during a load share it, even with force set. The copy stays usable
        // after the member is reset, and no member is touched after the wait.
        const Completion running = *_loadInFlight;
        co_await running.wait();
        co_return;
    }
    // After an error this check does not apply, so a plain load() tries again.
    if (!force && (_status == TtsVoiceCatalogStatus::loaded || _status == TtsVoiceCatalogStatus::empty))
        co_return;
    const Completion mine;
    _loadInFlight = mine;
    const quint64 generation = ++_loadGeneration;
    const LifetimeToken alive = _lifetime.token();
    co_await runLoad();
    // The controller may have been destroyed during the wait, so the token is tested before any
    // member is read. Resetting before completing lets a resumed waiter start a new load instead
    // of joining the finished one.
    if (alive && _loadGeneration == generation)
        _loadInFlight.reset();
    mine.complete();
}

QCoro::Task<void> TtsVoiceCatalogController::runLoad()
{
    const LifetimeToken alive = _lifetime.token();
    _status = TtsVoiceCatalogStatus::loading;
    _errorText.reset();
    notify();
    try {
        QCoro::Task<TtsVoiceCatalog> fetch = _source();
        const TtsVoiceCatalog catalog = co_await std::move(fetch);
        if (!alive)
            co_return;
        _voices = catalog.voices;
        _tiers = catalog.tiers;
        if (!_voices.isEmpty()) {
            _status = TtsVoiceCatalogStatus::loaded;
            keepGlobalVoiceValid();
            // The local copy keeps the written value fixed while the coroutine is suspended, even
            // if a selection replaces the preferences meanwhile.
            const TtsProviderPreferences written = _preferences;
            co_await _store.write(written);
        } else {
            _status = TtsVoiceCatalogStatus::empty;
            if (_preferences.globalVoiceId()) {
                // An empty catalog cannot contain the stored voice, so it is cleared; without a
                // stored voice there is nothing to write.
                _preferences = _preferences.copyWith({.globalVoiceId = std::optional<QString>()});
                const TtsProviderPreferences written = _preferences;
                co_await _store.write(written);
            }
        }
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        // Reached by a failed fetch, which leaves the earlier voices and tiers in place, and also
        // by a failed write after they were replaced.
        _status = TtsVoiceCatalogStatus::error;
        _errorText = failureMessage(error);
    }
    if (alive)
        notify();
}

// A failed write reaches the caller as an exception, while the new value stays in memory.
QCoro::Task<void> TtsVoiceCatalogController::change(TtsProviderPreferences::Changes changes)
{
    _preferences = _preferences.copyWith(changes);
    notify();
    const TtsProviderPreferences written = _preferences;
    co_await _store.write(written);
}

QCoro::Task<void> TtsVoiceCatalogController::selectProvider(QString providerId)
{
    if (providerId != tts_provider_ids::hosted() && providerId != tts_provider_ids::gemini()
        && providerId != tts_provider_ids::windows())
        co_return;
    // Choosing the provider already in use is still written once if it had not been chosen
    // explicitly before.
    if (_preferences.globalProviderId() == providerId && _preferences.providerSelectionExplicit())
        co_return;
    TtsProviderPreferences::Changes changes{.globalProviderId = providerId, .providerSelectionExplicit = true};
    co_await change(changes);
}

QCoro::Task<void> TtsVoiceCatalogController::selectVoice(QString voiceId)
{
    if (!isOffered(voiceId) || _preferences.globalVoiceId() == voiceId)
        co_return;
    TtsProviderPreferences::Changes changes{.globalVoiceId = std::optional<QString>(voiceId)};
    co_await change(changes);
}

QCoro::Task<void> TtsVoiceCatalogController::selectWindowsVoice(QString voiceId)
{
    // Only the prefix is checked here; these voices are not looked up in the loaded catalog.
    if (!voiceId.startsWith(tts_provider_ids::windowsVoicePrefix()) || _preferences.windowsVoiceId() == voiceId)
        co_return;
    TtsProviderPreferences::Changes changes{.windowsVoiceId = std::optional<QString>(voiceId)};
    co_await change(changes);
}

QCoro::Task<void> TtsVoiceCatalogController::selectTier(QString tierId)
{
    // Choosing the current tier again keeps the current voice instead of jumping to the tier's
    // first one.
    const std::optional<VoiceDescriptor> current = voiceById(_preferences.globalVoiceId());
    if (current && current->tierId() == tierId && isOffered(current->id()))
        co_return;
    const QList<VoiceDescriptor> candidates = voicesForTier(tierId);
    if (candidates.isEmpty())
        co_return;
    const QString first = candidates.first().id();
    co_await selectVoice(first);
}

QCoro::Task<void> TtsVoiceCatalogController::selectLanguage(QString languageCode)
{
    const std::optional<QString> normalized = normalizeTtsLanguageCode(languageCode);
    if (!normalized || normalized == _preferences.globalLanguageCode())
        co_return;
    // The language must be set before the voice is checked, because the check filters by it. Both
    // changes then share one signal and one write.
    _preferences = _preferences.copyWith({.globalLanguageCode = normalized});
    keepGlobalVoiceValid();
    notify();
    const TtsProviderPreferences written = _preferences;
    co_await _store.write(written);
}

QCoro::Task<void> TtsVoiceCatalogController::selectWindowsRate(int rate)
{
    // Clamping comes before the comparison, so a rate above the maximum writes nothing when the
    // maximum is already stored.
    const int clamped = std::clamp(rate, TtsProviderPreferences::minWindowsRate, TtsProviderPreferences::maxWindowsRate);
    if (clamped == _preferences.windowsRate())
        co_return;
    TtsProviderPreferences::Changes changes{.windowsRate = clamped};
    co_await change(changes);
}

QCoro::Task<void> TtsVoiceCatalogController::markMainTtsSetupPromptShown()
{
    if (_preferences.mainTtsSetupPromptShown())
        co_return;
    TtsProviderPreferences::Changes changes{.mainTtsSetupPromptShown = true};
    co_await change(changes);
}
