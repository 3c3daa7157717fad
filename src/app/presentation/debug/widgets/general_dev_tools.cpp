/*
 * Draws the general tab from the fields the overlay hands over and runs its two environment
 * switches, the playground launch and the session clearing. The tab's contents change only through
 * rebuild(), which replaces the body and reads the fields, the TikTok switch flag and the two
 * error texts afresh. The switches are coroutines: they update that state, rebuild, wait for the
 * outside work and rebuild again if there is something to show. Each takes a lifetime token before
 * waiting, because the tab may be deleted meanwhile, and touches no member afterwards unless the
 * token still holds.
 */
#include "app/presentation/debug/widgets/general_dev_tools.h"

#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/lumora_exception.h"
#include "features/debug/presentation/widgets/debug_info_row.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QVBoxLayout>

namespace {

bool generalDevToolsSignInBusy(AuthStatus status)
{
    // A switch now would cut a restore or a sign-in short.
    return status == AuthStatus::restoring || status == AuthStatus::waitingForBrowser
           || status == AuthStatus::exchanging;
}

// A platform waiting for its stream counts as active, just like one that is connecting; no
// connection at all counts as inactive. The answer decides whether a connector switch has to
// disconnect first and retry afterwards.
bool tiktokConnectionActive(const std::optional<PlatformConnection> &connection)
{
    if (!connection)
        return false;
    switch (connection->status()) {
    case PlatformConnectionStatus::connected:
    case PlatformConnectionStatus::waitingForStream:
    case PlatformConnectionStatus::connecting:
    case PlatformConnectionStatus::reconnecting:
        return true;
    default:
        return false;
    }
}

// The account session's state as the Auth row shows it.
QString authStatusTextKey(AuthStatus status)
{
    // There is no default, so compilers that check enum switches can point out a status added
    // later.
    switch (status) {
    case AuthStatus::signedOut:
        return QStringLiteral("ui.authStateSignedOut");
    case AuthStatus::restoring:
        return QStringLiteral("ui.authStateRestoring");
    case AuthStatus::waitingForBrowser:
        return QStringLiteral("ui.waitingForBrowser_1a44e4");
    case AuthStatus::exchanging:
        return QStringLiteral("ui.signingYouIn_10d063");
    case AuthStatus::signedIn:
        return QStringLiteral("ui.authStateSignedIn");
    case AuthStatus::error:
        break;
    }
    return QStringLiteral("ui.error_7f2f6a");
}

// Both selects offer the local service and production under these names.
const char *environmentLabelKey(bool local) { return local ? "ui.local_9be340" : "ui.production_df70fc"; }

} // namespace

GeneralDevTools::GeneralDevTools(const ShellContext &context, Fields fields, QWidget *parent)
    : QWidget(parent), _context(context), _fields(std::move(fields))
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Ends the tokens held by coroutines still waiting, so that on resuming they return before
// touching the deleted tab.
GeneralDevTools::~GeneralDevTools() { _lifetime.dispose(); }

void GeneralDevTools::setFields(Fields fields)
{
    // The redraw is unconditional, so select and button pointers fetched before this call are
    // outdated after it.
    _fields = std::move(fields);
    rebuild();
}

bool GeneralDevTools::environmentSelectBlocked() const
{
    // Without a switch action there is nothing to call, and without an auth controller there is no
    // sign-in to interrupt, so a missing action blocks while a missing controller does not.
    return _fields.switchingEnvironment || !_fields.onSwitchEnvironment
           || (_fields.auth && generalDevToolsSignInBusy(_fields.auth->status()));
}

AppEnvironmentProfile GeneralDevTools::serverProfile() const
{
    return _fields.environment ? _fields.environment->profile() : AppEnvironmentProfile::production();
}

void GeneralDevTools::rebuild()
{
    LumoraThemeScope &theme = _context.theme;
    // The call may come from a handler of a select inside this body, so deletion waits for the
    // event loop instead of destroying a widget that is still running its handler.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _texts.clear();
    auto *body = new QWidget(this);
    _body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Records each text next to the widget that shows it, which keeps shownTexts() in the order on
    // screen.
    auto addText = [&](const QString &text, LumoraText::Style style, LumoraText::Color color) {
        auto *line = new LumoraText(theme, text, std::move(style), std::move(color), body);
        line->setWrap(true);
        column->addWidget(line);
        _texts.append(text);
        return line;
    };
    auto heading = [&](const char *key) {
        column->addSpacing(4);
        return addText(_context.text(key), [](const LumoraTextTheme &t) { return t.labelLarge; },
                       LumoraTextColor::primary);
    };
    auto small = [](const LumoraTextTheme &t) { return t.bodySmall; };

    // Each select is named by the heading above it.
    LumoraText *serverHeading = heading("ui.serverEnvironment_390591");
    _environmentSelect = new LumoraSelect<AppServerEnvironment>(
        theme,
        [this](const AppServerEnvironment &environment) {
            return _context.text(environmentLabelKey(environment == AppServerEnvironment::local));
        },
        body);
    _environmentSelect->setLabelledBy(serverHeading);
    _environmentSelect->setItems({AppServerEnvironment::local, AppServerEnvironment::production});
    const AppEnvironmentProfile server = serverProfile();
    _environmentSelect->setValue(server.environment);
    // A blocked select gets no handler, so a choice in it starts nothing. The next rebuild decides
    // again.
    if (!environmentSelectBlocked())
        _environmentSelect->setOnChanged([this](const AppServerEnvironment &chosen) { changeEnvironment(chosen); });
    column->addWidget(_environmentSelect);
    if (_fields.switchingEnvironment)
        addText(_context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb"), small, LumoraTextColor::muted);
    if (_environmentError)
        addText(*_environmentError, small, LumoraTextColor::danger);

    LumoraText *tiktokHeading = heading("ui.tiktokConnector_eb71d9");
    _tiktokSelect = new LumoraSelect<TikTokConnectorEnvironment>(
        theme,
        [this](const TikTokConnectorEnvironment &environment) {
            return _context.text(environmentLabelKey(environment == TikTokConnectorEnvironment::local));
        },
        body);
    _tiktokSelect->setLabelledBy(tiktokHeading);
    _tiktokSelect->setItems({TikTokConnectorEnvironment::local, TikTokConnectorEnvironment::production});
    _tiktokSelect->setValue(TikTokConnectorEnvironment::production);
    TikTokRuntimeController *tiktok = _fields.core ? _fields.core->tiktokRuntimeController() : nullptr;
    // The handler needs three things: no connector switch of this tab running, a runtime
    // controller that is not busy, and an environment controller to carry out the choice. A
    // missing runtime controller counts as not busy.
    if (!_switchingTikTokConnector && !(tiktok && tiktok->busy()) && _fields.environment)
        _tiktokSelect->setOnChanged(
            [this](const TikTokConnectorEnvironment &chosen) { changeTikTokConnectorEnvironment(chosen); });
    column->addWidget(_tiktokSelect);
    if (_switchingTikTokConnector)
        addText(_context.text("ui.switchingTikTokConnector_f3a37a"), small, LumoraTextColor::muted);
    if (_tiktokConnectorError)
        addText(*_tiktokConnectorError, small, LumoraTextColor::danger);

    column->addSpacing(4);
    const std::optional<AuthUser> user = _fields.auth ? _fields.auth->user() : std::nullopt;
    const QList<std::pair<const char *, QString>> rows{
        {"ui.api_d93d10", server.apiBaseUrl},
        {"ui.tiktokConnector_eb71d9", _context.text("ui.productionEndpointFromSignedTicket_1deecd")},
        {"ui.moderatorWeb_004dc8", server.moderatorWebBaseUri().toString()},
        {"ui.widgetWeb_8bb09d", server.widgetWebBootstrapUri().toString()},
        {"ui.auth_35d0f5", _fields.auth ? _context.translator.text(authStatusTextKey(_fields.auth->status())) : QStringLiteral("—")},
        {"ui.user_9f8a23", user ? user->bestName() : QStringLiteral("—")},
    };
    QList<DebugInfoRow *> infoRows;
    for (const auto &[key, value] : rows) {
        infoRows.append(new DebugInfoRow(theme, _context.text(key), value, body));
        column->addWidget(infoRows.last());
        // Only the value is recorded, not its label, so a missing user appears in shownTexts() as
        // a bare dash.
        _texts.append(value);
    }
    DebugInfoRow::align(infoRows);

    column->addSpacing(4);
    _playgroundButton = new LumoraButton(theme, _context.text("ui.openCorePlayground_ff7242"),
                                         LumoraButtonVariant::primary, LumoraButtonSize::medium, body);
    _playgroundButton->setLeadingIcon(QStringLiteral("assets/svg/developer.svg"));
    _playgroundButton->setExpand(true);
    connect(_playgroundButton, &LumoraButton::clicked, this, [this] { openCorePlayground(); });
    column->addWidget(_playgroundButton);
    _clearSessionButton = new LumoraButton(theme, _context.text("ui.clearLocalAuthSession_39e5c4"),
                                           LumoraButtonVariant::secondary, LumoraButtonSize::medium, body);
    _clearSessionButton->setLeadingIcon(QStringLiteral("assets/svg/key.svg"));
    _clearSessionButton->setExpand(true);
    _clearSessionButton->setEnabled(_fields.auth != nullptr);
    connect(_clearSessionButton, &LumoraButton::clicked, this, [this] { clearLocalAuthSession(); });
    column->addWidget(_clearSessionButton);

    heading("ui.shortcut_e2012d");
    column->addWidget(new DebugSelectableText(theme, _context.text("ui.ctrlShiftD_c31ffd"), small,
                                              LumoraTextColor::muted, body));
    _texts.append(_context.text("ui.ctrlShiftD_c31ffd"));
    _layout->addWidget(body);
}

QStringList GeneralDevTools::shownTexts() const { return _texts; }

QCoro::Task<void> GeneralDevTools::changeEnvironment(AppServerEnvironment environment)
{
    // Checked again although the select is wired only when free, because a sign-in can begin after
    // the last rebuild and the method can also be called directly. Choosing the current
    // environment does nothing.
    if (environment == serverProfile().environment || environmentSelectBlocked())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _environmentError.reset();
    rebuild();
    // Copied into the coroutine, since setFields() may replace _fields, and with it the stored
    // function, while the call is still waiting.
    EnvironmentSwitchAction action = _fields.onSwitchEnvironment;
    std::optional<QString> failure;
    try {
        co_await action(environment);
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    }
    // The token comes first: once the tab is deleted, not even a failure may be stored. On success
    // nothing is drawn here.
    if (!alive || !failure)
        co_return;
    _environmentError = _context.text("ui.couldNotSwitchServer_4ebf6b", {{QStringLiteral("error"), *failure}});
    rebuild();
    _context.toasts.error(*_environmentError);
}

QCoro::Task<void> GeneralDevTools::changeTikTokConnectorEnvironment(TikTokConnectorEnvironment environment)
{
    if (environment == TikTokConnectorEnvironment::production || _switchingTikTokConnector || !_fields.environment)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Guarded copies, because these objects can disappear during the waits below and setFields()
    // can exchange the originals.
    QPointer<DesktopCoreFacade> core = _fields.core;
    QPointer<AppEnvironmentController> environments = _fields.environment;
    // Must be read before the disconnect below, which would alter the status it looks at. A
    // connection that was idle is neither dropped nor retried.
    const bool wasActive = core && tiktokConnectionActive(core->connectionFor(StreamPlatform::tiktok));
    QPointer<TikTokRuntimeController> tiktok = core ? core->tiktokRuntimeController() : nullptr;
    // Set before the first wait, so a second call returns at once and the rebuild draws the select
    // without a handler.
    _switchingTikTokConnector = true;
    _tiktokConnectorError.reset();
    rebuild();
    std::optional<QString> failure;
    try {
        // An active connection is closed, the connector exchanged, and only then is the connection
        // tried again, so that the retry follows the new choice. A throw in one step skips the
        // later ones.
        if (wasActive && tiktok)
            co_await tiktok->disconnect();
        if (environments)
            co_await environments->selectTikTokConnector(environment);
        if (wasActive && tiktok)
            co_await tiktok->retry();
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    }
    if (!alive)
        co_return;
    if (failure)
        _tiktokConnectorError =
            _context.text("ui.couldNotSwitchTikTokConnector_638ed1", {{QStringLiteral("error"), *failure}});
    // Cleared before the rebuild on success and failure alike; otherwise the select would stay
    // without a handler and the progress line would remain.
    _switchingTikTokConnector = false;
    rebuild();
}

void GeneralDevTools::openCorePlayground()
{
    // Copied first: closing the panel deletes this tab.
    std::function<void()> open = _fields.onOpenPlayground;
    // The panel is closed before the playground opens. Either callback may be empty and is then
    // skipped.
    std::function<void()> close = _fields.onClose;
    if (close)
        close();
    if (open)
        open();
}

QCoro::Task<void> GeneralDevTools::clearLocalAuthSession()
{
    QPointer<AuthController> auth = _fields.auth;
    if (!auth)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await auth->clearLocalSessionForDebug();
    if (!alive)
        co_return;
    // Copied to a local because running it can delete this tab together with _fields.
    std::function<void()> close = _fields.onClose;
    if (close)
        close();
}

#include "moc_general_dev_tools.cpp"
