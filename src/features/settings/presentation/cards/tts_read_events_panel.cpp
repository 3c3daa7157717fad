/*
 * Builds a settings panel with two toggles, one for shared chat messages and one for moderation
 * events. The speech port holds both values: build() reads them, a flipped toggle calls the
 * matching setter, and the port's changed signal runs rebuild(), which makes the rows again from
 * the stored state.
 */
#include "features/settings/presentation/cards/tts_read_events_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"

TtsReadEventsPanel::TtsReadEventsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsReadEventsPanel::rebuild);
    // The first build has to start here: build() is virtual, and while the base constructor runs
    // this override is not yet reachable.
    rebuild();
}

QWidget *TtsReadEventsPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    // Callers of rows() rely on this order. The list is replaced on every build, so row pointers
    // taken before a change belong to the earlier build.
    _rows = {
        new SettingsToggleRow(context.theme, text("ui.twitchSharedChatMessages_2b2f31"),
                              text("ui.readMessagesMirroredFromAnotherStreamerIn_f6009a"),
                              speech->ttsSpeakTwitchSharedChatMessages(),
                              [speech](bool speak) {
                                  // The callback holds its own QPointer, which turns null when the
                                  // port is destroyed; a flip after that does nothing.
                                  if (speech)
                                      speech->setTtsSpeakTwitchSharedChatMessages(speak);
                              }),
        new SettingsToggleRow(context.theme, text("ui.moderationEvents_4f08e1"),
                              text("ui.readSupportedTimeoutAndBanActionsAloud_0e8e85"), speech->speakModerationEvents(),
                              [speech](bool speak) {
                                  if (speech)
                                      speech->setSpeakModerationEvents(speak);
                              }),
    };
    auto *body = new SettingsColumn;
    for (SettingsToggleRow *row : _rows)
        body->add(row);
    _panel = new SettingsPanel(context.theme, {.title = text("ui.whatToRead_d45b49"),
                                               .description = text("ui.chooseWhichExtraChatSourcesAndEvents_9476a9"),
                                               .body = body});
    return _panel;
}

#include "moc_tts_read_events_panel.cpp"
