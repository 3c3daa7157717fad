/*
 * Builds the panel that controls how chat text is cleaned before speech, as ten rows in three
 * raised boxes. The speech port holds all values: build() reads them, decides which rows are
 * enabled, and gives each row a callback that calls one port setter. The port's changed signal
 * runs rebuild(), so a switch that governs other rows updates their enabled state through the port
 * and not by direct links between rows.
 */
#include "features/settings/presentation/cards/tts_speech_processing_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/rows/settings_box.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_number_select_row.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QVBoxLayout>

namespace {

// A group of rows in a raised box: its title, description, then the rows.
QWidget *speechProcessingGroup(LumoraThemeScope &theme, const QString &title, const QString &description,
                               const QList<SettingsLabeledRow *> &rows)
{
    // The colours are passed as functions of the theme, not as fixed values, so the box can work
    // them out for whichever theme it is given.
    auto *box = new SettingsBox(
        theme, [](const LumoraTheme &current) { return LumoraWorkspacePalette::resolve(current).raisedSurface; },
        [](const LumoraTheme &current) { return LumoraWorkspacePalette::resolve(current).divider; }, 12);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    // With no layout spacing, the only gaps are the explicit ones: 4 px under the title and 8 px
    // under the description. The rows follow each other directly.
    column->setSpacing(0);
    auto *heading = new LumoraText(
        theme, title,
        [](const LumoraTextTheme &styles) { return styles.titleSmall.withWeight(700); },
        LumoraTextColor::primary);
    column->addWidget(heading);
    column->addSpacing(4);
    auto *about = new LumoraText(
        theme, description,
        [](const LumoraTextTheme &styles) { return styles.bodySmall.withHeight(1.4); },
        LumoraTextColor::muted);
    about->setWrap(true);
    column->addWidget(about);
    column->addSpacing(8);
    // The rows arrive without a parent; adding them to the layout installed on the box makes the
    // box their parent and owner.
    for (SettingsLabeledRow *row : rows)
        column->addWidget(row);
    return box;
}

// Both ends are included: 1 and 4 give 1, 2, 3, 4. If first is greater than last, the list is
// empty.
QList<int> speechProcessingRange(int first, int last)
{
    QList<int> values;
    for (int value = first; value <= last; ++value)
        values << value;
    return values;
}

} // namespace

TtsSpeechProcessingPanel::TtsSpeechProcessingPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                                   QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsSpeechProcessingPanel::rebuild);
    // This must come after the initializer list, since build() uses _context and _speech. The
    // context is kept as a reference, so it has to outlive the panel.
    rebuild();
}

QWidget *TtsSpeechProcessingPanel::build()
{
    const SettingsViewContext &context = _context;
    // build() reads the port without a null check, so the port must be alive whenever a rebuild
    // runs. The row callbacks do check, because a row can still be used after the port is gone.
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    // Makes a toggle whose setter is passed as a member function pointer, so that rows differ only
    // in data. The helper captures by reference and is valid only inside build(); the callback
    // stored in the row copies the QPointer and the setter pointer, and so can run after build()
    // has returned.
    auto toggle = [&](const char *title, const char *description, bool value, void (SettingsSpeechPort::*set)(bool),
                      bool enabled = true) {
        return new SettingsToggleRow(context.theme, text(title), text(description), value,
                                     [speech, set](bool changed) {
                                         if (speech)
                                             ((*speech).*set)(changed);
                                     },
                                     enabled);
    };
    // Same scheme for a number row, where the options list holds the values offered. Here enabled
    // has no default, so each caller must name the condition the number depends on.
    auto number = [&](const char *title, const char *description, int value, const QList<int> &options,
                      void (SettingsSpeechPort::*set)(int), bool enabled) {
        return new SettingsNumberSelectRow(context.theme, text(title), text(description), value, options, enabled,
                                           [speech, set](int changed) {
                                               if (speech)
                                                   ((*speech).*set)(changed);
                                           });
    };

    // These four values are read once because each is both shown in its own row and used to enable
    // others. Reading them up front keeps a row and its dependants consistent within one build.
    const bool collapse = speech->ttsCollapseRepeatedLetters();
    const bool strict = speech->ttsRemoveSpecialCharacters();
    const bool normalize = speech->ttsNormalizePunctuation();
    const bool emotes = speech->ttsSpeakPlatformEmotes();
    const QList<SettingsLabeledRow *> commands{
        toggle("ui.ignoreMusicCommands_20b5b9", "ui.musicCommandsStillWorkNormallyButTTS_a35642",
               speech->ttsSkipMusicCommands(), &SettingsSpeechPort::setTtsSkipMusicCommands),
        toggle("ui.shortenConsecutiveMessages_ea4875", "ui.whenTheSameViewerSpeaksSeveralTimes_a8feb0",
               speech->ttsSkipTemplateForConsecutiveUser(), &SettingsSpeechPort::setTtsSkipTemplateForConsecutiveUser),
    };
    // The letter limit needs collapse on. Strict clean-up works the other way round: while it is
    // on, it disables both punctuation rows. With strict and normalize both on, the punctuation
    // toggle still shows on but cannot be changed, and its number is disabled too. With both off,
    // the toggle can be used and only the number is disabled.
    const QList<SettingsLabeledRow *> cleanup{
        toggle("ui.tameStretchedWords_ed2e7e", "ui.shortenLongLetterRunsSuchAsHellooooooo_fa9f25", collapse,
               &SettingsSpeechPort::setTtsCollapseRepeatedLetters),
        number("ui.maximumRepeatedLetters_8f48c4", "ui.howManyIdenticalLettersLumoraKeepsIn_a87e81",
               speech->ttsMaxRepeatedLetters(), speechProcessingRange(1, 10),
               &SettingsSpeechPort::setTtsMaxRepeatedLetters, collapse),
        toggle("ui.strictSymbolCleanup_3ce960", "ui.keepLettersNumbersAndBasicPunctuationOnly_abfb36", strict,
               &SettingsSpeechPort::setTtsRemoveSpecialCharacters),
        toggle("ui.limitRepeatedPunctuation_475899", "ui.shortenNoisyRunsSuchAsOr_58ea69", normalize,
               &SettingsSpeechPort::setTtsNormalizePunctuation, !strict),
        number("ui.maximumPunctuationMarks_cb8b24", "ui.howManyRepeatedOrSimilarMarksLumora_1b291e",
               speech->ttsMaxPunctuationRunLength(), speechProcessingRange(1, 4),
               &SettingsSpeechPort::setTtsMaxPunctuationRunLength, normalize && !strict),
    };
    // Strict clean-up also disables the emoji row, but not the emote name row. The first-name-only
    // row depends on emotes alone, so it stays usable in strict mode while emote names are read.
    const QList<SettingsLabeledRow *> reactions{
        toggle("ui.keepEmoji_995d39", "ui.allowRegularEmojiToReachTheSelected_9aa10c", speech->ttsSpeakEmoji(),
               &SettingsSpeechPort::setTtsSpeakEmoji, !strict),
        toggle("ui.readEmoteAndStickerNames_2a4d10", "ui.sayNormalizedNamesForPlatformEmotesAnd_067d4d", emotes,
               &SettingsSpeechPort::setTtsSpeakPlatformEmotes),
        toggle("ui.readOnlyTheFirstEmoteName_574adf", "ui.keepTheMessageTextButSkipAdditional_445b14",
               speech->ttsSpeakOnlyFirstPlatformEmote(), &SettingsSpeechPort::setTtsSpeakOnlyFirstPlatformEmote, emotes),
    };
    // Joins the groups in display order, 2 + 5 + 3 = 10 rows, so rows() can be indexed by
    // position: index 2 is the stretched words toggle and index 7 the emoji toggle. A row inserted
    // in any group shifts the ones after it.
    _rows = commands + cleanup + reactions;
    _groups = {
        speechProcessingGroup(context.theme, text("ui.commandsRepeatedMessages_36195b"),
                              text("ui.keepTTSFocusedOnWhatViewersActually_b751bb"), commands),
        speechProcessingGroup(context.theme, text("ui.textCleanup_52f093"),
                              text("ui.reduceStretchedWordsSymbolNoiseAndPunctuation_ac7538"), cleanup),
        speechProcessingGroup(context.theme, text("ui.emojiPlatformEmotes_f1e5d4"),
                              text("ui.controlHowVisualChatReactionsAreRepresented_fc9f19"), reactions),
    };
    auto *body = new SettingsColumn;
    for (QWidget *group : _groups)
        body->add(group, 12);
    // _panel, _rows and _groups are all reassigned by each build, so the accessors return the
    // latest widgets; pointers fetched before a change should be fetched again.
    _panel = new SettingsPanel(context.theme, {.title = text("ui.speechProcessing_14f434"),
                                               .description = text("ui.chooseHowLumoraCleansUpChatBefore_72e57d"),
                                               .body = body});
    return _panel;
}

#include "moc_tts_speech_processing_panel.cpp"
