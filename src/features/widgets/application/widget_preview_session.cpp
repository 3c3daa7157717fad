/*
 * Drives one widget preview: it turns draft edits, synthetic events and changes to the stored
 * instance into JSON frames, which it emits as signals for a renderer. initialize() decides
 * whether a preview is possible, and rendererReady() then opens the way for frames, starting with
 * a welcome that carries the full current configuration. Drafts lie over the stored instance until
 * a saved change of the same part replaces them. Rankings and the shown alert are kept here, so
 * the renderer can be brought up to date after a reload. A generation counter and a lifetime token
 * stop suspended coroutines and timers from sending stale frames.
 */
#include "features/widgets/application/widget_preview_session.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/widget_public_event_serializer.h"
#include "features/widgets/domain/widget_runtime_protocol.h"
#include "features/widgets/domain/widget_state_snapshot.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Compared with the instance's widget type; the two ranking names also go out as the type of the
// state snapshot.
const QString previewTopLikersType = QStringLiteral("topLikers");
const QString previewTopDonatorsType = QStringLiteral("topDonators");
const QString previewAlertsType = QStringLiteral("alerts");

// 18 bytes of the system's secure random source, unpadded base64url: 24 characters.
QString newPreviewSessionId()
{
    // Five words are 20 bytes, of which 18 are used. As 18 is a multiple of 3, base64 needs no
    // padding: 18 / 3 * 4 = 24.
    quint32 words[18 / 4 + 1];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(static_cast<const char *>(static_cast<const void *>(words)), 18);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The common start of the frames that this class builds itself, which are the alert and reset
// frames; the others come from the protocol classes.
Json previewFrame(const char *type)
{
    Json json = Json::object();
    json["type"] = type;
    json["protocolVersion"] = WidgetRuntimeProtocol::version;
    return json;
}

} // namespace

// The session id is drawn once and stays the same through resets and reloads, so ids derived from
// it stay stable for the whole session. Instance changes are not followed until initialize().
WidgetPreviewSession::WidgetPreviewSession(std::optional<WidgetDefinition> definition, WidgetInstance instance,
                                           WidgetInstanceService &instances, MediaAddressResolver mediaAddress,
                                           LogSink log, std::optional<QString> rendererPage, Clock &clock,
                                           QObject *parent)
    : QObject(parent), _definition(std::move(definition)), _instance(std::move(instance)), _instances(instances),
      _mediaAddress(std::move(mediaAddress)), _log(std::move(log)), _clock(clock), _events(clock),
      _previewSessionId(newPreviewSessionId()), _rendererPage(std::move(rendererPage))
{
}

WidgetPreviewSession::~WidgetPreviewSession()
{
    // Disposed first, so that a coroutine still waiting finds its token dead when it resumes and
    // does not touch this object.
    _lifetime.dispose();
    QObject::disconnect(_changeSubscription);
}

QCoro::Task<void> WidgetPreviewSession::initialize()
{
    // A second call while changes are being followed would connect the handler twice, so it does
    // nothing; a closed session is not revived.
    if (_closed || _following)
        co_return;
    // A missing definition or a load error outranks a missing renderer page. In the remaining case
    // the state is left alone, as only rendererReady() makes the session ready.
    if (_instance.loadError() || !_definition) {
        _state = WidgetPreviewState::unsupported;
    } else if (!_rendererPage) {
        _state = WidgetPreviewState::error;
    } else {
        _changeSubscription = connect(&_instances, &WidgetInstanceService::changed, this,
                                      [this](const WidgetInstanceChange &change) { handleInstanceChange(change); });
        _following = true;
        _log(QStringLiteral("Widget preview session created."));
    }
    notify();
}

QCoro::Task<void> WidgetPreviewSession::close()
{
    if (_closed)
        co_return;
    // Set before any signal goes out, so a slot that calls back into the session finds it closed.
    // The raised generation makes a waiting alert fixture give up. The last changed signal
    // precedes messagesFinished, and the flag is cleared before that one is emitted, so send()
    // emits nothing afterwards.
    _closed = true;
    ++_alertGeneration;
    _alertHideTimer.reset();
    QObject::disconnect(_changeSubscription);
    _following = false;
    _state = WidgetPreviewState::disposed;
    _log(QStringLiteral("Widget preview session disposed."));
    notify();
    if (_messagesOpen) {
        _messagesOpen = false;
        Q_EMIT messagesFinished();
    }
}

QList<WidgetPreviewFixture> WidgetPreviewSession::fixtures() const
{
    return _definition ? WidgetPreviewFixtureRegistry::fixturesFor(*_definition) : QList<WidgetPreviewFixture>{};
}

// The draft wins over the saved settings. Frames built through this method therefore show unsaved
// edits.
const WidgetSettingsPtr &WidgetPreviewSession::effectiveSettings() const
{
    return _draftSettings ? _draftSettings : _instance.settings();
}

const WidgetThemeConfig &WidgetPreviewSession::effectiveTheme() const
{
    return _draftTheme ? *_draftTheme : _instance.theme();
}

void WidgetPreviewSession::updateDraftSettings(const WidgetSettingsPtr &settings)
{
    if (!_definition)
        throw StateError(QStringLiteral("Widget preview is unsupported."));
    // The draft is rebuilt from JSON by the widget's own definition, so the session holds the
    // decoded result and not the caller's object. It is kept even when the renderer is not ready,
    // and the next welcome carries it.
    _draftSettings = _definition->decodeSettings(settings->toJson());
    if (!isReady())
        return;
    send(settingsUpdate());
    // The number of visible entries may have changed with the settings, so the ranking is cut and
    // sent anew.
    sendRankingStates();
}

void WidgetPreviewSession::updateDraftTheme(const WidgetThemeConfig &theme)
{
    if (!_definition)
        throw StateError(QStringLiteral("Widget preview is unsupported."));
    // Checked before the draft is replaced, so a refused theme leaves the previous draft in force.
    if (theme.themeApiVersion() != 1)
        throw StateError(QStringLiteral("Preview theme is incompatible with this widget."));
    _draftTheme = WidgetThemeConfig::fromJson(theme.toJson());
    if (isReady())
        send(themeUpdate(*_draftTheme));
}

void WidgetPreviewSession::rendererReady()
{
    if (_closed || !_definition || !_rendererPage)
        return;
    // The state comes first, because the ranking and test data calls below return early unless the
    // session is ready. The welcome comes before them so that the renderer has its configuration
    // before any data.
    _state = WidgetPreviewState::ready;
    send(welcome());
    sendRankingStates();
    if (_testDataEnabled)
        appendRuntimeTestData();
    _log(QStringLiteral("Widget preview renderer ready."));
    notify();
}

void WidgetPreviewSession::rendererRecovering()
{
    // An unsupported widget stays unsupported. For the others the state goes back to loading until
    // the next rendererReady(), which sends the welcome and rankings again.
    if (_closed || _state == WidgetPreviewState::unsupported)
        return;
    _state = WidgetPreviewState::loading;
    _log(QStringLiteral("Widget preview renderer is recovering."));
    notify();
}

void WidgetPreviewSession::rendererMessageFailed(const std::optional<QString> &message)
{
    // A failed message is only logged: the state stays as it is and the preview goes on.
    if (_closed)
        return;
    if (message && !message->trimmed().isEmpty())
        _log(QStringLiteral("Widget preview ignored a renderer message failure: ") + *message);
    else
        _log(QStringLiteral("Widget preview ignored a renderer message failure."));
}

void WidgetPreviewSession::rendererCannotLoad(const QString &reason)
{
    if (_closed || _state == WidgetPreviewState::unsupported)
        return;
    _state = WidgetPreviewState::error;
    _failureReason = reason;
    _log(QStringLiteral("Widget preview renderer cannot load: ") + reason);
    notify();
}

std::optional<QString> WidgetPreviewSession::failureReason() const
{
    // The stored reason is shown only in the error state. It can be empty there, for instance when
    // the error came from a missing renderer page.
    return _state == WidgetPreviewState::error ? _failureReason : std::nullopt;
}

// Sends one synthetic event. On a ranking widget the matching payload is added to the session's
// own totals and the new ranking is sent in place of the event; other offered events go out as
// public event frames. An event type that the definition does not offer throws, but only once the
// session is ready.
void WidgetPreviewSession::sendFixture(UnifiedEventType eventType)
{
    if (!isReady())
        return;
    const QList<WidgetPreviewFixture> offered = fixtures();
    const bool supported = std::any_of(offered.cbegin(), offered.cend(), [eventType](const WidgetPreviewFixture &f) {
        return f.eventType == eventType;
    });
    if (!supported) {
        throw UnsupportedError(toName(eventType)
                               + QStringLiteral(" is not supported by this widget preview."));
    }
    const QString &kind = _instance.widgetType();
    const WidgetPreviewEvent sample =
        _events.create(eventType, _previewSessionId, kind == previewTopDonatorsType);
    const EventPayloadPtr &payload = sample.event.payload();
    if (kind == previewTopLikersType) {
        if (const auto *likes = payloadAs<LikeBatchPayload>(payload)) {
            addToRanking(_topLikers, sample.user, likes->count(), sample.event.sequence());
            sendRankingState(previewTopLikersType, _topLikers, "totalLikes");
            _log(QStringLiteral("Widget preview updated synthetic Top Likers state."));
            return;
        }
    }
    if (kind == previewTopDonatorsType) {
        if (const auto *gift = payloadAs<GiftPayload>(payload)) {
            // A combo counts only when it has ended, so its running steps are not added up. A gift
            // without a coin value counts as 0, and with 0 coins nothing is sent or logged.
            const qint64 coins = !gift->isCombo() || gift->comboEnded() ? gift->coins().value_or(0) : 0;
            if (coins <= 0)
                return;
            addToRanking(_topDonators, sample.user, coins, sample.event.sequence());
            sendRankingState(previewTopDonatorsType, _topDonators, "totalCoins");
            _log(QStringLiteral("Widget preview updated synthetic Top Donators state."));
            return;
        }
    }
    const WidgetPublicEventSerializer serializer;
    send(WidgetRuntimeProtocol::eventFrame(serializer.serialize(sample.event, sample.user)));
    _log(QStringLiteral("Widget preview emitted synthetic %1 event.").arg(toName(eventType)));
}

QCoro::Task<void> WidgetPreviewSession::sendAlertFixture(AlertEventKind kind)
{
    if (!isReady() || _instance.widgetType() != previewAlertsType)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Each call takes a new number. If two calls overlap, the older one finds a different number
    // when it resumes and sends nothing, so the last request wins.
    const int generation = ++_alertGeneration;
    const auto *settings = settingsAs<AlertWidgetSettings>(effectiveSettings());
    if (!settings || !settings->isActive(kind))
        co_return;
    AlertRuleSettings rule = settings->ruleFor(kind);
    // Changes only the local copy of the rule, so the configured minimum does not reach the
    // presentation factory and the saved settings stay as they are.
    rule.minimumAmount = 0;
    const WidgetPreviewEvent sample = _events.createAlert(kind, _previewSessionId);
    const WidgetAlertPresentationFactory presentations;
    std::optional<WidgetAlertPresentation> presentation =
        co_await presentations.create(sample.event, _instance.id(), _mediaAddress, rule, sample.user);
    // The wait may have outlived the session, so the token is tested before any member is read.
    if (!alive || _closed || generation != _alertGeneration || !presentation)
        co_return;
    // The old timer goes first, then the alert on show is hidden by its id. With A showing and B
    // requested, the renderer gets alertHide for A and then alertShow for B.
    _alertHideTimer.reset();
    if (_shownAlertId) {
        Json hide = previewFrame("alertHide");
        hide["alertId"] = *_shownAlertId;
        send(std::move(hide));
    }
    const QString alertId = presentation->alertId;
    _shownAlertId = alertId;
    Json show = previewFrame("alertShow");
    show["alert"] = presentation->toRuntimeJson();
    send(std::move(show));
    // The callback keeps the generation and id of its own alert and compares both, so it cannot
    // hide an alert that was shown later.
    _alertHideTimer = _clock.singleShot(std::chrono::duration_cast<Clock::Duration>(presentation->duration),
                                        [this, generation, alertId] {
                                            if (_closed || generation != _alertGeneration || _shownAlertId != alertId)
                                                return;
                                            Json hide = previewFrame("alertHide");
                                            hide["alertId"] = alertId;
                                            _shownAlertId.reset();
                                            send(std::move(hide));
                                        });
}

QCoro::Task<void> WidgetPreviewSession::loadTestData()
{
    // Set before the ready check: when the renderer is not ready yet, the request is remembered
    // and rendererReady() appends the data.
    _testDataEnabled = true;
    if (!isReady())
        co_return;
    resetRenderer();
    co_await appendRuntimeTestData();
}

void WidgetPreviewSession::useLiveData()
{
    // Cleared before the reset, so test data still being built is dropped when its coroutine
    // checks the flag.
    _testDataEnabled = false;
    if (isReady())
        resetRenderer();
}

void WidgetPreviewSession::reset()
{
    if (!isReady())
        return;
    // The reset clears the rankings and raises the generation first, so test data appended
    // afterwards starts from an empty renderer.
    resetRenderer();
    if (_testDataEnabled)
        appendRuntimeTestData();
}

void WidgetPreviewSession::reload()
{
    if (_closed || _state == WidgetPreviewState::unsupported)
        return;
    // No alertHide is sent, since the page that shows the alert is to be loaded again; only the
    // session's record of it is dropped. Drafts, rankings and the test data flag survive, and
    // rendererReady() uses them for the new page.
    ++_alertGeneration;
    _alertHideTimer.reset();
    _shownAlertId.reset();
    _state = WidgetPreviewState::loading;
    _failureReason.reset();
    ++_reloadGeneration;
    notify();
}

void WidgetPreviewSession::handleInstanceChange(const WidgetInstanceChange &change)
{
    if (_closed || change.instance.id() != _instance.id())
        return;
    // Returns before the instance is replaced, so the last known configuration stays in place.
    if (change.kind == WidgetInstanceChangeKind::deleted) {
        _state = WidgetPreviewState::error;
        notify();
        return;
    }
    _instance = change.instance;
    if (change.kind == WidgetInstanceChangeKind::settings) {
        // The saved settings replace the draft, so the frame below is built from the instance
        // alone. A theme draft survives this change, just as a settings draft survives a theme
        // change.
        _draftSettings.reset();
        if (isReady())
            send(WidgetRuntimeProtocol::settingsUpdateFrame(_instance));
    } else if (change.kind == WidgetInstanceChangeKind::theme) {
        _draftTheme.reset();
        if (isReady())
            send(themeUpdate(_instance.theme()));
    }
    notify();
}

void WidgetPreviewSession::notify()
{
    Q_EMIT changed();
}

void WidgetPreviewSession::send(Json message)
{
    // Frames are dropped without an error when the message stream is not open, as after close().
    if (_messagesOpen)
        Q_EMIT this->message(message);
}

// Puts the drafts over the instance and marks the message as a preview. The definition is
// dereferenced without a check, so a caller must make sure that there is one.
Json WidgetPreviewSession::welcome() const
{
    const WidgetInstance shown =
        _instance.copyWith({.settings = effectiveSettings(), .theme = effectiveTheme()});
    Json json = WidgetWelcomeMessage{shown, _definition->renderer(), std::nullopt}.toJson();
    json["mode"] = "preview";
    json["previewSessionId"] = _previewSessionId;
    return json;
}

Json WidgetPreviewSession::settingsUpdate() const
{
    return WidgetRuntimeProtocol::settingsUpdateFrame(_instance.copyWith({.settings = effectiveSettings()}));
}

Json WidgetPreviewSession::themeUpdate(const WidgetThemeConfig &theme) const
{
    return WidgetRuntimeProtocol::themeUpdateFrame(_instance.copyWith({.theme = theme}));
}

// Both calls can be made for every widget, because sendRankingState() sends nothing unless the
// type is the instance's own.
void WidgetPreviewSession::sendRankingStates()
{
    sendRankingState(previewTopLikersType, _topLikers, "totalLikes");
    sendRankingState(previewTopDonatorsType, _topDonators, "totalCoins");
}

void WidgetPreviewSession::sendRankingState(const QString &widgetType, const Ranking &ranking, const char *totalKey)
{
    if (!isReady() || _instance.widgetType() != widgetType)
        return;
    QList<const RankingEntry *> sorted;
    sorted.reserve(ranking.size());
    for (const RankingEntry &entry : ranking)
        sorted.append(&entry);
    // Equal totals are ordered by who came first. Totals of 30, 50 and 30 with first sequences 1,
    // 2 and 3 give the ranks 50, then 30 from sequence 1, then 30 from sequence 3.
    std::sort(sorted.begin(), sorted.end(), [](const RankingEntry *a, const RankingEntry *b) {
        return a->total != b->total ? a->total > b->total : a->firstSequence < b->firstSequence;
    });
    // Settings of another type give a null pointer here, and the default count applies.
    const auto *settings = dynamic_cast<const RankingWidgetSettings *>(effectiveSettings().get());
    const int visible = settings ? settings->visibleCount() : RankingWidgetSettings::defaultVisibleCount;
    Json entries = Json::array();
    for (int i = 0; i < sorted.size() && i < visible; ++i) {
        const RankingEntry &entry = *sorted[i];
        Json item = Json::object();
        item["entryId"] = previewEntryId(entry.user);
        item["rank"] = i + 1;
        item["displayName"] = entry.user.displayName();
        item["avatarUrl"] = entry.user.avatarUrl() ? Json(*entry.user.avatarUrl()) : Json(nullptr);
        item[totalKey] = entry.total;
        entries.push_back(std::move(item));
    }
    // The count covers the whole ranking, not just the visible part: 12 contributors with 10
    // visible send 10 entries and the number 12. An empty ranking is sent too, as an empty list,
    // which tells the renderer that nobody is left.
    Json state = Json{{"entries", std::move(entries)}, {"totalContributors", sorted.size()}};
    send(WidgetStateSnapshot{widgetType, 1, std::move(state)}.toRuntimeMessage());
}

QString WidgetPreviewSession::previewEntryId(const ResolvedPlatformUser &user) const
{
    // The zero bytes keep the parts apart, so "ab" with "c" and "a" with "bc" hash differently. A
    // user keeps the same entry id within a session and gets another in the next, and the
    // platform's user id itself does not go out as the entry id. The 22 characters kept carry 132
    // bits of the digest.
    QByteArray text = _previewSessionId.toUtf8();
    text.append('\0');
    text.append(toName(user.platform()).toUtf8());
    text.append('\0');
    text.append(user.platformUserId().toUtf8());
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    return QString::fromLatin1(
               digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        .left(22);
}

void WidgetPreviewSession::addToRanking(Ranking &ranking, const ResolvedPlatformUser &user, qint64 amount,
                                        qint64 sequence)
{
    const auto found = ranking.find(user.key());
    if (found == ranking.end()) {
        ranking.insert(user.key(), RankingEntry{user, amount, sequence});
        return;
    }
    // The newest user data replaces the old, so a changed name or picture shows up. The first
    // sequence is kept, as it decides ties: 5 at sequence 3 and then 10 at sequence 8 become 15,
    // still with sequence 3.
    found->user = user;
    found->total += amount;
}

void WidgetPreviewSession::resetRenderer()
{
    if (!isReady())
        return;
    // Raised so that an alert or alert test data still being prepared is not sent into the cleared
    // renderer. The rankings are emptied before they are sent below, and the reset frame goes
    // ahead of the welcome so that the new configuration is not wiped with the old content.
    ++_alertGeneration;
    _topLikers.clear();
    _topDonators.clear();
    _alertHideTimer.reset();
    _shownAlertId.reset();
    Json reset = previewFrame("reset");
    reset["previewSessionId"] = _previewSessionId;
    send(std::move(reset));
    send(welcome());
    sendRankingStates();
    _log(QStringLiteral("Widget preview renderer reset."));
}

QCoro::Task<void> WidgetPreviewSession::appendRuntimeTestData()
{
    if (!isReady() || !_definition)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const bool alerts = _instance.widgetType() == previewAlertsType;
    // Read after resetRenderer() has raised it, so this run counts as current until the next
    // reset, reload or alert.
    const int generation = _alertGeneration;
    const WidgetInstance shown =
        _instance.copyWith({.settings = effectiveSettings(), .theme = effectiveTheme()});
    // Copies for the time of the wait: the members may be replaced by an instance change while the
    // factory works.
    const WidgetDefinition definition = *_definition;
    WidgetRuntimeTestDataFactory factory(_clock, _mediaAddress);
    const QList<Json> messages = co_await factory.create(std::nullopt, definition, shown);
    // The conditions from before the wait are tested again, the token first. The generation counts
    // only for the alerts widget; for the others the ready state and the test data flag decide.
    if (!alive || !isReady() || !_testDataEnabled || (alerts && generation != _alertGeneration))
        co_return;
    for (const Json &message : messages)
        send(message);
}

#include "moc_widget_preview_session.cpp"
