/*
 * Builds five panels of switches for the live workspace and its chat. Values come from the stored
 * chat settings or directly from the core port, and each switch writes back through a setter on
 * that port. The port's two change signals rebuild the whole card, so the switches follow changes
 * made elsewhere too. Local helpers in build() create the rows and panels and record them in the
 * order they are made. The TikTok switches also depend on whether their panels can be configured
 * at the moment.
 */
#include "features/settings/presentation/cards/chat_behavior_settings_card.h"

#include "features/settings/application/settings_core_port.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"

#include <QVBoxLayout>

// Demo data has its own signal and needs its own connection, because loading it can unlock the
// TikTok switches without any setting having changed. The context is kept by reference and must
// outlive the card.
ChatBehaviorSettingsCard::ChatBehaviorSettingsCard(const SettingsViewContext &context, SettingsCorePort &core,
                                                   QWidget *parent)
    : SettingsCardHost(parent), _context(context), _core(&core)
{
    connect(&core, &SettingsCorePort::workspaceSettingsChanged, this, &ChatBehaviorSettingsCard::rebuild);
    connect(&core, &SettingsCorePort::demoDataChanged, this, &ChatBehaviorSettingsCard::rebuild);
    rebuild();
}

QWidget *ChatBehaviorSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsCorePort> core = _core;
    const ChatBehaviorSettings &settings = core->chatBehaviorSettings();
    // Takes plain literals to keep the calls below short. It captures the context by reference and
    // is used only while build() runs, so it must not be stored in a callback.
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    // Wraps a plain setter of the port as a switch callback that does nothing once the port is
    // gone. It fits setters that return nothing; the music switch has an asynchronous setter and
    // therefore its own callback.
    auto call = [core](void (SettingsCorePort::*set)(bool)) {
        return [core, set](bool value) {
            if (core)
                ((*core).*set)(value);
        };
    };
    // The helpers below append to these lists, so without clearing them each rebuild would leave
    // the previous build's widgets in front of the new ones.
    _rows.clear();
    _panels.clear();
    // Creates a row and records it. Rows inside a braced list are evaluated from left to right, so
    // they are recorded as they appear: events is 0, music 1, shared chat 2, the TikTok rows 3 to
    // 5, platform badges 6 and moderation 7.
    auto toggle = [&](const char *title, const char *description, bool value, std::function<void(bool)> onChanged,
                      bool enabled = true) {
        auto *row = new SettingsToggleRow(context.theme, text(title), text(description), value, std::move(onChanged),
                                          enabled);
        _rows << row;
        return row;
    };
    // Stacks the rows in a body without gaps and sets it as the options' body, so callers leave
    // that field out. Options are taken by value because they are changed and then moved into the
    // panel.
    auto panel = [&](SettingsPanel::Options options, const QList<QWidget *> &children) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (QWidget *child : children)
            column->addWidget(child);
        options.body = body;
        auto *made = new SettingsPanel(context.theme, std::move(options));
        _panels << made;
        return made;
    };

    SettingsPanel *workspace = panel(
        {.title = text("ui.workspacePanels_bc2ff4"),
         .description = text("ui.chooseWhatAppearsAroundTheLiveChat_37ea6d"),
         .emphasized = true},
        {toggle("ui.events_c5497b", "ui.followsSubscriptionsGiftsModerationActionsAndOther_d96d4b",
                settings.showEventsPanel(), call(&SettingsCorePort::setShowEventsPanel)),
         toggle("ui.music_131260", "ui.showNowPlayingTheSharedQueueAnd_aea233", core->showMusicWorkspacePanel(),
                [core](bool value) {
                    if (core)
                        QCoro::Task<void> detached = core->setShowMusicWorkspacePanel(value);
                })});
    SettingsPanel *twitch = panel(
        {.title = QStringLiteral("Twitch"),
         .description = text("ui.controlHowTwitchSharedChatMessagesAppear_ece62e"),
         .trailing = new LumoraChip(context.theme, text("ui.sharedChat_de58d0"), LumoraChipTone::accent)},
        {toggle("ui.showMessagesFromOtherStreamers_29a92d", "ui.whenTwitchMirrorsAMessageFromAnother_a53c42",
                settings.showTwitchSharedChatMessages(), call(&SettingsCorePort::setShowTwitchSharedChatMessages))});
    // Either condition is enough, so demo data makes these switches usable without a TikTok
    // account that can be configured.
    const bool configurable = core->canConfigureTikTokPanels() || core->isDemoDataLoaded();
    // The panels cannot be shown while they are not offered, whatever is stored.
    SettingsPanel *tiktok = panel(
        {.title = text("ui.tiktokPanels_c0a03b"),
         .description = configurable ? text("ui.configureThesePanelsBeforeOrDuringA_3cda4f")
                                     : text("ui.connectYourTikTokAccountInConnectionsTo_87b020"),
         .trailing = new LumoraChip(context.theme, text("ui.tiktokLIVE_26db81"), LumoraChipTone::accent)},
        {toggle("ui.topLikersTikTok_c308bf", "ui.showTheViewersWhoSentTheMost_d40817", configurable && core->showTopLikersPanel(),
                call(&SettingsCorePort::setShowTopLikersPanel), configurable),
         toggle("ui.topDonatorsTikTok_aded85", "ui.showTheViewersWhoSentTheMost_37c542", configurable && core->showTopDonatorsPanel(),
                call(&SettingsCorePort::setShowTopDonatorsPanel), configurable),
         toggle("ui.liveViewersTikTok_0dc347", "ui.showRecentlyObservedTikTokViewersJoiningThe_c235fb",
                configurable && core->showLiveViewersPanel(), call(&SettingsCorePort::setShowLiveViewersPanel), configurable)});
    SettingsPanel *chat = panel(
        {.title = text("ui.chat_2ced57"), .description = text("ui.controlHowStreamerChatMessagesArePresented_1032d6")},
        {toggle("ui.showPlatformBadgesInChat_27b9b4", "ui.showRoleLevelAndPlatformSpecificBadgesBesideUsernames_3fd0f4",
                settings.showPlatformBadgesInChat(), call(&SettingsCorePort::setShowPlatformBadgesInChat))});
    SettingsPanel *moderation = panel(
        {.title = text("ui.moderation_28f3eb"), .description = text("ui.controlHowModerationActionsAppearInThe_7af134")},
        {toggle("ui.showModerationEventsInChat_1620cb", "ui.alsoPlaceSupportedModerationActionsInThe_f1edc9",
                settings.showModerationEventsInChat(), call(&SettingsCorePort::setShowModerationEventsInChat))});

    // The card consists of several panels, so a plain widget holds them, 12 px apart.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // This list sets the order on screen. It matches the order in which the panels were made and
    // recorded; moving an entry here alone would make the two differ.
    for (SettingsPanel *shown : {workspace, twitch, tiktok, chat, moderation})
        column->addWidget(shown);
    return content;
}

#include "moc_chat_behavior_settings_card.cpp"
