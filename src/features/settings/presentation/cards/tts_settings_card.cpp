/*
 * Assembles the speech section from seven panels in one column and owns the two text drafts that
 * some of them work on. The preview panel gets both drafts and the message format panel gets the
 * template draft, so an edit made in one panel reaches the other without being saved first. Every
 * panel is handed the same context and speech port.
 */
#include "features/settings/presentation/cards/tts_settings_card.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_chat_voice_configuration_panel.h"
#include "features/settings/presentation/cards/tts_general_settings_panel.h"
#include "features/settings/presentation/cards/tts_message_format_panel.h"
#include "features/settings/presentation/cards/tts_providers_panel.h"
#include "features/settings/presentation/cards/tts_read_events_panel.h"
#include "features/settings/presentation/cards/tts_speech_processing_panel.h"
#include "features/settings/presentation/cards/tts_voice_preview_panel.h"
#include "features/settings/presentation/rows/settings_panel_group.h"
#include "features/settings/presentation/settings_draft_store.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "features/settings/presentation/settings_view_context.h"

#include <QVBoxLayout>

namespace {

// A draft that starts from `stored`, or from the text kept for `key` when
// the page was built anew before it was applied.
SettingsTextDraft *keptDraft(const SettingsViewContext &context, const QString &key, const QString &stored,
                             QObject *parent)
{
    auto *draft = new SettingsTextDraft(stored, parent);
    // Without a draft store the draft simply starts from the stored text, and unapplied edits end
    // with this card.
    if (context.drafts)
        context.drafts->bind(draft, key, stored);
    return draft;
}

} // namespace

// Members are initialized in the order the header declares them, so both drafts must stay declared
// above the panels: the preview and message format panels dereference them while being
// constructed. The drafts are children of the card and live as long as it does.
TtsSettingsCard::TtsSettingsCard(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent)
    : QWidget(parent), _template(keptDraft(context, QStringLiteral("tts.template"), speech.ttsTemplate(), this)),
      _testMessage(keptDraft(context, QStringLiteral("tts.testMessage"),
                             context.text(QStringLiteral("ui.helloFromLumoraThisIsAVoice_755670")), this)),
      _general(new TtsGeneralSettingsPanel(context, speech)), _providers(new TtsProvidersPanel(context, speech)),
      _chatVoice(new TtsChatVoiceConfigurationPanel(context, speech)),
      _preview(new TtsVoicePreviewPanel(context, speech, *_template, *_testMessage)),
      _readEvents(new TtsReadEventsPanel(context, speech)),
      _messageFormat(new TtsMessageFormatPanel(context, speech, *_template)),
      _processing(new TtsSpeechProcessingPanel(context, speech))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list order is the order of the panels in the group.
    layout->addWidget(new SettingsPanelGroup(
        {_general, _providers, _chatVoice, _preview, _readEvents, _messageFormat, _processing}));
}

#include "moc_tts_settings_card.cpp"
