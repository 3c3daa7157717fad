/*
 * Builds the column of playground controls and turns clicks into controller calls. The platform
 * cards and the two all-platform buttons call the controller directly, while the event buttons
 * read the selected platform at the moment of the click. State comes back another way: refresh()
 * reads the controller and fills the session card, platform cards, blacklist line and status box.
 * The constructor ends with one refresh(); after that this code does not subscribe to the
 * controller, so the owner has to call refresh() when something changes.
 */
#include "features/debug/presentation/widgets/stream_control_panel.h"

#include "features/debug/application/stream_playground_controller.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "features/debug/presentation/widgets/stream_platform_card.h"
#include "features/debug/presentation/widgets/stream_session_card.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QVBoxLayout>

StreamControlPanel::StreamControlPanel(const StreamPlaygroundViewContext &context,
                                       StreamPlaygroundController &controller, QWidget *parent)
    : QWidget(parent), _context(context), _controller(controller)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto heading = [&](const char *key) {
        column->addSpacing(4);
        column->addWidget(new LumoraText(theme, context.text(key), [](const LumoraTextTheme &t) { return t.labelLarge; },
                                         LumoraTextColor::primary, this));
    };
    // The click handlers below copy this pointer, so they stay usable after the constructor
    // returns, for as long as the controller lives.
    StreamPlaygroundController *target = &controller;

    _session = new StreamSessionCard(context, this);
    column->addWidget(_session);
    heading("ui.platformConnectors_c56480");
    // One card for each enum value; the map lets refresh() find a connection's card by its
    // platform.
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        auto *card = new StreamPlatformCard(context, [target, platform] { target->togglePlatform(platform); }, this);
        _platformCards.insert(platform, card);
        column->addWidget(card);
    }
    auto *all = new QHBoxLayout;
    all->setSpacing(8);
    auto *connectAll = new LumoraButton(theme, context.text("ui.connectAll_ff1bb3"), LumoraButtonVariant::primary,
                                        LumoraButtonSize::medium, this);
    connectAll->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));
    connectAll->setExpand(true);
    connect(connectAll, &LumoraButton::clicked, this, [target] { target->connectAll(); });
    auto *disconnectAll = new LumoraButton(theme, context.text("ui.disconnectAll_092cab"),
                                           LumoraButtonVariant::secondary, LumoraButtonSize::medium, this);
    disconnectAll->setLeadingIcon(QStringLiteral("assets/svg/stop.svg"));
    disconnectAll->setExpand(true);
    connect(disconnectAll, &LumoraButton::clicked, this, [target] { target->disconnectAll(); });
    all->addWidget(connectAll, 1);
    all->addWidget(disconnectAll, 1);
    column->addLayout(all);
    // Keyed by the shown, translated label, as in group() below. Two buttons with the same label
    // would share one entry, and button() would find only the later one.
    _buttons.insert(connectAll->label(), connectAll);
    _buttons.insert(disconnectAll->label(), disconnectAll);

    heading("ui.coreEventTest_e9a966");
    _select = new LumoraSelect<StreamPlatform>(
        theme, [](const StreamPlatform &platform) { return displayLabel(platform); }, this);
    // The heading above it names the test, not the choice: it is named after what it chooses.
    _select->setAccessibleName(context.text("ui.platform_123a7f"));
    _select->setItems({StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::tiktok, StreamPlatform::kick});
    // A pick in the list goes through the same setter as a call from outside, so both update
    // _platform, which the event buttons read.
    _select->setOnChanged([this](const StreamPlatform &platform) { setSelectedPlatform(platform); });
    column->addWidget(_select);
    _chat = new LumoraTextField(theme, context.text("ui.fakeChatMessage_90f12a"), 1, this);
    _chat->input()->setPlaceholder(context.text("ui.typeANormalizedChatMessage_9e0f4a"));
    _chat->input()->setText(context.text("ui.helloLumora_6dd652"));
    connect(_chat->input(), &LumoraInput::submitted, this, [this] { sendChat(); });
    column->addWidget(_chat);

    // Makes one wrapping block of small buttons and registers each under its label. The action is
    // copied into the connection, so the temporary row list may go away after the call.
    auto group = [&](const QList<std::tuple<QString, LumoraButtonVariant, std::function<void()>>> &rows) {
        auto *box = new QWidget(this);
        auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, box);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const auto &[label, look, action] : rows) {
            auto *made = new LumoraButton(theme, label, look, LumoraButtonSize::small, box);
            connect(made, &LumoraButton::clicked, this, action);
            wrap->addWidget(made);
            _buttons.insert(label, made);
        }
        column->addWidget(box);
    };
    // The actions capture this and read _platform when clicked, not when built: choosing Kick in
    // the list and then pressing the gift button emits a gift for Kick. The burst takes no
    // platform.
    group({
        {context.text("ui.message_68f414"), LumoraButtonVariant::primary, [this] { sendChat(); }},
        {context.text("ui.blocked_99613c"), LumoraButtonVariant::secondary,
         [this] { _controller.emitBlockedChat(_platform); }},
        {context.text("ui.gift_8d0a32"), LumoraButtonVariant::secondary, [this] { _controller.emitGift(_platform); }},
        {context.text("ui.follow_66587a"), LumoraButtonVariant::secondary, [this] { _controller.emitFollow(_platform); }},
        {context.text("ui.subscription_8fde48"), LumoraButtonVariant::secondary,
         [this] { _controller.emitSubscription(_platform); }},
        {context.text("ui.fiftyLikes_f706e2"), LumoraButtonVariant::secondary, [this] { _controller.emitLikes(_platform); }},
        {context.text("ui.ban_bfa1bf"), LumoraButtonVariant::secondary, [this] { _controller.emitBan(_platform); }},
        {context.text("ui.burst_4d6d3b"), LumoraButtonVariant::ghost, [this] { _controller.emitBurst(); }},
    });
    group({
        {context.text("ui.userOverride_608f1a"), LumoraButtonVariant::ghost,
         [this] { _controller.renameDemoUser(_platform); }},
        {context.text("ui.reconnectSameLive_11ea04"), LumoraButtonVariant::ghost,
         [this] { _controller.simulateReconnectSameLive(_platform); }},
        {context.text("ui.rotateLiveID_d743f7"), LumoraButtonVariant::ghost,
         [this] { _controller.rotateLiveId(_platform); }},
        {context.text("ui.clearLiveView_921693"), LumoraButtonVariant::ghost, [this] { _controller.clearLiveView(); }},
        {context.text("ui.reloadSQLite_8bcab6"), LumoraButtonVariant::ghost,
         [this] { _controller.reloadRecentFromDatabase(); }},
    });

    _blacklist = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::muted, this);
    _blacklist->setWrap(true);
    column->addWidget(_blacklist);
    // The path is read once here and refresh() leaves it alone, unlike the blacklist and status
    // lines around it.
    _database = new DebugSelectableText(theme,
                                        context.translator.text(QStringLiteral("ui.databasePath_716656"),
                                                                {{QStringLiteral("path"), controller.databasePath()}}),
                                        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted,
                                        this);
    column->addWidget(_database);
    auto *statusCard = new LumoraCard(theme, this);
    statusCard->setPadding(QMarginsF(10, 8, 10, 8));
    // The lambda is called on the spot, so the card receives a finished colour: the accent at 12
    // percent opacity, computed once during construction.
    statusCard->setColor([&theme] {
        QColor tint = theme.accent();
        tint.setAlphaF(0.12f);
        return tint;
    }());
    _status = new DebugSelectableText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                      LumoraTextColor::primary);
    statusCard->setContent(_status);
    _statusBox = statusCard;
    column->addWidget(statusCard);
    column->addStretch(1);
    // Must stay last: it uses the cards, the select, the blacklist line and the status box, whose
    // pointers are set only by the steps above.
    refresh();
}

// Rewrites the shown state from the controller. The selected platform comes from _platform
// instead, and the typed chat text is not touched.
void StreamControlPanel::refresh()
{
    _session->refresh(_controller);
    for (const PlatformConnection &connection : _controller.connections()) {
        if (StreamPlatformCard *card = _platformCards.value(connection.platform()))
            card->setConnection(connection);
    }
    _select->setValue(_platform);
    QStringList entries = _controller.blacklist().values();
    // Sorted so that the line does not depend on the order in which the blacklist returns its
    // entries: "b, a" is shown as "a, b".
    entries.sort();
    _blacklist->setText(_context.translator.text(QStringLiteral("ui.blacklistWords_c1fb20"),
                                                 {{QStringLiteral("words"), entries.join(QStringLiteral(", "))}}));
    // Without a message the box is hidden and its text emptied, so an old message does not linger.
    _statusBox->setVisible(_controller.statusMessage().has_value());
    _status->setText(_controller.statusMessage().value_or(QString()));
}

void StreamControlPanel::setSelectedPlatform(StreamPlatform platform)
{
    _platform = platform;
    _select->setValue(platform);
}

LumoraInput *StreamControlPanel::chatInput() const { return _chat->input(); }

void StreamControlPanel::sendChat()
{
    // Surrounding blanks are dropped: "  hi " is sent as "hi", and a field of blanks alone sends
    // nothing. The field keeps its text, so the same message can be sent again.
    const QString text = _chat->input()->text().trimmed();
    if (text.isEmpty())
        return;
    _controller.emitChat(_platform, text);
}

QString StreamControlPanel::blacklistLine() const { return _blacklist->text(); }
QString StreamControlPanel::databaseLine() const { return _database->text(); }
QString StreamControlPanel::statusLine() const
{
    // isVisibleTo() tells whether the box would show if the panel did, so a status message is
    // reported even before the panel itself is on screen.
    return _statusBox->isVisibleTo(this) ? _status->text() : QString();
}

#include "moc_stream_control_panel.cpp"
