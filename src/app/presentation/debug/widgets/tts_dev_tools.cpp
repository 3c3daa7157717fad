/*
 * Builds a debug panel that pushes test chat messages and stream events into the core and shows
 * what its speech queue makes of them. The constructor lays out the widgets once, and the parts
 * that change append a closure to _refreshers; refresh() runs that list to copy core state into
 * the widgets. Input travels the other way, through core setters or the debug emitters, and the
 * core's change signals lead back to refresh(). The chosen platform and the shared-chat mark live
 * only in the panel, while the template is a draft in its field until it is applied.
 */
#include "app/presentation/debug/widgets/tts_dev_tools.h"
#include "core/platform/domain/stream_platform_code.h"

#include "app/presentation/shell_context.h"
#include "app/runtime/debug_event_emitters.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/revision_notifier.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// Serves twice: as the hint in the empty template field and as the template that a blank draft
// stands for in effectiveTemplateDraft(). Keeping both on one constant makes the hint show what a
// blank field will really do.
const QString ttsDefaultTemplate = QStringLiteral("{name}: {message}");

QString ttsPlatformTag(StreamPlatform platform)
{
    return shortCode(platform);
}

// Prefers the text prepared for synthesis and falls back to the processed text while an item has
// none. The platform's short code goes in front in brackets, so a code of X and the text "hello"
// give "[X] hello".
QString ttsQueueLine(const TtsQueueItem &item)
{
    const QString text = item.synthesisText().value_or(item.processedText());
    return QStringLiteral("[") + ttsPlatformTag(item.user().platform()) + QStringLiteral("] ") + text;
}

// Returns a function of the text theme rather than a finished style, so the style is looked up in
// whichever theme the text widget passes in.
LumoraText::Style ttsSmallStyle()
{
    return [](const LumoraTextTheme &t) { return t.bodySmall; };
}

} // namespace

// The order matters here: widgets are created and refreshers collected first, then the core's
// signals are connected, then the template field is filled, and only then does the first refresh()
// run. A refresh before that point would reach members that are not set yet.
TtsDevTools::TtsDevTools(const ShellContext &context, DesktopCoreFacade &core, QWidget *parent)
    : QWidget(parent), _context(context), _core(&core)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    DebugEventEmitters *emitters = core.debugEvents();
    // The click and switch handlers below copy this guarded pointer and test it, so they do
    // nothing once the core has been destroyed.
    QPointer<DesktopCoreFacade> target = _core;

    // 1. Title, the speech state and its switch.
    auto *header = new QHBoxLayout;
    header->addWidget(new LumoraText(
        theme, context.text("ui.liveTTSTest_fd0867"), [](const LumoraTextTheme &t) { return t.titleSmall; },
        LumoraTextColor::primary, this), 1);
    auto *state = new LumoraText(theme, QString(), ttsSmallStyle(), LumoraTextColor::muted, this);
    header->addWidget(state);
    auto *enabled = new LumoraSwitch(theme, this);
    enabled->setAccessibleName(context.text("ui.liveTTSTest_fd0867"));
    // Passes the switch to the core and redraws nothing itself; the caption and colour beside it
    // are set by the refresher below from the core's snapshot, not from the click.
    connect(enabled, &LumoraSwitch::changed, this, [target](bool on) {
        if (target)
            target->setTtsEnabled(on);
    });
    header->addWidget(enabled);
    column->addLayout(header);
    _speechState = state;
    _speechSwitch = enabled;
    // Caption, colour, weight and switch position all come from one reading of the enabled flag,
    // so they cannot disagree with each other within a refresh.
    _refreshers.append([this, state, enabled] {
        const bool on = _core->ttsSnapshot().enabled;
        state->setText(_context.text(on ? "ui.on_387d7a" : "ui.off_ad5048"));
        state->setColor(on ? LumoraText::Color(LumoraTextColor::accent) : LumoraText::Color(LumoraTextColor::muted));
        state->setStyle(on ? LumoraText::Style([](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); })
                           : ttsSmallStyle());
        enabled->setValue(on);
    });
    auto *note = new LumoraText(theme, context.text("ui.ephemeralTestEventsUseTheRealCore_ddeeed"), ttsSmallStyle(),
                                LumoraTextColor::muted, this);
    note->setWrap(true);
    column->addWidget(note);

    // 3. The counters.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    using Counter = std::function<int(const TtsSnapshot &)>;
    // Pairs a caption with a function that picks its number out of a snapshot, so a new counter
    // needs just one more entry. The processed count adds up the seven ways an item can end here:
    // 5 spoken, 1 skipped, 2 cleared, 1 filtered and 1 muted, with none failed or dropped, show as
    // 10. The queue count is the number of items held in the snapshot.
    const QList<std::pair<QString, Counter>> tiles{
        {context.text("ui.total_b25928"), [](const TtsSnapshot &s) { return s.received; }},
        {context.text("ui.processed_8291b2"),
         [](const TtsSnapshot &s) { return s.spoken + s.skipped + s.failed + s.cleared + s.dropped + s.filtered + s.muted; }},
        {context.text("ui.queue_d325fc"), [](const TtsSnapshot &s) { return static_cast<int>(s.items.size()); }},
        {context.text("ui.ahead_f7792d"), [](const TtsSnapshot &s) { return s.aheadCount(); }},
        {context.text("ui.done_e9b450"), [](const TtsSnapshot &s) { return s.spoken; }},
        {context.text("ui.waiting_33d306"), [](const TtsSnapshot &s) { return s.waitingCount(); }},
        {context.text("ui.preparing_96a9b7"), [](const TtsSnapshot &s) { return s.preparingCount(); }},
        {context.text("ui.ready_20c7c5"), [](const TtsSnapshot &s) { return s.readyCount(); }},
        {context.text("ui.filtered_7b26f5"), [](const TtsSnapshot &s) { return s.filtered; }},
        {context.text("ui.muted_b9e78c"), [](const TtsSnapshot &s) { return s.muted; }},
        {context.text("ui.dropped_8cf622"), [](const TtsSnapshot &s) { return s.dropped; }},
        {context.text("ui.skipped_5a000a"), [](const TtsSnapshot &s) { return s.skipped; }},
        {context.text("ui.failed_09fef5"), [](const TtsSnapshot &s) { return s.failed; }},
        {context.text("ui.cleared_a5654a"), [](const TtsSnapshot &s) { return s.cleared; }},
    };
    for (int i = 0; i < tiles.size(); ++i) {
        auto *tile = new LumoraCard(theme, this);
        tile->setPadding(QMarginsF(8, 6, 8, 6));
        auto *inside = new QWidget;
        auto *stack = new QVBoxLayout(inside);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(new LumoraText(theme, tiles[i].first, ttsSmallStyle(), LumoraTextColor::muted, inside));
        auto *number = new LumoraText(
            theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(700); },
            LumoraTextColor::primary, inside);
        stack->addWidget(number);
        tile->setContent(inside);
        // Fills the grid row by row, three tiles to a row: index 4 lands in row 1, column 1, and
        // the last of the fourteen, index 13, in row 4, column 1.
        grid->addWidget(tile, i / 3, i % 3);
        // The list of tiles ends with the constructor, so the refresher has to hold its own copy
        // of the function instead of a reference into the list.
        Counter counter = tiles[i].second;
        _refreshers.append([this, number, counter] { number->setText(QString::number(counter(_core->ttsSnapshot()))); });
    }
    // Equal stretch factors share out the spare width evenly, whatever the length of the captions.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    // 4. The text rules and their preview.
    column->addWidget(buildTextProcessingBox());

    // 5.-7. Platform, shared chat and the test message.
    auto *platformSelect = new LumoraSelect<StreamPlatform>(
        theme, [](const StreamPlatform &platform) { return displayLabel(platform); }, this);
    // No caption is drawn above it: it is named after what it chooses.
    platformSelect->setAccessibleName(_context.text("ui.platform_123a7f"));
    // Just these three platforms can be chosen, and the choice is kept in _platform, which the
    // emitters, the preview and the shared-chat row all read.
    platformSelect->setItems({StreamPlatform::youtube, StreamPlatform::twitch, StreamPlatform::tiktok});
    platformSelect->setOnChanged([this](const StreamPlatform &platform) { setPlatform(platform); });
    column->addWidget(platformSelect);
    // The select follows _platform, so a platform set through setPlatform() by other means than a
    // pick in the list shows here too.
    _refreshers.append([this, platformSelect] { platformSelect->setValue(_platform); });

    _sharedRow = new QWidget(this);
    auto *sharedColumn = new QVBoxLayout(_sharedRow);
    sharedColumn->setContentsMargins(0, 0, 0, 0);
    auto *sharedToggle = new QHBoxLayout;
    auto *sharedTexts = new QVBoxLayout;
    auto *sharedTitle = new LumoraText(
        theme, context.text("ui.fromAnotherTwitchStreamer_1147a2"), [](const LumoraTextTheme &t) { return t.labelMedium; },
        LumoraTextColor::primary, _sharedRow);
    sharedTexts->addWidget(sharedTitle);
    auto *sharedDescription = new LumoraText(theme, context.text("ui.markThisDebugMessageAsATwitch_9b6ac6"),
                                             ttsSmallStyle(), LumoraTextColor::muted, _sharedRow);
    sharedDescription->setWrap(true);
    sharedTexts->addWidget(sharedDescription);
    sharedToggle->addLayout(sharedTexts, 1);
    _sharedSwitch = new LumoraSwitch(theme, _sharedRow);
    _sharedSwitch->setLabelledBy(sharedTitle);
    // The mark is stored in the panel, not in the core, so no core signal would announce the
    // change; the refresh is called here to show or hide the source field at once.
    connect(_sharedSwitch, &LumoraSwitch::changed, this, [this](bool on) {
        _markAsSharedChat = on;
        refresh();
    });
    sharedToggle->addWidget(_sharedSwitch);
    sharedColumn->addLayout(sharedToggle);
    _sharedSource = new LumoraTextField(theme, context.text("ui.sourceStreamer_c251d3"), 1, _sharedRow);
    _sharedSource->input()->setPlaceholder(context.text("ui.gueststreamer_9ce781"));
    // The field starts with the same words as its hint, so a marked message has a source name
    // without any typing.
    _sharedSource->input()->setText(context.text("ui.gueststreamer_9ce781"));
    sharedColumn->addWidget(_sharedSource);
    column->addWidget(_sharedRow);
    // The whole row belongs to Twitch alone, and the source field inside it also needs the mark.
    // Choosing another platform hides the row but leaves the mark set, so it is back when Twitch
    // is chosen again; sendDebugMessage() checks the platform for that reason.
    _refreshers.append([this] {
        _sharedRow->setVisible(_platform == StreamPlatform::twitch);
        _sharedSwitch->setValue(_markAsSharedChat);
        _sharedSource->setVisible(_markAsSharedChat);
    });

    _message = new LumoraTextField(theme, context.text("ui.testChatMessage_85e048"), 1, this);
    _message->input()->setPlaceholder(context.text("ui.textSentIntoTTSCore_241d10"));
    // The sample text is set before the edited handler is connected, so setting it cannot start a
    // refresh while the panel is still being built.
    _message->input()->setText(context.text("ui.helloFromLumoraTTSDebug_4e49da"));
    connect(_message->input(), &LumoraInput::submitted, this, [this] { sendDebugMessage(); });
    // Every edit redraws the panel, which keeps the text preview in step with the message as it is
    // typed.
    connect(_message->input(), &LumoraInput::edited, this, [this] {
        if (!_syncingTemplate)
            refresh();
    });
    column->addWidget(_message);

    // 8.-10. The emitters; none of them is waited for.
    auto button = [&](const char *key, LumoraButtonVariant variant, const char *icon, std::function<void()> action) {
        auto *made = new LumoraButton(theme, context.text(key), variant, LumoraButtonSize::small, this);
        if (icon)
            made->setLeadingIcon(QString::fromLatin1(icon));
        // Decided once, while the panel is built, and not by a refresher. Without emitters the
        // buttons stay disabled, which keeps the handlers below from calling through a null
        // pointer.
        made->setEnabled(emitters != nullptr);
        connect(made, &LumoraButton::clicked, this, std::move(action));
        return made;
    };
    auto *sendRow = new QHBoxLayout;
    sendRow->setSpacing(8);
    sendRow->addWidget(button("ui.sendMessage_c70a89", LumoraButtonVariant::primary, "assets/svg/arrow.svg",
                              [this] { sendDebugMessage(); }), 1);
    // The platform is read through the panel at the moment of the click, so the burst goes to the
    // platform chosen then and not to the one chosen when the button was made. The other emitter
    // buttons work the same way.
    sendRow->addWidget(button("ui.burst12_89947f", LumoraButtonVariant::secondary, "assets/svg/layers.svg",
                              [this, emitters] { emitters->emitDebugTtsBurst(_platform); }), 1);
    column->addLayout(sendRow);
    LumoraButton *rich = button("ui.richFilterSample_dba21c", LumoraButtonVariant::secondary, "assets/svg/sparkle.svg",
                                [this, emitters] { emitters->emitDebugRichTtsSample(_platform); });
    rich->setExpand(true);
    column->addWidget(rich);
    auto *eventsRow = new QWidget(this);
    auto *events = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, eventsRow);
    events->setContentsMargins(0, 0, 0, 0);
    events->addWidget(button("ui.follow_66587a", LumoraButtonVariant::ghost, nullptr,
                             [this, emitters] { emitters->emitDebugFollow(_platform); }));
    events->addWidget(button("ui.subscription_8fde48", LumoraButtonVariant::ghost, nullptr,
                             [this, emitters] { emitters->emitDebugSubscription(_platform); }));
    events->addWidget(button("ui.gift_8d0a32", LumoraButtonVariant::ghost, nullptr,
                             [this, emitters] { emitters->emitDebugGift(_platform); }));
    column->addWidget(eventsRow);

    // 11.-14. The queue.
    auto *queueRow = new QHBoxLayout;
    queueRow->setSpacing(8);
    _skipButton = new LumoraButton(theme, context.text("ui.skipCurrent_f84ad7"), LumoraButtonVariant::ghost,
                                   LumoraButtonSize::small, this);
    connect(_skipButton, &LumoraButton::clicked, this, [target] {
        if (target)
            target->skipCurrentTts();
    });
    _clearButton = new LumoraButton(theme, context.text("ui.clearQueue_984301"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::small, this);
    connect(_clearButton, &LumoraButton::clicked, this, [target] {
        if (target)
            target->clearTtsQueue();
    });
    queueRow->addWidget(_skipButton, 1);
    queueRow->addWidget(_clearButton, 1);
    column->addLayout(queueRow);
    _current = new LumoraText(theme, QString(), ttsSmallStyle(), LumoraTextColor::primary, this);
    _current->setWrap(true);
    _next = new LumoraText(theme, QString(), ttsSmallStyle(), LumoraTextColor::muted, this);
    _next->setWrap(true);
    auto *lastError = new LumoraText(theme, QString(), ttsSmallStyle(), LumoraTextColor::danger, this);
    lastError->setWrap(true);
    column->addWidget(_current);
    column->addWidget(_next);
    column->addWidget(lastError);
    // Uses a single snapshot for the buttons, both lines and the error, so they describe the same
    // moment. With no items both buttons are disabled and both lines hidden; with one item only
    // the current line shows; from two items on the second fills the next line. Further items
    // appear only in the counters.
    _refreshers.append([this, lastError] {
        const TtsSnapshot snapshot = _core->ttsSnapshot();
        const bool empty = snapshot.items.isEmpty();
        _skipButton->setEnabled(!empty);
        _clearButton->setEnabled(!empty);
        // Puts the item's state into the translated caption and the item itself on a second line,
        // so the current and the next entry differ only in their key.
        const auto line = [this](const char *key, const TtsQueueItem &item) {
            return _context.text(key, {{QStringLiteral("state"), toName(item.state())}}) + QLatin1Char('\n')
                   + ttsQueueLine(item);
        };
        _current->setVisible(!empty);
        // The items are indexed only after the size check, and a line without an item is emptied
        // as well as hidden, so no text of a finished item stays behind.
        _current->setText(empty ? QString() : line("ui.currentState_168dd6", snapshot.items[0]));
        _next->setVisible(snapshot.items.size() > 1);
        _next->setText(snapshot.items.size() > 1 ? line("ui.nextState_11c378", snapshot.items[1]) : QString());
        lastError->setVisible(snapshot.lastError.has_value());
        lastError->setText(snapshot.lastError.value_or(QString()));
    });

    // Two signals lead to the same refresh, one for the queue's revision and one for the core as a
    // whole. Giving the panel as the context object makes Qt drop both connections when the panel
    // is destroyed.
    connect(&core.ttsQueueRevision(), &RevisionNotifier::changed, this, [this] { refresh(); });
    connect(&core, &DesktopCoreFacade::changed, this, [this] { refresh(); });
    // The template field must be filled before the first refresh. Left blank, it would count as
    // the default template, and a core holding a different one would make the apply button offer a
    // change that nobody typed.
    syncTemplateDraft();
    refresh();
}

// Builds the card with the text rules, the template draft and the preview, and registers
// refreshers without running them. It is called before the message field exists, yet its preview
// refresher reads that field, so nothing in here may call refresh() directly. It also appends to
// _previews, so a second call would add a second set of lines.
QWidget *TtsDevTools::buildTextProcessingBox()
{
    LumoraThemeScope &theme = _context.theme;
    auto *box = new LumoraCard(theme, this);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->addWidget(new LumoraText(
        theme, _context.text("ui.ttsTextProcessing72_a746c9"), [](const LumoraTextTheme &t) { return t.labelLarge; },
        LumoraTextColor::primary, inside), 1);
    title->addWidget(new LumoraText(
        theme, _context.text("ui.local_9be340"),
        [](const LumoraTextTheme &t) {
            LumoraTextStyle badge = t.labelSmall.withWeight(800);
            badge.letterSpacing = 0.6;
            return badge;
        },
        LumoraTextColor::muted, inside));
    column->addLayout(title);
    auto *note = new LumoraText(theme, _context.text("ui.queuedTasksKeepTheSettingsSnapshotThey_c4d49c"),
                                ttsSmallStyle(), LumoraTextColor::muted, inside);
    note->setWrap(true);
    column->addWidget(note);

    _template = new LumoraTextField(theme, _context.text("ui.template_3ec1ae"), 1, inside);
    _template->input()->setPlaceholder(ttsDefaultTemplate);
    connect(_template->input(), &LumoraInput::submitted, this, [this] { applyTemplate(); });
    // Filling the field from the core would otherwise look like typing; the flag set by
    // syncTemplateDraft() keeps that from starting a refresh, while real edits update the apply
    // button and the preview.
    connect(_template->input(), &LumoraInput::edited, this, [this] {
        if (!_syncingTemplate)
            refresh();
    });
    column->addWidget(_template);
    column->addWidget(new LumoraText(theme, _context.text("ui.variablesNameMessagePlatform_a3de72"), ttsSmallStyle(),
                                     LumoraTextColor::muted, inside));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    _applyButton = new LumoraButton(theme, QString(), LumoraButtonVariant::primary, LumoraButtonSize::small, inside);
    connect(_applyButton, &LumoraButton::clicked, this, [this] { applyTemplate(); });
    actions->addWidget(_applyButton, 1);
    auto *reset = new LumoraButton(theme, _context.text("ui.reset_44c57a"), LumoraButtonVariant::ghost,
                                   LumoraButtonSize::small, inside);
    connect(reset, &LumoraButton::clicked, this, [this] { resetTextSettings(); });
    actions->addWidget(reset);
    column->addLayout(actions);
    // Compares the effective draft, not the raw field, with the core's template. If the core holds
    // "{name}: {message}" and the field is blank, the two are equal, so the button reads as saved
    // and stays disabled.
    _refreshers.append([this] {
        const bool changed = effectiveTemplateDraft() != _core->ttsTemplate();
        _applyButton->setLabel(_context.text(changed ? "ui.applyTemplate_01f240" : "ui.templateSaved_aa1dc3"));
        _applyButton->setEnabled(changed);
    });

    DesktopCoreFacade *core = _core.data();
    // This row passes no condition, so its switch can always be used. Rows that depend on another
    // rule pass that rule's getter as the last function and are greyed out while it is off.
    column->addWidget(toggleRow("ui.consecutiveUser_08c011", "ui.doNotRepeatTheTemplateForThe_5c0b18",
                                [core] { return core->ttsSkipTemplateForConsecutiveUser(); },
                                [core](bool v) { core->setTtsSkipTemplateForConsecutiveUser(v); }));
    column->addWidget(toggleRow("ui.collapseRepeatedLetters_f8fb46", "ui.limitsLongRunsSuchAsHellooooooo_dd8791",
                                [core] { return core->ttsCollapseRepeatedLetters(); },
                                [core](bool v) { core->setTtsCollapseRepeatedLetters(v); }));
    // Offers the limits 1 to 10 and takes effect only while repeated letters are collapsed. The
    // select is also handed out through _letterLimit, which the other number row does not do.
    column->addWidget(numberRow("ui.letterRunLimit_027fe7", 1, 10, [core] { return core->ttsMaxRepeatedLetters(); },
                                [core](int v) { core->setTtsMaxRepeatedLetters(v); },
                                [core] { return core->ttsCollapseRepeatedLetters(); }, &_letterLimit));
    column->addWidget(toggleRow("ui.removeSpecialCharacters_8b1f82", "ui.keepOnlyLettersNumbersSpacesPeriodsAnd_e043a8",
                                [core] { return core->ttsRemoveSpecialCharacters(); },
                                [core](bool v) { core->setTtsRemoveSpecialCharacters(v); }));
    column->addWidget(toggleRow("ui.normalize_2965cd", "ui.preventsPunctuationSpamFromDrivingSpeech_5ba7a5",
                                [core] { return core->ttsNormalizePunctuation(); },
                                [core](bool v) { core->setTtsNormalizePunctuation(v); }));
    column->addWidget(numberRow("ui.punctuationRunLimit_ce22bf", 1, 4,
                                [core] { return core->ttsMaxPunctuationRunLength(); },
                                [core](int v) { core->setTtsMaxPunctuationRunLength(v); },
                                [core] { return core->ttsNormalizePunctuation(); }));
    column->addWidget(toggleRow("ui.keepEmoji_995d39", "ui.passOrdinaryEmojiThroughToTheTTS_182268",
                                [core] { return core->ttsSpeakEmoji(); }, [core](bool v) { core->setTtsSpeakEmoji(v); }));
    column->addWidget(toggleRow("ui.speakPlatformEmotes_fc52c2", "ui.useNormalizedEmoteStickerNamesInSpeech_898e0e",
                                [core] { return core->ttsSpeakPlatformEmotes(); },
                                [core](bool v) { core->setTtsSpeakPlatformEmotes(v); }));
    // Restricting speech to the first emote has a meaning only while platform emotes are spoken at
    // all, so the switch for that decides whether this one can be used.
    column->addWidget(toggleRow("ui.speakOnlyFirstPlatformEmote_f61ad8", "ui.keepTheTextButSkipPlatformEmotes_23e701",
                                [core] { return core->ttsSpeakOnlyFirstPlatformEmote(); },
                                [core](bool v) { core->setTtsSpeakOnlyFirstPlatformEmote(v); },
                                [core] { return core->ttsSpeakPlatformEmotes(); }));

    column->addSpacing(4);
    column->addWidget(new LumoraText(
        theme, _context.text("ui.liveTextPreview_9217e9"), [](const LumoraTextTheme &t) { return t.labelLarge; },
        LumoraTextColor::primary, inside));
    // The order of these keys is a contract with the refresher below, which fills the lines by
    // index: plain text, processed text, first utterance, follow-up utterance. Reordering or
    // adding a key here needs the same change in its list of texts.
    for (const char *key : {"ui.original_c0a806", "ui.processed_8291b2", "ui.full_10b28a", "ui.consecutive_8cd6b3"}) {
        auto *line = new LumoraCard(theme, inside);
        line->setPadding(QMarginsF(10, 6, 10, 6));
        auto *lineInside = new QWidget;
        auto *lineColumn = new QVBoxLayout(lineInside);
        lineColumn->setContentsMargins(0, 0, 0, 0);
        lineColumn->setSpacing(2);
        lineColumn->addWidget(new LumoraText(
            theme, _context.text(key), [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
            LumoraTextColor::muted, lineInside));
        auto *text = new DebugSelectableText(theme, QString(), ttsSmallStyle(), LumoraTextColor::primary, lineInside);
        lineColumn->addWidget(text);
        line->setContent(lineInside);
        column->addWidget(line);
        _previews.append(text);
    }
    // Previews the draft as it stands, so the effect of a template can be seen before it is
    // applied. The texts depend on the platform, the message and the core's rules, and a result of
    // nothing but spaces is replaced by a notice, so a message that was filtered away does not
    // look like a missing preview.
    _refreshers.append([this] {
        const TtsTextPreview preview = _core->previewTtsText(_platform, _message->input()->text(), effectiveTemplateDraft());
        const QStringList texts{preview.plainText, preview.processedText, preview.firstUtterance,
                                preview.followUpUtterance};
        for (int i = 0; i < _previews.size(); ++i)
            _previews[i]->setText(texts[i].trimmed().isEmpty() ? _context.text("ui.filteredOrEmpty_0d89bd") : texts[i]);
    });
    box->setContent(inside);
    return box;
}

// Builds one switch row whose value comes from the getter and whose changes go to the setter. An
// empty condition function means the row is always enabled. The row is returned without a parent,
// so the caller has to add it to a layout, which gives it one.
QWidget *TtsDevTools::toggleRow(const char *titleKey, const char *descriptionKey, std::function<bool()> value,
                                std::function<void(bool)> set, std::function<bool()> enabled)
{
    LumoraThemeScope &theme = _context.theme;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new LumoraText(theme, _context.text(titleKey), [](const LumoraTextTheme &t) { return t.labelMedium; },
                                 LumoraTextColor::primary, row);
    texts->addWidget(title);
    auto *description = new LumoraText(theme, _context.text(descriptionKey), ttsSmallStyle(), LumoraTextColor::muted, row);
    description->setWrap(true);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    auto *toggle = new LumoraSwitch(theme, row);
    toggle->setLabelledBy(title);
    line->addWidget(toggle);
    // Refreshes the whole panel after the setter, because one rule can enable another row and
    // change the preview texts.
    connect(toggle, &LumoraSwitch::changed, this, [this, set](bool on) {
        set(on);
        refresh();
    });
    // The functions are captured by value because the parameters are gone once this method
    // returns, while the refresher runs for as long as the panel lives.
    _refreshers.append([title, toggle, value, enabled] {
        const bool on = !enabled || enabled();
        toggle->setValue(value());
        toggle->setEnabled(on);
        title->setColor(on ? LumoraText::Color(LumoraTextColor::primary) : LumoraText::Color(LumoraTextColor::muted));
    });
    return row;
}

// Builds a row that picks a whole number, with both ends included: 1 and 4 offer 1, 2, 3 and 4.
// Unlike in toggleRow(), the condition is called without a test for being empty, so callers must
// pass one. A non-null last argument receives the select, for callers that need to reach it later.
QWidget *TtsDevTools::numberRow(const char *labelKey, int from, int to, std::function<int()> value,
                                std::function<void(int)> set, std::function<bool()> enabled, LumoraSelect<int> **select)
{
    LumoraThemeScope &theme = _context.theme;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *label = new LumoraText(theme, _context.text(labelKey), [](const LumoraTextTheme &t) { return t.labelMedium; },
                                 LumoraTextColor::primary, row);
    line->addWidget(label, 1);
    auto *choice = new LumoraSelect<int>(theme, [](const int &n) { return QString::number(n); }, row);
    choice->setFixedWidth(82);
    choice->setLabelledBy(label);
    QList<int> options;
    for (int n = from; n <= to; ++n)
        options.append(n);
    choice->setItems(options);
    line->addWidget(choice);
    if (select)
        *select = choice;
    // The row is switched by its handler: while the condition holds, a pick goes to the setter and
    // redraws the panel, and otherwise the select gets an empty handler and the label turns muted.
    // The current value is shown in both cases, so a limit stays readable while its rule is off.
    _refreshers.append([this, label, choice, value, set, enabled] {
        const bool on = enabled();
        choice->setValue(value());
        if (on)
            choice->setOnChanged([this, set](const int &n) {
                set(n);
                refresh();
            });
        else
            choice->setOnChanged({});
        label->setColor(on ? LumoraText::Color(LumoraTextColor::primary) : LumoraText::Color(LumoraTextColor::muted));
    });
    return row;
}

// Redraws the panel by running the refreshers in the order they were added. They use the core
// without testing it, so they must be run only from here, behind this check; once the core is gone
// the panel keeps what it last showed.
void TtsDevTools::refresh()
{
    if (!_core)
        return;
    // The const view keeps the loop from detaching the list, which a range loop over a non-const
    // Qt container may do.
    for (const std::function<void()> &refresher : std::as_const(_refreshers))
        refresher();
}

// Replaces the draft with the core's template, dropping whatever was typed but not applied. The
// flag is raised around setText() so that the edited handlers stay quiet; callers refresh
// afterwards themselves, once everything is in place.
void TtsDevTools::syncTemplateDraft()
{
    _syncingTemplate = true;
    _template->input()->setText(_core ? _core->ttsTemplate() : QString());
    _syncingTemplate = false;
}

// Only a draft of nothing but spaces is replaced by the default. Anything else is returned exactly
// as typed, so " {message}" keeps its leading space, while "   " becomes "{name}: {message}".
QString TtsDevTools::effectiveTemplateDraft() const
{
    const QString draft = _template->input()->text();
    return draft.trimmed().isEmpty() ? ttsDefaultTemplate : draft;
}

// The platform is the panel's own state, so the refresh has to be called here; it updates the
// select, the shared-chat row and the preview together.
void TtsDevTools::setPlatform(StreamPlatform platform)
{
    _platform = platform;
    refresh();
}

// Saves the effective draft, then reads the template back from the core, so the field shows what
// the core holds and not what was typed. Applying a blank field therefore writes the default. Both
// the button and submitting the field end up here.
void TtsDevTools::applyTemplate()
{
    if (!_core)
        return;
    _core->setTtsTemplate(effectiveTemplateDraft());
    syncTemplateDraft();
    refresh();
}

// The field has to be synced after the reset; otherwise the old draft would stay in it and count
// as an unsaved change against the restored template.
void TtsDevTools::resetTextSettings()
{
    if (!_core)
        return;
    _core->resetTtsTextSettings();
    syncTemplateDraft();
    refresh();
}

// Sends the trimmed message, so "  hi " goes out as "hi", and does nothing if the text is blank or
// there are no emitters. The field is not cleared, so the same message can be sent again.
void TtsDevTools::sendDebugMessage()
{
    DebugEventEmitters *emitters = _core ? _core->debugEvents() : nullptr;
    const QString text = _message->input()->text().trimmed();
    if (!emitters || text.isEmpty())
        return;
    // Stays without a value for an ordinary message. It is set only when Twitch is chosen and the
    // mark is on, since the mark survives a change of platform; a source field left empty then
    // still gives a value, an empty string.
    std::optional<QString> sharedSource;
    if (_platform == StreamPlatform::twitch && _markAsSharedChat)
        sharedSource = _sharedSource->input()->text();
    emitters->emitDebugChat(_platform, text, sharedSource);
}

LumoraInput *TtsDevTools::messageInput() const { return _message->input(); }
LumoraInput *TtsDevTools::templateInput() const { return _template->input(); }
LumoraInput *TtsDevTools::sharedSourceInput() const { return _sharedSource->input(); }

// Returns the preview lines as displayed, from the original text to the follow-up utterance, so a
// blank result appears as its notice and not as an empty string.
QStringList TtsDevTools::previewTexts() const
{
    QStringList texts;
    for (const DebugSelectableText *preview : _previews)
        texts.append(preview->text());
    return texts;
}

// Asks for visibility relative to the panel, so the line is reported even while the panel itself
// is not on screen. Only a line that the queue refresher has hidden gives an empty string.
QString TtsDevTools::currentLine() const { return _current->isVisibleTo(this) ? _current->text() : QString(); }
QString TtsDevTools::nextLine() const { return _next->isVisibleTo(this) ? _next->text() : QString(); }

#include "moc_tts_dev_tools.cpp"
