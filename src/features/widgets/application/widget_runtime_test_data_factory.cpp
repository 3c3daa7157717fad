/*
 * Builds the sample frames that renderer pages show when a widget is tried out with test data. The
 * create coroutine picks a builder by the instance's widget type: rankings and the music queue
 * become state snapshots, the ticker gets a settings update, and chat and alerts go through
 * generated preview events. The rankings and music samples come from the fixed tables at the top,
 * whose row order the builders rely on. Nothing is sent from here; the frames are returned as a
 * list, which is empty when there is nothing to show.
 */
#include "features/widgets/application/widget_runtime_test_data_factory.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/widget_alert_presentation_factory.h"
#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_public_event_serializer.h"
#include "features/widgets/domain/widget_runtime_protocol.h"
#include "features/widgets/domain/widget_state_snapshot.h"

namespace {

struct RankingSample {
    const char *displayName;
    int totalLikes;
    int totalCoins;
};

// Rows must stay in descending order in both number columns, because the rank is taken from the
// row's position and the same rows serve the likes and the coins ranking.
const RankingSample rankingSamples[10] = {
    {"LunaViewer", 18420, 12500}, {"PixelFox", 13980, 8900}, {"Mia", 11250, 6750},      {"NeonCat", 8760, 4200},
    {"CoffeeMage", 6420, 3180},   {"Kenji_7", 4910, 2450},  {"NightOwl", 3280, 1660}, {"SakuraLive", 2140, 920},
    {"RetroWave", 980, 470},      {"CloudRunner", 315, 120},
};

struct MusicSample {
    const char *id;
    const char *status;
    const char *requester;
    const char *name;
    const char *artist;
    const char *provider;      // "spotify", "youtube" or "vk"
    const char *providerLabel;
    const char *uri;           // a link request's address; empty for Spotify
};

// The queue state picks rows by index: 0 is playing, 1 to 3 are queued, 4 and 5 are history. Each
// status has to agree with the place its row is used in.
const MusicSample musicSamples[6] = {
    {"preview-now", "playing", "LunaViewer", "Northern Lights", "Aurora Drive", "spotify", "Spotify", ""},
    {"preview-next-1", "queued", "PixelFox", "Paper Planes", "The Driftwood", "youtube", "YouTube",
     "https://youtu.be/lumoraPreview1"},
    {"preview-next-2", "queued", "Mia", "Velvet Sky", "Moon Harbor", "spotify", "Spotify", ""},
    {"preview-next-3", "queued", "NightOwl", "Static Hearts", "Glass Echo", "vk", "VK Music",
     "https://vk.com/audio-2001_1001"},
    {"preview-history-1", "played", "RetroWave", "Golden Tape", "Cassette Club", "spotify", "Spotify", ""},
    {"preview-history-2", "skipped", "CloudRunner", "Signal Fire", "Low Orbit", "spotify", "Spotify", ""},
};

// Turns one table row into a request object with its track nested inside. The caller passes the
// time in, so all rows of one state carry the same request time.
Json musicSampleRequest(const MusicSample &sample, UtcTime now)
{
    // The string_view makes this compare the characters; comparing the two char pointers directly
    // would compare addresses.
    const bool link = std::string_view(sample.provider) != "spotify";
    Json track = Json::object();
    track["id"] = sample.id;
    // A Spotify row has no address of its own, so one is formed from its id: "preview-now" becomes
    // "spotify:track:preview-now".
    track["uri"] = link ? std::string(sample.uri) : std::string("spotify:track:") + sample.id;
    track["name"] = sample.name;
    track["artists"] = Json::array({sample.artist});
    track["album"] = "Lumora Preview";
    track["artworkUrl"] = nullptr;
    track["durationMs"] = 210000;
    track["explicit"] = false;
    track["spotifyUrl"] = nullptr;
    track["provider"] = sample.provider;
    track["providerLabel"] = sample.providerLabel;
    Json request = Json::object();
    request["id"] = sample.id;
    request["status"] = sample.status;
    request["track"] = std::move(track);
    request["requestedAt"] = now;
    request["requester"] = Json{{"displayName", sample.requester}, {"platform", "twitch"}, {"avatarUrl", nullptr}};
    request["actionBy"] = std::string_view(sample.status) == "skipped" ? Json("Streamer") : Json(nullptr);
    // The track names its provider for every row, but the request itself carries the key only for
    // links; for Spotify it is absent, not null.
    if (link)
        request["provider"] = sample.provider;
    return request;
}

} // namespace

WidgetRuntimeTestDataFactory::WidgetRuntimeTestDataFactory(Clock &clock, MediaAddress mediaAddress)
    : _clock(clock), _mediaAddress(std::move(mediaAddress)), _events(clock)
{
}

// The definition and instance are held by reference across the suspension in the alert branch, so
// the caller must keep both alive until the task completes. The kind and the rule override matter
// only to alerts; other types ignore them. A type without a branch here yields an empty list.
QCoro::Task<QList<Json>> WidgetRuntimeTestDataFactory::create(std::optional<AlertEventKind> kind,
                                                              const WidgetDefinition &definition,
                                                              const WidgetInstance &instance,
                                                              std::optional<AlertRuleSettings> alertRuleOverride)
{
    if (definition.type() != instance.widgetType())
        throw ArgumentError(QStringLiteral("Widget definition does not match the instance."));
    const QString &type = instance.widgetType();
    QList<Json> messages;
    if (type == QStringLiteral("chat")) {
        messages = chatMessages(instance);
    } else if (type == QStringLiteral("alerts")) {
        messages = co_await alertMessages(kind, instance, std::move(alertRuleOverride));
    } else if (type == QStringLiteral("topLikers") || type == QStringLiteral("topDonators")) {
        messages.append(WidgetStateSnapshot{type, 1, rankingState(type)}.toRuntimeMessage());
    } else if (type == QStringLiteral("ticker")) {
        Json message = Json::object();
        message["type"] = "settingsUpdate";
        message["protocolVersion"] = 1;
        message["settingsSchemaVersion"] = instance.settingsSchemaVersion();
        // Only the text is sent, not the instance's other settings, so this object is not a full
        // settings set.
        message["settings"] = Json{{"text", tickerSampleText}};
        messages.append(std::move(message));
    } else if (type == QStringLiteral("spotifyQueue")) {
        messages.append(WidgetStateSnapshot{type, 1, musicQueueState()}.toRuntimeMessage());
    }
    co_return messages;
}

Json WidgetRuntimeTestDataFactory::rankingState(const QString &widgetType) const
{
    // Any type other than topLikers is treated as the coins ranking, so a new ranking type needs
    // its own case here.
    const bool likers = widgetType == QStringLiteral("topLikers");
    Json entries = Json::array();
    for (int i = 0; i < 10; ++i) {
        Json entry = Json::object();
        // The index keeps ids distinct within a list and the type keeps the two rankings apart:
        // the first liker is "runtime-test-topLikers-0", with rank 1.
        entry["entryId"] = QStringLiteral("runtime-test-%1-%2").arg(widgetType, QString::number(i));
        entry["rank"] = i + 1;
        entry["displayName"] = rankingSamples[i].displayName;
        entry["avatarUrl"] = nullptr;
        if (likers)
            entry["totalLikes"] = rankingSamples[i].totalLikes;
        else
            entry["totalCoins"] = rankingSamples[i].totalCoins;
        entries.push_back(std::move(entry));
    }
    return Json{{"entries", std::move(entries)}, {"totalContributors", 10}};
}

Json WidgetRuntimeTestDataFactory::musicQueueState() const
{
    const UtcTime now = _clock.now();
    Json state = Json::object();
    state["linked"] = true;
    state["enabled"] = true;
    state["nowPlaying"] = musicSampleRequest(musicSamples[0], now);
    state["queue"] = Json::array({musicSampleRequest(musicSamples[1], now), musicSampleRequest(musicSamples[2], now),
                                  musicSampleRequest(musicSamples[3], now)});
    state["history"] = Json::array({musicSampleRequest(musicSamples[4], now), musicSampleRequest(musicSamples[5], now)});
    // Counts only the waiting requests, not the playing one or the history, so it must change
    // together with the queue array above.
    state["queueLength"] = 3;
    return state;
}

QList<Json> WidgetRuntimeTestDataFactory::chatMessages(const WidgetInstance &instance)
{
    // Eight chat messages with a gift and a subscription mixed in; the frames keep this order.
    static const UnifiedEventType chatSampleTypes[10] = {
        UnifiedEventType::chatMessage, UnifiedEventType::gift,        UnifiedEventType::chatMessage,
        UnifiedEventType::subscription, UnifiedEventType::chatMessage, UnifiedEventType::chatMessage,
        UnifiedEventType::chatMessage, UnifiedEventType::chatMessage, UnifiedEventType::chatMessage,
        UnifiedEventType::chatMessage,
    };
    const QString tag = QStringLiteral("runtime-test-") + instance.id();
    const WidgetPublicEventSerializer serializer;
    QList<Json> messages;
    for (const UnifiedEventType type : chatSampleTypes) {
        const WidgetPreviewEvent sample = _events.create(type, tag);
        messages.append(WidgetRuntimeProtocol::eventFrame(serializer.serialize(sample.event, sample.user)));
    }
    return messages;
}

// Settles on one rule, then turns a sample event of its kind into at most one alertShow frame. An
// override wins; otherwise the saved rule of the requested kind is used, and with neither, the
// first active rule in the settings.
QCoro::Task<QList<Json>> WidgetRuntimeTestDataFactory::alertMessages(std::optional<AlertEventKind> kind,
                                                                    const WidgetInstance &instance,
                                                                    std::optional<AlertRuleSettings> alertRuleOverride)
{
    // Checked before the settings are read, so contradicting arguments raise an error even where
    // the result would otherwise be empty.
    if (kind && alertRuleOverride && alertRuleOverride->kind != *kind)
        throw ArgumentError(QStringLiteral("Alert rule override does not match selected kind."));
    const auto *settings = settingsAs<AlertWidgetSettings>(instance.settings());
    if (!settings)
        co_return QList<Json>{};
    std::optional<AlertRuleSettings> rule = alertRuleOverride;
    if (!rule && !kind) {
        for (const AlertRuleSettings &candidate : settings->rules()) {
            if (settings->isActive(candidate.kind)) {
                rule = candidate;
                break;
            }
        }
    } else if (!rule) {
        rule = settings->ruleFor(*kind);
    }
    // The active check applies to an override too: trying out a rule whose kind is inactive in the
    // saved settings gives no frame. The first test covers a search that found no active rule.
    if (!rule || !settings->isActive(rule->kind))
        co_return QList<Json>{};
    const WidgetPreviewEvent sample = _events.createAlert(rule->kind, QStringLiteral("runtime-test-") + instance.id());
    const WidgetAlertPresentationFactory presentations;
    // Receives the chosen rule, so an override's values shape the alert without being written to
    // the instance's settings.
    const std::optional<WidgetAlertPresentation> presentation =
        co_await presentations.create(sample.event, instance.id(), _mediaAddress, *rule, sample.user);
    if (!presentation)
        co_return QList<Json>{};
    Json message = Json::object();
    message["type"] = "alertShow";
    message["protocolVersion"] = 1;
    message["alert"] = presentation->toRuntimeJson();
    co_return QList<Json>{std::move(message)};
}
