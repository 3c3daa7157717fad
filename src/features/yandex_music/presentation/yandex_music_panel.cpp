/*
 * Shows the state of two controllers and one action runner by rebuilding all its cards in redraw()
 * whenever one of them reports a change. User actions are coroutines with a common shape: claim
 * the runner with begin(), await a controller, then release it with end() and an optional failure
 * text. The link field is the one widget that survives a rebuild, so it is moved from the old card
 * to the new one. A lifetime token guards the code after an await, because the panel may be
 * destroyed while a request is pending.
 */
#include "features/yandex_music/presentation/yandex_music_panel.h"

#include "core/auth/domain/browser_address_policy.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_screen/presentation/music_link_test_card.h"
#include "features/music_screen/presentation/music_page_section.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/music_screen/presentation/music_settings_panel_body.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/presentation/yandex_music_connection_status.h"
#include "features/yandex_music/presentation/yandex_music_device_code_card.h"
#include "features/yandex_music/presentation/yandex_music_info_row.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QVBoxLayout>

namespace {

// The returned label has no parent, so the caller must add it to a card, which then owns it. The
// name becomes the object name by which the label can be found.
LumoraText *yandexDangerText(LumoraThemeScope &theme, const QString &text, const char *name)
{
    auto *label = new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::danger);
    label->setObjectName(QString::fromLatin1(name));
    label->setWrap(true);
    return label;
}

} // namespace

// The link field and the column must exist before the first redraw(), which uses both. The signals
// are connected after them for the same reason: a change reported by a controller goes straight to
// redraw().
YandexMusicPanel::YandexMusicPanel(const MusicViewContext &context, MusicRequestCoordinator &coordinator,
                                   MusicLinkRequestController &linkRequests,
                                   YandexMusicConnectionController &connection, QWidget *parent)
    : QWidget(parent), _context(context), _coordinator(coordinator), _links(linkRequests), _connection(connection),
      _runner([this] { redraw(); })
{
    setObjectName(QStringLiteral("yandexMusicPanel"));
    _link = new LumoraTextField(_context.theme, std::nullopt);
    // The panel owns the field from the start, because the cards that show it are thrown away on
    // each rebuild.
    _link->setParent(this);
    _link->input()->setLeadingIcon(QStringLiteral("assets/svg/link.svg"));
    _link->input()->setPlaceholder(QStringLiteral("https://music.yandex.ru/album/…/track/…"));
    _link->input()->setText(sampleLink());
    // The task is dropped at the end of the handler. Dropping a QCoro task does not stop its
    // coroutine, so resolve() runs on and handles its own errors and lifetime check.
    connect(_link->input(), &LumoraInput::submitted, this, [this] {
        QCoro::Task<void> resolving = resolve();
        Q_UNUSED(resolving);
    });
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    connect(&_links, &MusicLinkRequestController::changed, this, [this] { redraw(); });
    connect(&_connection, &YandexMusicConnectionController::changed, this, [this] { redraw(); });
    redraw();
}

// Disposing the guard first tells suspended coroutines that the panel is gone, so they return
// without touching its members when their await completes.
YandexMusicPanel::~YandexMusicPanel()
{
    _lifetime.dispose();
}

void YandexMusicPanel::setSignInConfigured(bool configured)
{
    _signInConfigured = configured;
    redraw();
}

void YandexMusicPanel::setExpanded(bool expanded)
{
    _expanded = expanded;
    redraw();
}

// Both failures are thrown as StateError with translated text. The callers run this inside their
// try block, so the text ends up as the runner's error and is shown in the test card.
void YandexMusicPanel::openAddress(const YandexMusicDeviceCode &code) const
{
    // Surrounding whitespace is removed first, since strict parsing rejects a malformed address
    // where the tolerant mode would try to correct it.
    const QUrl address(code.verificationUrl.trimmed(), QUrl::StrictMode);
    // Only a secure web address reaches the browser.
    if (!isOpenableBrowserAddress(address, BrowserAddressPolicy::production))
        throw StateError(_context.tr(QStringLiteral("ui.yandexReturnedAnInvalidAuthorizationURL_44b351")));
    // A missing browser callback is reported the same way as a callback that returns false.
    if (!_context.openInBrowser || !_context.openInBrowser(address))
        throw StateError(_context.tr(QStringLiteral("ui.couldNotOpenYandexAuthorizationInThe_11299b")));
}

// Gets a device code and opens its verification address. A call made while another action holds
// the runner returns at once and changes nothing.
QCoro::Task<void> YandexMusicPanel::connectAccount()
{
    if (!_runner.begin())
        co_return;
    // The token is a local of the coroutine, so it can still be tested after an await during which
    // the panel was destroyed. Reading a member at that point would not be possible.
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        const YandexMusicDeviceCode code = co_await _connection.connectAccount();
        if (!alive)
            co_return;
        openAddress(code);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

QCoro::Task<void> YandexMusicPanel::refresh()
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await _connection.refreshStatus();
    if (alive)
        _runner.end(std::nullopt);
}

// Signs out and then in again under a single begin(). It calls the controller directly because the
// panel's own disconnectAccount() and connectAccount() would each find the runner busy and return.
// If signing out throws, no new sign-in is started.
QCoro::Task<void> YandexMusicPanel::reconnect()
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        co_await _connection.disconnectAccount();
        if (!alive)
            co_return;
        const YandexMusicDeviceCode code = co_await _connection.connectAccount();
        if (!alive)
            co_return;
        openAddress(code);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

// One lifetime check after the try block is enough here, since nothing of the panel is used
// between the await and that check.
QCoro::Task<void> YandexMusicPanel::disconnectAccount()
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        co_await _connection.disconnectAccount();
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

// Opens the address of the code already held by the controller, without asking for a new one.
// There is no await in the body, so no lifetime token is needed. With no current code the run ends
// without a failure.
QCoro::Task<void> YandexMusicPanel::openVerification()
{
    if (!_runner.begin())
        co_return;
    std::optional<QString> failure;
    try {
        if (const std::optional<YandexMusicDeviceCode> &code = _connection.deviceCode())
            openAddress(*code);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    _runner.end(failure);
}

// Looks up the typed link and stores the track for queueResolved(). An empty field skips the
// lookup and ends the run without an error. After a failure or a link from another provider, the
// previously resolved track stays in place.
QCoro::Task<void> YandexMusicPanel::resolve()
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QString link = _link->input()->text().trimmed();
    std::optional<QString> failure;
    if (!link.isEmpty()) {
        try {
            const MusicLinkTrack track = co_await _links.resolve(link);
            if (!alive)
                co_return;
            // The link controller also knows other providers, so a successful lookup is not
            // enough: only a Yandex track may become the one this panel queues.
            if (track.provider != MusicLinkProvider::yandex)
                failure = _context.tr(QStringLiteral("ui.thisLinkDoesNotBelongToYandex_d0a8b3"));
            else
                _resolved = track;
        } catch (const std::exception &error) {
            failure = MusicActionRunner::failureText(error);
        }
    }
    if (alive)
        _runner.end(failure);
}

// The track is tested before begin() is called. In the other order an empty _resolved would leave
// the runner claimed, with no end() to release it.
QCoro::Task<void> YandexMusicPanel::queueResolved()
{
    if (!_resolved || !_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A copy is queued, so a later change of _resolved or the end of the panel cannot affect the
    // track during the await.
    const MusicLinkTrack track = *_resolved;
    std::optional<QString> failure;
    try {
        co_await _coordinator.queueManualLink(track);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

QCoro::Task<void> YandexMusicPanel::setAllowed(bool allowed)
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        // The new value is applied to a copy of settings(), while the switch in redraw() shows
        // effectiveSettings(). Starting from the effective values would write them back as if the
        // user had chosen them.
        const MusicLinkSettings next = _links.settings().copyWith({.allowYandex = allowed});
        co_await _links.updateSettings(next);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

// Works outside the runner, so the code can be copied while another action is busy. Without a code
// or a clipboard callback nothing happens.
void YandexMusicPanel::copyCode()
{
    if (const std::optional<YandexMusicDeviceCode> &code = _connection.deviceCode(); code && _context.copyToClipboard)
        _context.copyToClipboard(code->userCode);
}

// Does not claim the runner, because cancelling has to work while another action still holds it.
void YandexMusicPanel::cancelConnection()
{
    _connection.cancelConnection();
}

// Replaces the whole content with cards built from the current state. Pointers to the earlier
// status, rows and preview must not be kept across a call; the members for them are set again
// here.
void YandexMusicPanel::redraw()
{
    // The link field moves into the new test card: Enter there keeps the caret.
    const LumoraFocusKeeper typing(_link);
    // takeAt() hands over the layout item but not the widget inside it, so the two are disposed of
    // separately.
    while (QLayoutItem *old = _column->takeAt(0)) {
        if (QWidget *widget = old->widget()) {
            widget->hide();
            // Deletion waits for the event loop because a rebuild can start inside a callback of
            // the very card being removed, as when its toggle calls setExpanded(). Hiding it first
            // keeps the old card from showing beside the new one until then.
            widget->deleteLater();
        }
        delete old;
    }
    // Takes the field out of the old card before the deferred deletion runs. Left inside, it would
    // be deleted together with that card.
    _link->setParent(this);
    LumoraThemeScope &theme = _context.theme;
    const bool busy = _runner.isBusy();
    const bool connected = _connection.isConnected();
    const std::optional<YandexMusicAccountStatus> &account = _connection.accountStatus();
    const bool playable = _links.yandexPlayable();
    const bool allowYandex = _links.effectiveSettings().allowYandex();
    // Lets callbacks that return nothing start a coroutine: the task object is discarded and the
    // coroutine carries on by itself.
    const auto detached = [](QCoro::Task<void> task) { Q_UNUSED(task); };

    // Connection card.
    auto *connection = new MusicPageSection(
        theme, {.title = QStringLiteral("Yandex Music"),
                .subtitle = _context.tr(QStringLiteral("ui.connectYandexMusicAndChooseWhetherYandex_e041ad")),
                .accentStripe = true});
    _status = new YandexMusicConnectionStatus(
        _context, _connection, busy,
        {.connect = [this, detached] { detached(connectAccount()); },
         .refresh = [this, detached] { detached(refresh()); },
         .reconnect = [this, detached] { detached(reconnect()); },
         .disconnect = [this, detached] { detached(disconnectAccount()); }});
    connection->addWidget(_status);
    if (!_signInConfigured) {
        // The buttons are recognised by object name, so these two strings must match the names set
        // in YandexMusicConnectionStatus. The other buttons stay as they are, which leaves refresh
        // and disconnect usable for an existing account.
        for (LumoraButton *button : _status->buttons()) {
            if (button->objectName() == QLatin1String("yandexConnect") ||
                button->objectName() == QLatin1String("yandexReconnect"))
                button->setEnabled(false);
        }
        auto *note = new LumoraText(theme, _context.tr(QStringLiteral("ui.yandexMusicSignInNotConfigured")),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        note->setObjectName(QStringLiteral("yandexNotConfigured"));
        note->setWrap(true);
        connection->addWidget(note);
    }
    // The phase alone does not prove that a code is present, and the code is dereferenced below,
    // so both are tested.
    if (_connection.phase() == YandexMusicConnectionPhase::waitingForAuthorization && _connection.deviceCode())
        connection->addWidget(new YandexMusicDeviceCodeCard(
            _context, *_connection.deviceCode(), [this] { copyCode(); },
            [this, detached] { detached(openVerification()); }, [this] { cancelConnection(); }));
    if (const std::optional<QString> &error = _connection.errorText())
        connection->addWidget(yandexDangerText(theme, *error, "yandexConnectionError"));
    _allowRow = new MusicToggleSettingRow(theme, _context.tr(QStringLiteral("ui.acceptYandexMusicRequests_6761d6")),
                                          _context.tr(QStringLiteral("ui.allowSupportedYandexMusicTrackLinksFrom_d730e3")),
                                          allowYandex, [this, detached](bool allowed) { detached(setAllowed(allowed)); });
    connection->addWidget(_allowRow);
    if (!playable) {
        // Without stream-link signing no Yandex Music track can play: the
        // switch stays off and says why.
        _allowRow->setEnabled(false);
        auto *note = new LumoraText(theme, _context.tr(QStringLiteral("ui.yandexMusicStreamLinksNotConfigured")),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        note->setObjectName(QStringLiteral("yandexStreamLinksNotConfigured"));
        note->setWrap(true);
        connection->addWidget(note);
    }

    // Playback card.
    auto *playback = new MusicPageSection(
        theme, {.title = _context.tr(QStringLiteral("ui.playback_c8e308")),
                .subtitle = _context.tr(QStringLiteral("ui.accountAndPlaybackCapabilitiesForYandexMusic_833031")),
                .spacing = 10});
    // Holds translation keys, not finished texts. They are translated once, when the playback row
    // is built from the chosen case.
    struct Indication {
        const char *label;
        LumoraChipTone tone;
        const char *description;
    };
    Indication full{"ui.previewOnly_2579fc", LumoraChipTone::warning,
                    "ui.withoutAccountAuthorizationYandexNormallyReturnsOnly_5c1c47"};
    // hasPlus() has three outcomes: true gives the ready text, false asks for Plus, and an unknown
    // value equals neither and falls through to plain "connected". Reading account here relies on
    // isConnected() being true only when a status exists.
    if (connected) {
        if (account->hasPlus() == true)
            full = {"ui.ready_503e21", LumoraChipTone::success, "ui.playbackURLsAreResolvedOnlyWhenA_a4d1a6"};
        else if (account->hasPlus() == false)
            full = {"ui.plusRequired_61b894", LumoraChipTone::warning, "ui.theAccountIsConnectedButYandexReports_5a25fd"};
        else
            full = {"ui.connected_c2f9b7", LumoraChipTone::success, "ui.playbackURLsAreResolvedOnlyWhenA_a4d1a6"};
    }
    _playbackRow = new YandexMusicInfoRow(theme, QStringLiteral("assets/svg/play.svg"),
                                          _context.tr(QStringLiteral("ui.fullTrackPlayback_a244b2")),
                                          _context.tr(QString::fromLatin1(full.label)), full.tone,
                                          _context.tr(QString::fromLatin1(full.description)));
    playback->addWidget(_playbackRow);
    const std::optional<YandexMusicAuthSession> &session = _connection.authSession();
    // The text depends on the session and the tone on the connection. A session that cannot
    // refresh, on an account that is not connected, therefore shows the access token text in the
    // neutral tone.
    const char *authorization = !session ? "ui.notConnected_8b02f3"
                                : session->canRefresh() ? "ui.autoRefresh_14fea7"
                                                        : "ui.accessToken_f69d5c";
    _authorizationRow = new YandexMusicInfoRow(
        theme, QStringLiteral("assets/svg/shield.svg"), _context.tr(QStringLiteral("ui.authorization_5e25ce")),
        _context.tr(QString::fromLatin1(authorization)), connected ? LumoraChipTone::success : LumoraChipTone::neutral,
        _context.tr(QStringLiteral("ui.tokensAreStoredLocallyInOSSecure_8f0e05")));
    playback->addWidget(_authorizationRow);

    // Manual resolution card.
    auto *test = new MusicLinkTestCard(
        _context, _link,
        {.subtitle = _context.tr(QStringLiteral("ui.resolveAYandexMusicLinkManuallyWhen_675978")),
         .expanded = _expanded,
         .busy = busy,
         .resolved = _resolved,
         .queueEnabled = allowYandex,
         .error = _runner.errorText(),
         .resolveName = QStringLiteral("yandexResolve"),
         .errorName = QStringLiteral("yandexPanelError")},
        {.toggle = [this] { setExpanded(!_expanded); },
         .resolve = [this, detached] { detached(resolve()); },
         .queue = [this, detached] { detached(queueResolved()); }});
    _preview = test->preview();

    // The three cards go into one body widget, so the column holds a single item for the next
    // rebuild to remove.
    _column->addWidget(new MusicSettingsPanelBody({connection, playback, test}));
}

#include "moc_yandex_music_panel.cpp"
