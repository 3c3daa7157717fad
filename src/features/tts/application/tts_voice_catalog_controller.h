#pragma once

#include "core/common/lifetime_guard.h"
#include "features/tts/data/tts_provider_preferences_store.h"
#include "features/tts/domain/tts_provider_preferences.h"
#include "features/tts/domain/tts_voice_catalog.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

class GatewayTtsProvider;

// The streamer's global speech choices and the hosted voice catalog,
// filtered by the chosen speech language. Every change emits changed()
// first and then writes the whole preference file; the change's task fails
// when that write fails (the new value stays). After dispose() nothing is
// announced any more.
class TtsVoiceCatalogController : public QObject {
    Q_OBJECT
public:
    // Where the hosted catalog comes from (the hosted provider's getVoices()).
    using CatalogSource = std::function<QCoro::Task<TtsVoiceCatalog>()>;

    TtsVoiceCatalogController(CatalogSource source, TtsProviderPreferences preferences,
                              TtsProviderPreferencesStore &store, QObject *parent = nullptr);
    TtsVoiceCatalogController(GatewayTtsProvider &hostedProvider, TtsProviderPreferences preferences,
                              TtsProviderPreferencesStore &store, QObject *parent = nullptr);

    // At most one load runs; a second call gets the running one. Without
    // force nothing runs once the catalog is loaded or empty. Never fails.
    QCoro::Task<void> load(bool force = false);

    TtsVoiceCatalogStatus status() const { return _status; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const TtsProviderPreferences &preferences() const { return _preferences; }
    QList<VoiceDescriptor> voices() const { return _voices; }
    QList<TtsVoiceTier> tiers() const { return _tiers; }
    // The voices of the chosen language (all without one), in catalog order.
    QList<VoiceDescriptor> filteredVoices() const;
    // The tiers that have at least one filtered voice.
    QList<TtsVoiceTier> selectableTiers() const;

    QList<VoiceDescriptor> voicesForTier(const QString &tierId) const;
    std::optional<VoiceDescriptor> voiceById(const std::optional<QString> &id) const;
    std::optional<TtsVoiceTier> tierById(const QString &id) const;
    // The viewer's override when offered, else the global voice when
    // offered, else none.
    std::optional<QString> resolveEffectiveVoice(const std::optional<QString> &voiceId) const;

    QCoro::Task<void> selectProvider(QString providerId);
    QCoro::Task<void> selectVoice(QString voiceId);
    QCoro::Task<void> selectWindowsVoice(QString voiceId);
    QCoro::Task<void> selectTier(QString tierId);
    QCoro::Task<void> selectLanguage(QString languageCode);
    QCoro::Task<void> selectWindowsRate(int rate);
    QCoro::Task<void> markMainTtsSetupPromptShown();

    void dispose();

signals:
    void changed();

private:
    bool isOffered(const std::optional<QString> &id) const;
    // Makes the stored global voice one that is offered; true when it changed.
    bool keepGlobalVoiceValid();
    void notify();
    QCoro::Task<void> change(TtsProviderPreferences::Changes changes);
    QCoro::Task<void> runLoad();

    CatalogSource _source;
    TtsProviderPreferencesStore &_store;
    TtsProviderPreferences _preferences;
    TtsVoiceCatalogStatus _status = TtsVoiceCatalogStatus::idle;
    QList<VoiceDescriptor> _voices;
    QList<TtsVoiceTier> _tiers;
    std::optional<QString> _errorText;
    std::optional<Completion> _loadInFlight;
    quint64 _loadGeneration = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
