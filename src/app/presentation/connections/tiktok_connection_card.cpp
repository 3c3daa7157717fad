/*
 * Builds the TikTok connection card and the auto-connect row shown in its details. describe()
 * reads the facade, the TikTok runtime and the developer switch, and returns one panel
 * description: texts, pills, main button, menu and a builder for the details. Clicks go back to
 * the runtime or facade, some of them through a confirmation first, and the result shows once the
 * card is described again. A set test target changes most choices: its texts, pills and button
 * take priority over those of the linked account. State stays in the runtime and facade, so
 * handlers look it up again when they run.
 */
#include "app/presentation/connections/tiktok_connection_card.h"

#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/connections/connection_card_actions.h"
#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/connections/tiktok_test_connection_dialog.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "features/tiktok/domain/tiktok_link_state.h"
#include "ui/design_system/theme/stream_platform_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

// Lays out icon, texts and switch in one row. The description and the switch start without
// content, and refresh() fills both, here for the first time and then on each facade change.
TikTokAutoConnectSetting::TikTokAutoConnectSetting(const ShellContext &context, PlatformScreenFacade &facade,
                                                   QWidget *parent)
    : QWidget(parent), _context(context), _facade(facade)
{
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new LumoraIconTile(theme, QStringLiteral("assets/svg/sync.svg"), 32, 16, this), 0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new LumoraText(
        theme, context.text("ui.autoConnectWhenAnotherPlatformGoesLIVE_843915"),
        [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); }, LumoraTextColor::primary, this));
    _description = new LumoraText(
        theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
    // The description can be a long sentence, and its length differs between the two modes and
    // between languages, so it has to wrap in the width the row leaves it.
    letConnectionTextWrap(_description);
    texts->addWidget(_description);
    row->addLayout(texts, 1);
    _switch = new LumoraSwitch(theme, this);
    _switch->setObjectName(QStringLiteral("autoConnect"));
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    // The click only passes the wish on to the facade. What the switch finally shows comes from
    // the settings that refresh() reads back.
    connect(_switch, &LumoraSwitch::changed, this,
            [this](bool requested) { _facade.setTikTokAutoConnectWhenAnotherPlatformGoesLive(requested); });
    // The frame is painted by hand from theme colours, so a theme change needs a repaint.
    // qOverload picks the update() without arguments among its overloads.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    _facade.observeChanges(this, [this] { refresh(); });
    refresh();
}

// Takes both values from the facade each time and keeps no copy, so a change made elsewhere shows
// here too. Only the description depends on the test target; the setting is the same one in both
// modes.
void TikTokAutoConnectSetting::refresh()
{
    const bool testMode = _facade.tiktokRuntime().testTarget().has_value();
    _description->setText(testMode ? _context.text("ui.whenYouTubeOrTwitchEntersLIVELumora_d1ca37")
                                   : _context.text("ui.connectTikTokAutomaticallyWhenYouTubeOrTwitch_630418"));
    _switch->setValue(_facade.tiktokAutomationSettings().autoConnectWhenAnotherPlatformGoesLive());
}

void TikTokAutoConnectSetting::paintEvent(QPaintEvent *)
{
    // Read on each paint, so the update() wired in the constructor is enough to pick up new
    // colours and a new radius.
    const LumoraTheme &theme = _context.theme.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.palette().border, 1));
    painter.setBrush(theme.palette().surface);
    const qreal radius = theme.components().tileRadius;
    // A 1 px pen is centred on its path, so the path moves in by half a pixel. For a 200 x 60
    // widget it runs from 0.5 to 199.5 and from 0.5 to 59.5; the stroke then fills the outer
    // pixels exactly and is neither blurred nor cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

TikTokConnectionCard::TikTokConnectionCard(const ShellContext &context, PlatformScreenFacade &facade,
                                           DevToolsVisibility &devTools, QWidget *parent)
    : ConnectionCard(context, facade, parent), _devTools(devTools)
{
    // The developer switch decides which menu entries describe() adds, so the card is rebuilt when
    // it changes.
    connect(&_devTools, &DevToolsVisibility::changed, this, [this] { rebuild(); });
    // Comes last, in this constructor: describe() needs _devTools, and while the base constructor
    // runs a virtual call would not reach this class yet.
    start();
}

TikTokRuntimeController &TikTokConnectionCard::runtime() const { return _facade.tiktokRuntime(); }

// Takes the state once at the top, so that all parts of one description agree with each other. The
// local references serve this call only; handlers that run later go through runtime() again.
ConnectionPanelContent TikTokConnectionCard::describe()
{
    TikTokRuntimeController &tiktok = runtime();
    const TikTokLinkState &link = tiktok.linkState();
    const std::optional<PlatformConnection> connection = _facade.connectionFor(StreamPlatform::tiktok);
    const PlatformConnectionStatus status = connectionStatusOf(connection);
    const std::optional<QString> testTarget = tiktok.testTarget();
    const bool testMode = testTarget.has_value();
    const bool developer = _devTools.isEnabled();
    const bool busy = tiktok.busy();
    const bool linked = link.linked();
    const bool reauthorization = link.reauthorizationRequired();

    ConnectionPanelContent content;
    content.title = QStringLiteral("TikTok");
    content.icon = QStringLiteral("assets/svg/tiktok.svg");
    content.accent = streamPlatformColor(StreamPlatform::tiktok);
    content.titleChip = ConnectionPill{text("ui.beta_f03b60"), LumoraChipTone::info, {}};
    const std::optional<QString> name = link.bestName();
    // The test target wins over the linked name, and a blank name counts as none. Target "creator"
    // gives "@creator" in the text even when an account is linked; without a target or a usable
    // name the invitation to connect is shown. Only a real name is marked as a name.
    if (testMode) {
        content.subtitle = text("ui.testingAccount", {{QStringLiteral("account"), QStringLiteral("@") + *testTarget}});
    } else if (name && !name->trimmed().isEmpty()) {
        content.subtitle = *name;
        content.subtitleIsName = true;
    } else {
        content.subtitle = text("ui.connectTikTokToReceiveLIVECommentsGifts_a6312e");
    }

    // The connector reports an account that is not LIVE as retryAvailable
    // with its own sentence; the chip then says "Offline". Compared without
    // case, so a sentence that starts differently still matches.
    const QString notLive = text("ui.notLIVERightNow_718c57");
    // The order of the checks matters: connection and lastError are both optional and must be
    // tested before they are read. The sentence is looked up in the interface language, so the
    // match needs the error to carry that same wording somewhere in it.
    const bool offline = status == PlatformConnectionStatus::retryAvailable && connection
                         && connection->lastError()
                         && connection->lastError()->contains(notLive, Qt::CaseInsensitive);
    content.statusLabel = offline ? text("ui.offline_e01fa7")
                                  : _context.translator.text(connectionStatusLabelKey(status));
    // Follows the status itself, so an "Offline" chip keeps the tone of retryAvailable; only its
    // label differs.
    content.statusTone = connectionStatusTone(status);

    addViewerCountPill(content, connection);
    // The test pill replaces the auto-reconnect pill, so a linked account in test mode shows only
    // the former.
    if (testMode)
        content.pills << ConnectionPill{text("ui.testTarget_7e31ed"), LumoraChipTone::info, {}};
    else if (linked)
        content.pills << ConnectionPill{text("ui.autoReconnect3_7519f5"), LumoraChipTone::neutral, {}};
    // Renewal concerns the linked account, which the test connection stands in front of, so the
    // warning waits until the target is cleared.
    if (!testMode && reauthorization)
        content.pills << ConnectionPill{text("ui.authorizationNeedsRenewal_545c69"), LumoraChipTone::warning, {}};

    addLastErrorNotice(content, connection);

    content.action = mainAction(status, linked, reauthorization, busy);

    // The menu depends on three facts: linked, test mode and developer. With no link and no target
    // it holds the refresh entry, plus the username test for developers. With a link and a target,
    // a developer gets another test, reset, relink and unlink, in that order.
    if (!linked && !testMode)
        content.menu << LumoraActionMenuItem{text("ui.refreshStatus_ade15a"), QStringLiteral("assets/svg/refresh.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().refresh()); }),
                                             false, false};
    // Depends on the developer switch alone, so a test can be started with or without a linked
    // account. With a target already set, only the label changes.
    if (developer)
        content.menu << LumoraActionMenuItem{
            testMode ? text("ui.testAnotherUsername_cbaf8d") : text("ui.testUsername_9f3e73"),
            QStringLiteral("assets/svg/developer.svg"), unlessBusy(busy, [this] { startTestConnection(); }), false,
            false};
    if (developer && testMode)
        content.menu << LumoraActionMenuItem{text("ui.resetTestUser_aa81c3"), QStringLiteral("assets/svg/reset.svg"),
                                             unlessBusy(busy, [this] { resetTestUser(); }), false, false};
    // In test mode the main button serves the test connection, so linking the real account has to
    // be reachable from here.
    if (testMode && !linked)
        content.menu << LumoraActionMenuItem{text("ui.linkRealTikTok_facb50"), QStringLiteral("assets/svg/link.svg"),
                                             unlessBusy(busy, [this] { startConnectionAction(runtime().link()); }),
                                             false, developer};
    // Left out when a renewal is due outside test mode, because the main button then offers the
    // same relink. In test mode the button is taken by the test, so the entry stays.
    if (linked && (testMode || !reauthorization))
        content.menu << LumoraActionMenuItem{
            testMode ? text("ui.relinkRealTikTok_f6bec9") : text("ui.relinkTikTok_e6b7e5"),
            QStringLiteral("assets/svg/sync.svg"), unlessBusy(busy, [this] { relink(); }), false, developer};
    if (linked)
        content.menu << LumoraActionMenuItem{text("ui.unlinkTikTok_37aa77"), QStringLiteral("assets/svg/unlink.svg"),
                                             unlessBusy(busy, [this] { unlink(); }), true, true};

    // The details are built when the dialog opens, from the state then.
    const ShellContext *shell = &_context;
    // The builder captures these pointers and not the card, so it does not need the card to be
    // alive. Shell context and facade are plain pointers and must outlive the builder; the
    // developer switch is guarded and checked before use.
    PlatformScreenFacade *facade = &_facade;
    const QPointer<DevToolsVisibility> devTools(&_devTools);
    content.details = [shell, facade, devTools] {
        LumoraThemeScope &theme = shell->theme;
        TikTokRuntimeController &controller = facade->tiktokRuntime();
        const TikTokLinkState &state = controller.linkState();
        const std::optional<QString> target = controller.testTarget();
        // The blocks are created without a parent, so whoever calls the builder has to take
        // ownership of them.
        QList<QWidget *> blocks;
        blocks << new ConnectionNotice(theme, {shell->text("ui.tiktokSupportIsStillInBetaLIVE_f8a13d"),
                                               QStringLiteral("assets/svg/info.svg"), LumoraChipTone::info});
        if (target)
            blocks << new ConnectionNotice(
                theme, {shell->text("ui.lumoraKeepsUsernameAsTheActiveTest_3f2912", {{QStringLiteral("username"), *target}}),
                        QStringLiteral("assets/svg/developer.svg"), LumoraChipTone::info});
        auto *automation = new QWidget;
        auto *automationLayout = new QVBoxLayout(automation);
        automationLayout->setContentsMargins(0, 0, 0, 0);
        automationLayout->setSpacing(8);
        automationLayout->addWidget(new TikTokAutoConnectSetting(*shell, *facade, automation));
        const std::optional<QString> transport = controller.transportDiagnostic();
        // Needs three things: the switch object still exists, developer mode is on, and the
        // controller has a diagnostic to show. Testing the guarded pointer first keeps the
        // isEnabled() call from running on a destroyed object.
        if (devTools && devTools->isEnabled() && transport) {
            // A label: the kit's text has no family of its own to set.
            auto *line = new QLabel(
                shell->text("ui.connectorTransportTransport_e21947", {{QStringLiteral("transport"), *transport}}),
                automation);
            line->setObjectName(QStringLiteral("transportDiagnostic"));
            QFont font = theme.theme().font(theme.theme().textTheme().bodySmall);
            // The generic family comes first and the kit's own list follows as fallback. Size and
            // weight stay those of the small body text.
            font.setFamilies(QStringList{QStringLiteral("monospace")} + lumoraMonospaceFamilies());
            line->setFont(font);
            QPalette colors = line->palette();
            // palette() gives a read-only reference, so a copy is changed and set back. Colour and
            // font are taken once, when the dialog is built.
            colors.setColor(QPalette::WindowText, withAlpha(theme.theme().palette().textMuted, 0.7));
            line->setPalette(colors);
            line->setWordWrap(true);
            // Limits the label to two lines plus 2 px: a line spacing of 16 gives 34. A longer
            // diagnostic is cut off instead of stretching the dialog.
            line->setMaximumHeight(2 * QFontMetrics(font).lineSpacing() + 2);
            automationLayout->addWidget(line);
        }
        blocks << new ConnectionSection(theme, automation, shell->text("ui.automation_a15fde"),
                                        shell->text("ui.connectTikTokAutomaticallyWhenYouTubeOrTwitch_6f8822"),
                                        QStringLiteral("assets/svg/sync.svg"));
        // Without a link there is no username and no authorization to describe, so the whole
        // section is left out.
        if (state.linked()) {
            QList<ConnectionPill> pills;
            // The username can be missing or blank even for a linked account; a lone "@" is
            // avoided by leaving the pill out.
            if (state.username() && !state.username()->trimmed().isEmpty())
                pills << ConnectionPill{QStringLiteral("@") + state.username()->trimmed(), LumoraChipTone::neutral, {}};
            // The singular text is for exactly one scope; 0 and 3 both take the plural key.
            pills << ConnectionPill{
                shell->text(state.scopes().size() == 1 ? "ui.oauthScope" : "ui.oauthScopes",
                            {{QStringLiteral("count"), QString::number(state.scopes().size())}}),
                LumoraChipTone::neutral,
                {}};
            blocks << new ConnectionSection(theme, newConnectionPillRow(theme, pills), shell->text("ui.account_85dfa3"),
                                            shell->text("ui.authorizationUsedByLumoraForTikTok_f48653"),
                                            QStringLiteral("assets/svg/settings.svg"));
        }
        return blocks;
    };
    return content;
}

// Picks the button by the first case that fits: authorization in progress, test target, renewal
// due, not linked, and at last the ordinary LIVE connection. The order is the rule here, since
// several cases can hold at once, such as a linked account with a target set.
ConnectionMainAction TikTokConnectionCard::mainAction(PlatformConnectionStatus status, bool linked,
                                                      bool reauthorizationRequired, bool busy)
{
    TikTokRuntimeController &tiktok = runtime();
    // Checked before everything else and without looking at busy, so a running authorization can
    // be cancelled while the runtime is working.
    if (tiktok.isLinking())
        return cancelAuthorizationAction([this] { runtime().cancelLink(); });
    const auto retry = [this] { startConnectionAction(runtime().retry()); };
    const auto connectLive = [this] { startConnectionAction(runtime().connect()); };
    const auto disconnect = [this] { disconnectLive(); };
    // Comes before the link checks because a test needs no linked account; otherwise an unlinked
    // user would see "link" and could not stop the test from here.
    if (tiktok.testTarget())
        return transportAction(status, busy,
                               {text("ui.retryTest_014c52"), text("ui.disconnectTest_5df6bf"),
                                text("ui.connectTest_856c50"), retry, disconnect, connectLive});
    // A link that needs renewal gets relinking in place of connecting. While busy, the label says
    // that TikTok is opening and the button is disabled.
    if (linked && reauthorizationRequired)
        return {busy ? text("ui.openingTikTok_8d6065") : text("ui.relinkTikTok_e6b7e5"),
                QStringLiteral("assets/svg/sync.svg"), LumoraButtonVariant::primary, !busy, [this] { relink(); }};
    if (!linked)
        return linkAction(busy, text("ui.linkTikTok_428b39"), text("ui.openingTikTok_8d6065"),
                          [this] { startConnectionAction(runtime().link()); });
    // While the LIVE check runs, stopping cancels it.
    const QString stopLabel = status == PlatformConnectionStatus::connecting ? text("ui.cancelLIVECheck_7e38cb")
                                                                              : text("ui.disconnectLIVE_32d3d8");
    // The same three handlers as in test mode, in the order retry, disconnect, connect; only the
    // labels differ.
    return transportAction(status, busy,
                           {text("ui.retryTikTok_8adad3"), stopLabel, text("ui.connectTikTok_e96296"), retry,
                            disconnect, connectLive});
}

void TikTokConnectionCard::startTestConnection() { startConnectionAction(runTestConnection()); }

// Waits for the dialog, then starts connecting as an action of its own. This coroutine ends
// without waiting for that connection.
QCoro::Task<void> TikTokConnectionCard::runTestConnection()
{
    // The card can be destroyed while the dialog is open. This guard lives in the coroutine frame,
    // so it can still be read after the wait, when "this" may be gone.
    const QPointer<TikTokConnectionCard> self(this);
    const std::optional<QString> username = co_await TikTokTestConnectionDialog::show(this, _context);
    // The guard must be tested first, since isVisible() already uses the card. No username means
    // the dialog was cancelled, and a card that is no longer on screen starts nothing.
    if (!self || !username || !isVisible())
        co_return;
    startConnectionAction(runtime().connectForTesting(*username));
}

// Uses the same link() call as a first link; the difference is the question beforehand, because
// the current LIVE connection stops.
void TikTokConnectionCard::relink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.relinkTikTok_d0831c"), text("ui.lumoraWillStopTheCurrentTikTokLIVE_28230a"),
                             text("ui.relink_72a320"), QStringLiteral("assets/svg/sync.svg"),
                             LumoraButtonVariant::primary},
                            [this] { startConnectionAction(runtime().link()); });
}

// Asks first, in the danger look, since the linked account is removed. The runtime is looked up
// when the handler runs.
void TikTokConnectionCard::unlink()
{
    confirmConnectionAction(this, _context.theme,
                            {text("ui.unlinkTikTok_03fbaf"), text("ui.thisRemovesTheLinkedTikTokOAuthAccount_2a0228"),
                             text("ui.unlink_0dc291"), QStringLiteral("assets/svg/unlink.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().unlink()); });
}

void TikTokConnectionCard::resetTestUser()
{
    // Read again now: nothing to reset when the target went away meanwhile.
    const std::optional<QString> target = runtime().testTarget();
    // The name is needed for the question only. clearTestTarget() takes none, so it applies to
    // whatever target is set at the time of the confirmation.
    if (!target)
        return;
    confirmConnectionAction(this, _context.theme,
                            {text("ui.resetTestUser_20564c"),
                             text("ui.lumoraWillStopUsingUsernameAsThe_d293a2", {{QStringLiteral("username"), *target}}),
                             text("ui.reset_44c57a"), QStringLiteral("assets/svg/reset.svg"),
                             LumoraButtonVariant::danger},
                            [this] { startConnectionAction(runtime().clearTestTarget()); });
}

// Serves both modes with one facade call; the target only decides whether the question names the
// tested user or speaks of the TikTok LIVE connection in general.
void TikTokConnectionCard::disconnectLive()
{
    const std::optional<QString> target = runtime().testTarget();
    ConnectionConfirmation confirmation;
    if (target) {
        confirmation.title = text("ui.disconnectTestConnection_1a983a");
        confirmation.message =
            text("ui.lumoraWillStopReceivingLIVEEventsFrom_6e84c2", {{QStringLiteral("username"), *target}});
    } else {
        confirmation.title = text("ui.disconnectTikTokLIVE_545d71");
        confirmation.message = text("ui.lumoraWillStopReceivingTikTokCommentsGifts_0217a1");
    }
    confirmation.confirmLabel = text("ui.disconnect_ed28e0");
    confirmation.icon = QStringLiteral("assets/svg/stop.svg");
    confirmation.confirmLook = LumoraButtonVariant::danger;
    // The confirmation is moved from here and must not be read afterwards.
    confirmConnectionAction(this, _context.theme, std::move(confirmation),
                            [this] { startConnectionAction(_facade.disconnectTikTokLive()); });
}

#include "moc_tiktok_connection_card.cpp"
