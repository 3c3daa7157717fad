#include "features/settings/presentation/cards/summary_settings_card.h"

#include "features/settings/application/settings_summary_port.h"
#include "features/settings/presentation/cards/summary_fact_tile.h"
#include "features/settings/presentation/cards/summary_last_result_panel.h"
#include "features/settings/presentation/cards/summary_panel_grid.h"
#include "features/settings/presentation/cards/summary_settings_formatters.h"
#include "features/settings/presentation/cards/summary_voice_selector.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/core_message_text.h"

#include "features/settings/presentation/settings_draft_store.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

LumoraTextField *summaryCardField(LumoraThemeScope &theme, int lines, const QString &text)
{
    auto *field = new LumoraTextField(theme, QString(), lines);
    field->input()->setText(text);
    return field;
}

QWidget *summaryWrapRow(const QList<QWidget *> &items, int spacing)
{
    auto *row = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, spacing, spacing, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        wrap->addWidget(item);
    return row;
}

} // namespace

SummarySettingsCard::SummarySettingsCard(const SettingsViewContext &context, SettingsSummaryPort &summary,
                                         QWidget *parent)
    : SettingsCardHost(parent), _context(context), _summary(&summary),
      _assistantName(summaryCardField(context.theme, 1, summary.summaryAssistantName())),
      _streamerName(summaryCardField(context.theme, 1, summary.summaryStreamerName())),
      _gameTitle(summaryCardField(context.theme, 1, summary.summaryGameTitle())),
      _instruction(summaryCardField(context.theme, 3, summary.summaryCustomInstruction())),
      _lastResult(new SummaryLastResultPanel(context, summary))
{
    if (context.drafts) {
        context.drafts->bind(_assistantName->input(), QStringLiteral("summary.assistantName"),
                             summary.summaryAssistantName());
        context.drafts->bind(_streamerName->input(), QStringLiteral("summary.streamerName"),
                             summary.summaryStreamerName());
        context.drafts->bind(_gameTitle->input(), QStringLiteral("summary.gameTitle"), summary.summaryGameTitle());
        context.drafts->bind(_instruction->input(), QStringLiteral("summary.instruction"),
                             summary.summaryCustomInstruction());
    }
    connect(&summary, &SettingsSummaryPort::settingsChanged, this, &SummarySettingsCard::rebuild);
    connect(&summary, &SettingsSummaryPort::runtimeChanged, this, &SummarySettingsCard::rebuild);
    rebuild();
}

QWidget *SummarySettingsCard::panel(const QString &title, const QString &subtitle, QWidget *body, int gap)
{
    auto *inside = new SettingsColumn;
    inside->add(new LumoraSectionTitle(_context.theme, title, subtitle));
    inside->add(body, gap);
    LumoraWorkspacePanel::Options options;
    options.padding = QMarginsF(20, 20, 20, 20);
    options.color = LumoraWorkspacePalette::resolve(_context.theme.theme()).panelSurface;
    return new LumoraWorkspacePanel(_context.theme, inside, options);
}

QWidget *SummarySettingsCard::build()
{
    QWidget *hero = buildHero();
    _grid = new SummaryPanelGrid(buildAutomation(), buildIdentity(), buildStyle(), buildDelivery());
    auto *content = new SettingsColumn;
    content->add(hero);
    content->add(_grid, 12);
    content->add(buildAudience(), 12);
    content->add(_lastResult);
    return content;
}

QWidget *SummarySettingsCard::buildHero()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool enabled = summary->summaryEnabled();
    const bool generating = summary->summaryGenerationState() == QLatin1String("generating");
    const bool failing = summary->summaryGenerationState() == QLatin1String("error");
    const bool interval = summary->summaryTriggerModeId() == QLatin1String("interval");

    auto *inside = new SettingsColumn;
    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new LumoraIconTile(context.theme, QStringLiteral("assets/svg/sparkle.svg"), 48, 24), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *title = new LumoraText(
        context.theme, text("ui.aiCoHost_5142dc"), [](const LumoraTextTheme &styles) { return styles.titleLarge; },
        LumoraTextColor::primary);
    titleLine->addWidget(title);
    if (!enabled)
        _status = new LumoraChip(context.theme, text("ui.off_e3de5a"), LumoraChipTone::neutral);
    else if (generating)
        _status = new LumoraChip(context.theme, text("ui.generating_8d6873"), LumoraChipTone::accent);
    else if (failing)
        // Summaries that keep failing are not "ready": the error and the
        // retry button below say why.
        _status = new LumoraChip(context.theme, text("ui.failed_09fef5"), LumoraChipTone::danger);
    else
        _status = new LumoraChip(context.theme, text("ui.ready_20c7c5"), LumoraChipTone::success);
    titleLine->addWidget(_status);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto *subtitle = new LumoraText(
        context.theme, text("ui.turnsLiveChatIntoShortUsefulSummaries_67f83b"),
        [](const LumoraTextTheme &styles) { return styles.bodyMedium; }, LumoraTextColor::muted);
    subtitle->setWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    _switch = new LumoraSwitch(context.theme);
    _switch->setValue(enabled);
    _switch->setLabelledBy(title);
    connect(_switch, &LumoraSwitch::changed, this, [summary](bool requested) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryEnabled(requested);
    });
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    inside->add(top);

    // The trigger, the waiting messages and where the result goes.
    const int threshold = summary->summaryMessageThreshold();
    const int minutes = summary->summaryIntervalMinutes();
    const QString trigger =
        !interval ? context.text(QStringLiteral("ui.everyCountMessages"), {{QStringLiteral("count"), QString::number(threshold)}})
        : minutes == 1
            ? text("ui.everyMinute_5005f7")
            : context.text(QStringLiteral("ui.everyMinutesMin_61c93d"), {{QStringLiteral("minutes"), QString::number(minutes)}});
    const bool toChat = summary->summaryAddResultToChat();
    const bool voice = summary->summaryVoiceEnabled();
    const QString output = toChat && voice ? text("ui.chatVoice_ea3611")
                           : toChat        ? text("ui.chatOnly_8fde9e")
                           : voice         ? text("ui.voiceOnly_167190")
                                           : text("ui.silent_aa9330");
    _facts = {
        new SummaryFactTile(context.theme,
                            interval ? QStringLiteral("assets/svg/clock.svg") : QStringLiteral("assets/svg/chat.svg"),
                            text("ui.trigger_d3f06a"), trigger),
        new SummaryFactTile(context.theme, QStringLiteral("assets/svg/list.svg"), text("ui.waiting_33d306"),
                            context.text(QStringLiteral("ui.messagesCount"),
                                         {{QStringLiteral("count"), QString::number(summary->summaryCollectedMessages())}})),
        new SummaryFactTile(context.theme,
                            voice ? QStringLiteral("assets/svg/voice.svg") : QStringLiteral("assets/svg/sparkle.svg"),
                            text("ui.output_4bed33"), output),
    };
    inside->add(summaryWrapRow({_facts[0], _facts[1], _facts[2]}, 8), 24);

    const LumoraTheme &theme = context.theme.theme();
    const LumoraWorkspacePalette workspace = LumoraWorkspacePalette::resolve(theme);
    LumoraWorkspacePanel::Options options;
    options.padding = QMarginsF(24, 24, 24, 24);
    options.color = workspace.panelSurface;
    options.borderColor = enabled ? theme.accent() : workspace.divider;
    _hero = new LumoraWorkspacePanel(context.theme, inside, options);
    return _hero;
}

QWidget *SummarySettingsCard::buildAutomation()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool interval = summary->summaryTriggerModeId() == QLatin1String("interval");
    const bool enabled = summary->summaryEnabled();
    const bool generating = summary->summaryGenerationState() == QLatin1String("generating");
    const int waiting = summary->summaryCollectedMessages();
    auto *body = new SettingsColumn;

    _trigger = new LumoraSegmentedControl(context.theme);
    _trigger->setSegments({{text("ui.byMessages_89371a"), QStringLiteral("message_count")},
                           {text("ui.byTime_950211"), QStringLiteral("interval")}});
    _trigger->setValue(interval ? QStringLiteral("interval") : QStringLiteral("message_count"));
    connect(_trigger, &LumoraSegmentedControl::changed, this, [summary](const QVariant &mode) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryTriggerMode(mode.toString());
    });
    body->add(_trigger, 16);

    // The select only shows the nearest option; a stored value outside the
    // options stays in force until one is picked.
    const QList<int> options = interval ? intervalOptions() : thresholdOptions();
    const SettingsViewContext *shown = &context;
    _schedule = new LumoraSelect<int>(context.theme, [shown, interval](const int &option) {
        if (!interval)
            return shown->text(QStringLiteral("ui.countEligibleMessages_8b5035"),
                               {{QStringLiteral("count"), QString::number(option)}});
        if (option == 1)
            return shown->text(QStringLiteral("ui.1Minute_62957e"));
        return shown->text(QStringLiteral("ui.countMinutes_cf34c0"), {{QStringLiteral("count"), QString::number(option)}});
    });
    _schedule->setItems(options);
    _schedule->setValue(normalizedSummaryOption(
        interval ? summary->summaryIntervalMinutes() : summary->summaryMessageThreshold(), options));
    _schedule->setOnChanged([summary, interval](const int &option) {
        if (!summary)
            return;
        if (interval)
            QCoro::Task<void> detached = summary->setSummaryIntervalMinutes(option);
        else
            QCoro::Task<void> detached = summary->setSummaryMessageThreshold(option);
    });
    body->add(new SettingsField(context.theme,
                                interval ? text("ui.createASummaryEvery_884ec0") : text("ui.createASummaryAfter_ad4eb5"),
                                new SettingsWidthBox(_schedule, 336)),
              16);

    auto *progressLine = new QWidget;
    auto *progressRow = new QHBoxLayout(progressLine);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(8);
    _progressText = new LumoraText(
        context.theme,
        interval ? context.text(QStringLiteral("ui.countEligibleMessagesCollected_39a12d"),
                                {{QStringLiteral("count"), QString::number(waiting)}})
                 : context.text(QStringLiteral("ui.countOfTargetMessagesCollected_7ab743"),
                                {{QStringLiteral("count"), QString::number(waiting)},
                                 {QStringLiteral("target"), QString::number(summary->summaryMessageThreshold())}}),
        [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
    progressRow->addWidget(_progressText);
    _generating = nullptr;
    if (generating) {
        _generating = new LumoraChip(context.theme, text("ui.generating_8d6873"), LumoraChipTone::accent);
        _generating->setIcon(QStringLiteral("assets/svg/sparkle.svg"));
        progressRow->addWidget(_generating);
    }
    progressRow->addStretch(1);
    body->add(progressLine, 16);

    _progress = nullptr;
    if (!interval) {
        _progress = new LumoraProgressBar(context.theme, 4);
        _progress->setValue(summary->summaryProgress());
        body->add(_progress, 8);
    }

    _error = nullptr;
    _retry = nullptr;
    if (const std::optional<QString> error = summary->summaryError()) {
        // The failure is kept in the core's English; the streamer reads it
        // in their language.
        _error = new LumoraText(
            context.theme, coreMessageText(context.translator, *error),
            [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::danger);
        _error->setWrap(true);
        body->add(_error, 12);
        _retry = new LumoraButton(context.theme, text("ui.retryNow_84ce86"), LumoraButtonVariant::secondary);
        _retry->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
        // Only when a generation may start now.
        _retry->setEnabled(enabled && waiting > 0 && !generating);
        connect(_retry, &LumoraButton::clicked, this, [summary] {
            if (summary)
                QCoro::Task<void> detached = summary->generateSummaryNow();
        });
        body->add(_retry, 12, Qt::AlignLeft);
    }
    return panel(text("ui.whenToSummarize_64100c"), text("ui.chooseWhetherASummaryIsMade_b7c3a0"), body, 16);
}

QWidget *SummarySettingsCard::buildIdentity()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    _assistantName->label()->setText(text("ui.assistantName_0befcf"));
    _assistantName->input()->setPlaceholder(QStringLiteral("Lumora"));
    _streamerName->label()->setText(text("ui.yourName_ab4229"));
    _streamerName->input()->setPlaceholder(summary->summaryFallbackStreamerName());
    _gameTitle->label()->setText(text("ui.gameContent_ed6d4e"));
    _gameTitle->input()->setPlaceholder(text("ui.optional_0c6c41"));

    const QString interfaceLanguage = summary->summaryInterfaceLanguageCode();
    const SettingsViewContext *shown = &context;
    const QList<QString> languages{QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("ru"),
                                   QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("uk")};
    _language = new LumoraSelect<QString>(context.theme, [shown, interfaceLanguage](const QString &code) {
        return summaryLanguageLabel(*shown, code, interfaceLanguage);
    });
    _language->setItems(languages);
    const QString stored = summary->summaryLanguageCode();
    _language->setValue(languages.contains(stored) ? stored : QStringLiteral("auto"));
    _language->setOnChanged([summary](const QString &code) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryLanguageCode(code);
    });

    QList<QWidget *> items;
    for (LumoraTextField *field : {_assistantName.data(), _streamerName.data(), _gameTitle.data()})
        items << new SettingsWidthBox(field, 288);
    items << new SettingsWidthBox(new SettingsField(context.theme, text("ui.summaryLanguage_09da94"), _language), 288);
    // The field aligns its control left; the select takes the item's width.
    _language->parentWidget()->layout()->setAlignment(_language, {});

    _saveProfile = new LumoraButton(context.theme, text("ui.saveProfile_f597c0"), LumoraButtonVariant::secondary);
    _saveProfile->setLeadingIcon(QStringLiteral("assets/svg/save.svg"));
    const QPointer<LumoraTextField> assistant = _assistantName;
    const QPointer<LumoraTextField> game = _gameTitle;
    const QPointer<LumoraTextField> streamer = _streamerName;
    connect(_saveProfile, &LumoraButton::clicked, this, [summary, assistant, game, streamer] {
        if (!summary || !assistant || !game || !streamer)
            return;
        QCoro::Task<void> detached = summary->setSummaryContext(
            {assistant->input()->text(), game->input()->text(), streamer->input()->text()});
    });

    auto *body = new SettingsColumn;
    body->add(summaryWrapRow(items, 12), 16);
    body->add(_saveProfile, 16, Qt::AlignLeft);
    return panel(text("ui.whoIsTheAssistant_5230ea"), text("ui.giveSummariesTheContextTheyNeedTo_6d817f"), body, 16);
}

QWidget *SummarySettingsCard::buildStyle()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const SettingsViewContext *shown = &context;

    const QList<QString> personalities{QStringLiteral("none"), QStringLiteral("cute"), QStringLiteral("bandit"),
                                       QStringLiteral("poet")};
    _personality = new LumoraSelect<QString>(
        context.theme, [shown](const QString &id) { return summaryPersonalityLabel(*shown, id); });
    _personality->setItems(personalities);
    const QString personality = summary->summaryPersonalityId();
    _personality->setValue(personalities.contains(personality) ? personality : QStringLiteral("none"));
    _personality->setOnChanged([summary](const QString &id) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryPersonality(id);
    });

    _instruction->label()->setText(text("ui.extraDirection_3d7377"));
    _instruction->input()->setPlaceholder(text("ui.optionalForExampleKeepItConciseAnd_f57caf"));
    _saveDirection = new LumoraButton(context.theme, text("ui.saveDirection_a0b161"), LumoraButtonVariant::secondary);
    _saveDirection->setLeadingIcon(QStringLiteral("assets/svg/save.svg"));
    const QPointer<LumoraTextField> instruction = _instruction;
    connect(_saveDirection, &LumoraButton::clicked, this, [summary, instruction] {
        if (summary && instruction)
            QCoro::Task<void> detached = summary->setSummaryCustomInstruction(instruction->input()->text());
    });
    _spoiler = new SettingsToggleRow(context.theme, text("ui.hideLikelyStorySpoilers_b11620"),
                                     text("ui.mentionThatSpoilersWereDiscussedWithoutRepeating_09ccac"),
                                     summary->summarySpoilerProtectionEnabled(), [summary](bool on) {
                                         if (summary)
                                             QCoro::Task<void> detached = summary->setSummarySpoilerProtectionEnabled(on);
                                     });

    auto *body = new SettingsColumn;
    body->add(new SettingsField(context.theme, text("ui.personality_2981a3"), new SettingsWidthBox(_personality, 336)),
              16);
    body->add(_instruction, 16);
    body->add(_saveDirection, 12, Qt::AlignLeft);
    body->add(_spoiler, 16);
    return panel(text("ui.toneSafety_093b59"), text("ui.chooseTheSummarysCharacterAddYour_88251e"), body, 16);
}

QWidget *SummarySettingsCard::buildDelivery()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool voice = summary->summaryVoiceEnabled();

    _delivery = {
        new SettingsToggleRow(context.theme, text("ui.showInStreamChat_48dca5"), text("ui.addEachSummaryAsALocalRow_2f5928"),
                              summary->summaryAddResultToChat(),
                              [summary](bool on) {
                                  if (summary)
                                      QCoro::Task<void> detached = summary->setSummaryAddResultToChat(on);
                              }),
        new SettingsToggleRow(context.theme, text("ui.speakSummaries_e3cd56"),
                              text("ui.readCompletedSummariesThroughTheSelectedVoice_63e17f"), voice,
                              [summary](bool on) {
                                  if (summary)
                                      QCoro::Task<void> detached = summary->setSummaryVoiceEnabled(on);
                              }),
    };
    auto *body = new SettingsColumn;
    body->add(_delivery[0], 12);
    body->add(_delivery[1]);

    _speaking = nullptr;
    _voiceError = nullptr;
    if (voice) {
        if (!_voiceSelector)
            _voiceSelector = new SummaryVoiceSelector(context, *summary);
        body->add(new SettingsField(context.theme, text("ui.speechConfiguration_d1c289"),
                                    new SettingsWidthBox(_voiceSelector, 432)),
                  16);
        const bool speaking = summary->summaryVoiceSpeaking();
        const int waiting = summary->summaryVoiceQueueLength();
        if (speaking || waiting > 0) {
            _speaking = new LumoraText(
                context.theme,
                context.text(speaking ? QStringLiteral("ui.speakingNowCountWaiting_556b14")
                                      : QStringLiteral("ui.countSummaryItemSWaiting_6f5f56"),
                             {{QStringLiteral("count"), QString::number(waiting)}}),
                [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::accent);
            body->add(_speaking, 8);
        }
        if (const std::optional<QString> error = summary->summaryVoiceError()) {
            _voiceError = new LumoraText(
                context.theme, *error, [](const LumoraTextTheme &styles) { return styles.bodySmall; },
                LumoraTextColor::danger);
            _voiceError->setWrap(true);
            body->add(_voiceError, 8);
        }
    } else if (_voiceSelector) {
        // Speaking off: the selector's state (a Gemini choice without a key) goes with it.
        _voiceSelector->hide();
        _voiceSelector->deleteLater();
        _voiceSelector = nullptr;
    }
    return panel(text("ui.whereTheResultGoes_973baa"), text("ui.showTheSummaryInLumoraSpeakIt_d286aa"), body, 12);
}

QWidget *SummarySettingsCard::buildAudience()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    _audience = new SettingsToggleRow(context.theme, text("ui.ignoreViewersHiddenFromWidgets_eb53bc"), std::nullopt,
                                      summary->summaryExcludeWidgetDisabledUsers(), [summary](bool on) {
                                          if (summary)
                                              QCoro::Task<void> detached =
                                                  summary->setSummaryExcludeWidgetDisabledUsers(on);
                                      });
    auto *note = new LumoraText(
        context.theme, text("ui.messagesFromViewersWithTTSDisabledAre_ef4a64"),
        [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
    note->setWrap(true);
    auto *body = new SettingsColumn;
    body->add(_audience, 12);
    body->add(note, 8);
    return panel(text("ui.audienceFilters_da620e"), text("ui.ttsMutedViewersAreAlwaysIgnoredAdditional_580d50"), body, 12);
}

#include "moc_summary_settings_card.cpp"
