/*
 * Builds the AI assistant's settings from the summary port and sends the user's changes back to
 * it. Two signals drive the card: settingsChanged rebuilds the whole content, while runtimeChanged
 * runs showLiveState(), which updates the live parts in place. build() puts together the hero, the
 * four grid panels and the audience panel, then calls showLiveState() to fill what the builders
 * left blank or hidden. The text fields, the last result panel and, while voice is on, the voice
 * selector are kept as members and placed into each new content. Handlers hold a guarded pointer
 * to the port and start its setters as detached coroutines.
 */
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

// Makes a field with its text but no label. buildIdentity() and buildStyle() set the label and
// placeholder on each build, so those texts are looked up again while the input stays as it is.
LumoraTextField *summaryCardField(LumoraThemeScope &theme, int lines, const QString &text)
{
    auto *field = new LumoraTextField(theme, QString(), lines);
    field->input()->setText(text);
    return field;
}

// A widget that is shown only at times, with its gap above it: hidden, it
// takes no space, gap included.
QWidget *summaryGappedLine(QWidget *child, int gap)
{
    // The gap is this wrapper's own top margin. Callers must hide the wrapper and not the child,
    // or the margin would stay behind.
    auto *line = new QWidget;
    auto *layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return line;
}

// Gives the widget only while its line counts as shown. isHidden() is asked and not isVisible(),
// because it tells whether the line itself was hidden, even when a parent or the window is not on
// screen. A line that was not made, as with voice off, gives null.
template <typename Widget>
Widget *summaryShownOrNone(Widget *widget, const QWidget *line)
{
    return line && !line->isHidden() ? widget : nullptr;
}

// Acts only when the state is wrong: isHidden() == shown holds for a widget that is hidden but
// wanted, or shown but unwanted. This spares needless layout work at frame rate, and a null widget
// is passed over.
void summarySetShown(QWidget *widget, bool shown)
{
    if (widget && widget->isHidden() == shown)
        widget->setVisible(shown);
}

// The one spacing value is passed for both directions, so items that wrap onto a new line keep the
// same distance.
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

// The fields and the last result panel are made here, once, because build() runs again on each
// settings change and only places them. Making them there would replace the input the user is
// typing in.
SummarySettingsCard::SummarySettingsCard(const SettingsViewContext &context, SettingsSummaryPort &summary,
                                         QWidget *parent)
    : SettingsCardHost(parent), _context(context), _summary(&summary),
      _assistantName(summaryCardField(context.theme, 1, summary.summaryAssistantName())),
      _streamerName(summaryCardField(context.theme, 1, summary.summaryStreamerName())),
      _gameTitle(summaryCardField(context.theme, 1, summary.summaryGameTitle())),
      _instruction(summaryCardField(context.theme, 3, summary.summaryCustomInstruction())),
      _lastResult(new SummaryLastResultPanel(context, summary))
{
    // Each input is bound under its own key together with the stored value. The keys must stay
    // distinct, or two fields would share one draft.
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
    // Once a frame while chat flows: only what it moves is shown anew.
    connect(&summary, &SettingsSummaryPort::runtimeChanged, this, &SummarySettingsCard::showLiveState);
    // Comes last, since build() uses the fields and the last result panel made above.
    rebuild();
}

// Keeps label and tone together, so buildHero() and showLiveState() take both from the same
// decision.
struct SummarySettingsCard::StatusLook {
    QString label;
    LumoraChipTone tone;
};

// Being switched off wins over the generation state, so a disabled assistant in the "error" state
// reads as off, not failed. With it on, a state other than "generating" or "error" reads as ready.
// The port is used unchecked, so it must be alive when this is called.
SummarySettingsCard::StatusLook SummarySettingsCard::statusLook() const
{
    const QString state = _summary->summaryGenerationState();
    if (!_summary->summaryEnabled())
        return {_context.text(QStringLiteral("ui.off_e3de5a")), LumoraChipTone::neutral};
    if (state == QLatin1String("generating"))
        return {_context.text(QStringLiteral("ui.generating_8d6873")), LumoraChipTone::accent};
    // Summaries that keep failing are not "ready": the error and the retry
    // button below say why.
    if (state == QLatin1String("error"))
        return {_context.text(QStringLiteral("ui.failed_09fef5")), LumoraChipTone::danger};
    return {_context.text(QStringLiteral("ui.ready_20c7c5")), LumoraChipTone::success};
}

QString SummarySettingsCard::waitingText() const
{
    return _context.text(QStringLiteral("ui.messagesCount"),
                         {{QStringLiteral("count"), QString::number(_summary->summaryCollectedMessages())}});
}

// Interval mode has no target number, so only the count is given. In message mode the threshold
// goes in as well: 12 collected with a threshold of 50 passes count 12 and target 50.
QString SummarySettingsCard::progressLine() const
{
    const QString waiting = QString::number(_summary->summaryCollectedMessages());
    if (_summary->summaryTriggerModeId() == QLatin1String("interval"))
        return _context.text(QStringLiteral("ui.countEligibleMessagesCollected_39a12d"),
                             {{QStringLiteral("count"), waiting}});
    return _context.text(QStringLiteral("ui.countOfTargetMessagesCollected_7ab743"),
                         {{QStringLiteral("count"), waiting},
                          {QStringLiteral("target"), QString::number(_summary->summaryMessageThreshold())}});
}

// This chip is hidden by itself and so serves as its own line. The four getters after it go by the
// wrapper that showLiveState() shows or hides, because the widgets inside are not hidden one by
// one.
LumoraChip *SummarySettingsCard::generatingChip() const { return summaryShownOrNone(_generating, _generating); }
LumoraText *SummarySettingsCard::errorText() const { return summaryShownOrNone(_error, _failure); }
LumoraButton *SummarySettingsCard::retryButton() const { return summaryShownOrNone(_retry, _failure); }
LumoraText *SummarySettingsCard::speakingText() const { return summaryShownOrNone(_speaking, _speakingLine); }
LumoraText *SummarySettingsCard::voiceErrorText() const { return summaryShownOrNone(_voiceError, _voiceErrorLine); }
SummaryVoiceSelector *SummarySettingsCard::voiceSelector() const { return _voiceSelector; }
SummaryLastResultPanel *SummarySettingsCard::lastResult() const { return _lastResult; }

// Brings the built widgets in line with the port's live values without making new ones. The chip's
// label and tone and the progress value are compared before they are set, as this can run once a
// frame. It is also the last step of build(), so the first fill and later updates follow the same
// rules.
void SummarySettingsCard::showLiveState()
{
    // Without a port there is nothing to read, and without the hero's chip the widgets below have
    // not been built yet.
    if (!_summary || !_status)
        return;
    SettingsSummaryPort &summary = *_summary;
    const StatusLook look = statusLook();
    if (_status->label() != look.label)
        _status->setLabel(look.label);
    if (_status->tone() != look.tone)
        _status->setTone(look.tone);
    // The facts are trigger, waiting and output, in that order. The first and last come from
    // settings, which arrive through a rebuild, so only index 1 is written here.
    if (_facts.size() == 3)
        _facts[1]->valueText()->setText(waitingText());

    const bool enabled = summary.summaryEnabled();
    const bool generating = summary.summaryGenerationState() == QLatin1String("generating");
    const int waiting = summary.summaryCollectedMessages();
    _progressText->setText(progressLine());
    summarySetShown(_generating, generating);
    // The bar is null in interval mode, where buildAutomation() makes none.
    if (_progress && _progress->value() != summary.summaryProgress())
        _progress->setValue(summary.summaryProgress());
    const std::optional<QString> error = summary.summaryError();
    if (error)
        // The failure is kept in the core's English; the streamer reads it
        // in their language.
        _error->setText(coreMessageText(_context.translator, *error));
    // Only when a generation may start now.
    _retry->setEnabled(enabled && waiting > 0 && !generating);
    // Follows the text and the button state, so the block comes into view with its content already
    // up to date.
    summarySetShown(_failure, error.has_value());

    // Null while voice is off, as buildDelivery() then makes no such line.
    if (_speaking) {
        const bool speaking = summary.summaryVoiceSpeaking();
        const int queued = summary.summaryVoiceQueueLength();
        // Speaking takes precedence over waiting: speaking with none queued gives the speaking
        // text with count 0, while silence with 2 queued gives the waiting text with count 2. With
        // neither, the old text stays in the hidden line.
        if (speaking || queued > 0)
            _speaking->setText(_context.text(speaking ? QStringLiteral("ui.speakingNowCountWaiting_556b14")
                                                      : QStringLiteral("ui.countSummaryItemSWaiting_6f5f56"),
                                             {{QStringLiteral("count"), QString::number(queued)}}));
        summarySetShown(_speakingLine, speaking || queued > 0);
    }
    if (_voiceError) {
        const std::optional<QString> voiceError = summary.summaryVoiceError();
        // Set just as the port gives it, unlike the generation error above, which goes through
        // coreMessageText().
        if (voiceError)
            _voiceError->setText(*voiceError);
        summarySetShown(_voiceErrorLine, voiceError.has_value());
    }
}

// The common frame of the automation, identity, style, delivery and audience panels: a section
// title over the body, gap px apart, with 20 px of padding. The surface colour is looked up in the
// theme when the panel is built.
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

// Order matters at the end: showLiveState() writes to widgets made by buildHero(),
// buildAutomation() and buildDelivery(), so it can run only after all of them.
QWidget *SummarySettingsCard::build()
{
    QWidget *hero = buildHero();
    // The arguments are left top, left bottom, right top and right bottom, so a narrow card shows
    // automation, identity, style and delivery from top to bottom. C++ leaves open in which order
    // these four calls run, so none of them may rely on widgets made by another.
    _grid = new SummaryPanelGrid(buildAutomation(), buildIdentity(), buildStyle(), buildDelivery());
    auto *content = new SettingsColumn;
    content->add(hero);
    content->add(_grid, 12);
    content->add(buildAudience(), 12);
    // Added without a gap, since the panel brings its own 12 px and drops them when it is empty.
    content->add(_lastResult);
    showLiveState();
    return content;
}

// Makes the top panel with the title, the status chip, the main switch and three fact tiles. The
// chip and the waiting tile are kept current by showLiveState(); the rest is drawn from settings
// and stands until the next build.
QWidget *SummarySettingsCard::buildHero()
{
    const SettingsViewContext &context = _context;
    // The handlers copy this guarded pointer, so a click after the port is gone does nothing.
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool enabled = summary->summaryEnabled();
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
    const StatusLook look = statusLook();
    _status = new LumoraChip(context.theme, look.label, look.tone);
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
    // Set before the handler is connected, so filling in the stored value cannot come back to the
    // port as a request.
    _switch->setValue(enabled);
    _switch->setLabelledBy(title);
    // Only sends the request. The status, the border and the tiles follow when the port emits
    // settingsChanged and the card is rebuilt.
    connect(_switch, &LumoraSwitch::changed, this, [summary](bool requested) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryEnabled(requested);
    });
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    inside->add(top);

    // The trigger, the waiting messages and where the result goes.
    const int threshold = summary->summaryMessageThreshold();
    const int minutes = summary->summaryIntervalMinutes();
    // Message mode names the threshold, so 50 gives the text with count 50. In time mode 1 has a
    // text of its own, because the general one takes a number of minutes, such as 5.
    const QString trigger =
        !interval ? context.text(QStringLiteral("ui.everyCountMessages"), {{QStringLiteral("count"), QString::number(threshold)}})
        : minutes == 1
            ? text("ui.everyMinute_5005f7")
            : context.text(QStringLiteral("ui.everyMinutesMin_61c93d"), {{QStringLiteral("minutes"), QString::number(minutes)}});
    const bool toChat = summary->summaryAddResultToChat();
    const bool voice = summary->summaryVoiceEnabled();
    // Chat and voice are separate settings, which makes four cases. The pair is tested first, as a
    // test for chat alone would also catch it.
    const QString output = toChat && voice ? text("ui.chatVoice_ea3611")
                           : toChat        ? text("ui.chatOnly_8fde9e")
                           : voice         ? text("ui.voiceOnly_167190")
                                           : text("ui.silent_aa9330");
    // The order is fixed, because showLiveState() finds the waiting tile by its index, 1.
    _facts = {
        new SummaryFactTile(context.theme,
                            interval ? QStringLiteral("assets/svg/clock.svg") : QStringLiteral("assets/svg/chat.svg"),
                            text("ui.trigger_d3f06a"), trigger),
        new SummaryFactTile(context.theme, QStringLiteral("assets/svg/list.svg"), text("ui.waiting_33d306"),
                            waitingText()),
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
    // The accent border marks an assistant that is switched on; off, it has the plain divider
    // colour.
    options.borderColor = enabled ? theme.accent() : workspace.divider;
    _hero = new LumoraWorkspacePanel(context.theme, inside, options);
    return _hero;
}

// Makes the trigger panel in the shape the present mode needs: the select lists minutes or message
// counts, and the progress bar exists in message mode alone. A change of mode therefore needs a
// new build, as showLiveState() cannot swap these parts.
QWidget *SummarySettingsCard::buildAutomation()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool interval = summary->summaryTriggerModeId() == QLatin1String("interval");
    auto *body = new SettingsColumn;

    _trigger = new LumoraSegmentedControl(context.theme);
    // The second entry of each pair is the id sent to the port. A stored mode other than
    // "interval" is treated as message counting, here and in the other places that test the mode.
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
    // The label function lives on in the select after this method has returned. It carries a
    // pointer to the context, which must outlive the select, and the mode of this build.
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
    // Must come before setOnChanged(), or showing the nearest option could write it over the
    // stored value.
    _schedule->setValue(normalizedSummaryOption(
        interval ? summary->summaryIntervalMinutes() : summary->summaryMessageThreshold(), options));
    // The mode captured at build time picks the setter, so a number goes out in the unit of the
    // list it was chosen from: 5 from the interval list is sent as minutes.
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

    auto *progressWidget = new QWidget;
    auto *progressRow = new QHBoxLayout(progressWidget);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(8);
    // The live parts are filled (and shown or hidden) by showLiveState().
    _progressText = new LumoraText(
        context.theme, progressLine(), [](const LumoraTextTheme &styles) { return styles.bodySmall; },
        LumoraTextColor::muted);
    progressRow->addWidget(_progressText);
    _generating = new LumoraChip(context.theme, text("ui.generating_8d6873"), LumoraChipTone::accent);
    _generating->setIcon(QStringLiteral("assets/svg/sparkle.svg"));
    _generating->hide();
    progressRow->addWidget(_generating);
    progressRow->addStretch(1);
    body->add(progressWidget, 16);

    // Cleared first, because interval mode makes no new bar and showLiveState() takes a null
    // pointer to mean there is none.
    _progress = nullptr;
    if (!interval) {
        _progress = new LumoraProgressBar(context.theme, 4);
        _progress->setValue(summary->summaryProgress());
        body->add(_progress, 8);
    }

    // Starts empty; the text arrives from showLiveState() once the port reports an error.
    _error = new LumoraText(
        context.theme, QString(), [](const LumoraTextTheme &styles) { return styles.bodySmall; },
        LumoraTextColor::danger);
    _error->setWrap(true);
    _retry = new LumoraButton(context.theme, text("ui.retryNow_84ce86"), LumoraButtonVariant::secondary);
    _retry->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    // Asks for a summary at once. showLiveState() keeps the button disabled unless the assistant
    // is on, messages are waiting and no generation is running.
    connect(_retry, &LumoraButton::clicked, this, [summary] {
        if (summary)
            QCoro::Task<void> detached = summary->generateSummaryNow();
    });
    // The error and the retry button share one wrapper that holds the 12 px top margin, so hiding
    // it removes both and the gap together.
    _failure = new QWidget;
    auto *failure = new QVBoxLayout(_failure);
    failure->setContentsMargins(0, 12, 0, 0);
    failure->setSpacing(12);
    failure->addWidget(_error);
    failure->addWidget(_retry, 0, Qt::AlignLeft);
    _failure->hide();
    body->add(_failure);
    return panel(text("ui.whenToSummarize_64100c"), text("ui.chooseWhetherASummaryIsMade_b7c3a0"), body, 16);
}

// Places the three lasting text fields in new boxes beside a new language select and save button.
// Only labels and placeholders are set again; the input texts are left alone, so a rebuild from
// another setting does not overwrite what is typed but not saved.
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

    // Copied into the label function below, so the select's labels go by the interface language
    // read in this build.
    const QString interfaceLanguage = summary->summaryInterfaceLanguageCode();
    const SettingsViewContext *shown = &context;
    const QList<QString> languages{QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("ru"),
                                   QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("uk")};
    _language = new LumoraSelect<QString>(context.theme, [shown, interfaceLanguage](const QString &code) {
        return summaryLanguageLabel(*shown, code, interfaceLanguage);
    });
    _language->setItems(languages);
    const QString stored = summary->summaryLanguageCode();
    // A stored code outside the list shows as "auto". Nothing is written back by this, as the
    // handler is set only afterwards.
    _language->setValue(languages.contains(stored) ? stored : QStringLiteral("auto"));
    _language->setOnChanged([summary](const QString &code) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryLanguageCode(code);
    });

    QList<QWidget *> items;
    // The boxes are new in each build, while the fields inside them are the same objects as
    // before.
    for (LumoraTextField *field : {_assistantName.data(), _streamerName.data(), _gameTitle.data()})
        items << new SettingsWidthBox(field, 288);
    items << new SettingsWidthBox(new SettingsField(context.theme, text("ui.summaryLanguage_09da94"), _language), 288);
    // The field aligns its control left; the select takes the item's width.
    _language->parentWidget()->layout()->setAlignment(_language, {});

    _saveProfile = new LumoraButton(context.theme, text("ui.saveProfile_f597c0"), LumoraButtonVariant::secondary);
    _saveProfile->setLeadingIcon(QStringLiteral("assets/svg/save.svg"));
    // The handler takes guarded pointers to the fields and reads them at the moment of the click,
    // so it sends the text as it stands then and not as it was at build time.
    const QPointer<LumoraTextField> assistant = _assistantName;
    const QPointer<LumoraTextField> game = _gameTitle;
    const QPointer<LumoraTextField> streamer = _streamerName;
    connect(_saveProfile, &LumoraButton::clicked, this, [summary, assistant, game, streamer] {
        // One missing field stops the whole request, so the three values go out together or not at
        // all.
        if (!summary || !assistant || !game || !streamer)
            return;
        // The order here is assistant, game, streamer, while the screen shows assistant, streamer,
        // game. All three are texts, so a mix-up would compile and store them in the wrong places.
        QCoro::Task<void> detached = summary->setSummaryContext(
            {assistant->input()->text(), game->input()->text(), streamer->input()->text()});
    });

    auto *body = new SettingsColumn;
    body->add(summaryWrapRow(items, 12), 16);
    body->add(_saveProfile, 16, Qt::AlignLeft);
    return panel(text("ui.whoIsTheAssistant_5230ea"), text("ui.giveSummariesTheContextTheyNeedTo_6d817f"), body, 16);
}

// Makes the personality select, the free instruction field and the spoiler toggle. The select and
// the toggle send a change at once; the instruction goes out only with its save button, so
// half-typed text does not reach the port.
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
    // An unknown stored id shows as "none", and the stored value stays until the user picks
    // another.
    _personality->setValue(personalities.contains(personality) ? personality : QStringLiteral("none"));
    _personality->setOnChanged([summary](const QString &id) {
        if (summary)
            QCoro::Task<void> detached = summary->setSummaryPersonality(id);
    });

    _instruction->label()->setText(text("ui.extraDirection_3d7377"));
    _instruction->input()->setPlaceholder(text("ui.optionalForExampleKeepItConciseAnd_f57caf"));
    _saveDirection = new LumoraButton(context.theme, text("ui.saveDirection_a0b161"), LumoraButtonVariant::secondary);
    _saveDirection->setLeadingIcon(QStringLiteral("assets/svg/save.svg"));
    // As in buildIdentity(), the field is read at the click through a guarded pointer.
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

// Makes the chat and voice toggles and, with voice on, the voice selector and two live lines for
// speech and its errors. The lines are new in each build, but the selector is kept for as long as
// voice stays on.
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

    // Cleared in both cases: with voice off, showLiveState() and the getters must find null and
    // not the lines of an earlier build.
    _speakingLine = nullptr;
    _speaking = nullptr;
    _voiceErrorLine = nullptr;
    _voiceError = nullptr;
    if (voice) {
        // Made only if there is none yet, so the selector keeps its own state when another setting
        // causes a rebuild.
        if (!_voiceSelector)
            _voiceSelector = new SummaryVoiceSelector(context, *summary);
        body->add(new SettingsField(context.theme, text("ui.speechConfiguration_d1c289"),
                                    new SettingsWidthBox(_voiceSelector, 432)),
                  16);
        // Filled, shown and hidden by showLiveState().
        _speaking = new LumoraText(
            context.theme, QString(), [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::accent);
        // The 8 px gap sits inside the wrapper, so a silent assistant leaves no blank strip here.
        _speakingLine = summaryGappedLine(_speaking, 8);
        _speakingLine->hide();
        body->add(_speakingLine);
        _voiceError = new LumoraText(
            context.theme, QString(), [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::danger);
        _voiceError->setWrap(true);
        _voiceErrorLine = summaryGappedLine(_voiceError, 8);
        _voiceErrorLine->hide();
        body->add(_voiceErrorLine);
    } else if (_voiceSelector) {
        // Speaking off: the selector's state (a Gemini choice without a key) goes with it.
        _voiceSelector->hide();
        // The object lives until control is back in the event loop, so a call still running inside
        // it can finish; hiding it covers the time until then.
        _voiceSelector->deleteLater();
        // Cleared at once, so a build with voice on makes a new selector and does not take the one
        // awaiting deletion.
        _voiceSelector = nullptr;
    }
    return panel(text("ui.whereTheResultGoes_973baa"), text("ui.showTheSummaryInLumoraSpeakIt_d286aa"), body, 12);
}

// Makes the panel below the grid that sets whose messages count. The toggle gets no subtitle, as
// the explanation follows it as a muted note of its own.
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
    // The note is a long sentence, and without wrapping it would ask for its full length as the
    // panel's width.
    note->setWrap(true);
    auto *body = new SettingsColumn;
    body->add(_audience, 12);
    body->add(note, 8);
    return panel(text("ui.audienceFilters_da620e"), text("ui.ttsMutedViewersAreAlwaysIgnoredAdditional_580d50"), body, 12);
}

#include "moc_summary_settings_card.cpp"
