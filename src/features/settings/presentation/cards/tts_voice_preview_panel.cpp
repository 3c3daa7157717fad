/*
 * Lets the user type a test message, shows the line that would be spoken, and plays or stops it
 * with the selected voice. The message and template come from two shared drafts, and a change in
 * either draft or in the speech port runs rebuild(). Each build renders the line anew with
 * renderedLine() and asks canTest() whether it may be played. The text field alone is kept between
 * builds; everything around it is made again.
 */
#include "features/settings/presentation/cards/tts_voice_preview_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/rows/settings_box.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QVBoxLayout>

TtsVoicePreviewPanel::TtsVoicePreviewPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                           SettingsTextDraft &templateDraft, SettingsTextDraft &testMessage,
                                           QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech), _template(&templateDraft), _message(&testMessage)
{
    // The rendered line depends on all three sources, so each one must trigger a rebuild; without
    // one of these connections the panel would show, and play, an outdated line.
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsVoicePreviewPanel::rebuild);
    connect(&templateDraft, &SettingsTextDraft::changed, this, &TtsVoicePreviewPanel::rebuild);
    connect(&testMessage, &SettingsTextDraft::changed, this, &TtsVoicePreviewPanel::rebuild);
    rebuild();
}

// The port does the rendering, so the preview goes through its text processing and not a copy of
// it here. A missing or blank template draft becomes the default template, and a missing message
// counts as empty. Only the first utterance of the result is used.
QString TtsVoicePreviewPanel::renderedLine() const
{
    if (!_speech)
        return {};
    const QString templateText = effectiveTtsTemplateDraft(_template ? _template->text() : QString());
    return _speech
        ->previewTtsText(_message ? _message->text() : QString(), templateText,
                         _context.text(QStringLiteral("ui.lumoraPreview_7e0a7b")))
        .firstUtterance;
}

// Playing needs a line that is not blank and a voice the current provider can use. What counts as
// usable differs by provider, so each has its own checks.
bool TtsVoicePreviewPanel::canTest() const
{
    if (!_speech || renderedLine().trimmed().isEmpty())
        return false;
    const QString provider = _speech->globalTtsProviderId();
    if (provider == QLatin1String("gemini")) {
        if (!_speech->hasGeminiApiKey())
            return false;
        const QString voice = _speech->geminiChatVoiceId();
        // A stored voice id is not enough: it must be in the current list, so with an empty list
        // the test stays disabled even when a key is set.
        for (const auto &[id, label] : _speech->geminiTtsVoices())
            if (id == voice)
                return true;
        return false;
    }
    const std::optional<QString> global = _speech->globalTtsVoiceId();
    if (!global)
        return false;
    // For installed voices any stored id is accepted; the id is not compared with the list of
    // installed voices.
    if (provider == QLatin1String("windows"))
        return true;
    // The hosted voice must be one the chat voice panel offers.
    const SettingsSpeechPort::Options offered =
        _speech->ttsVoiceTierOptions().isEmpty() ? _speech->ttsVoiceOptions() : _speech->ttsSelectedTierVoiceOptions();
    // With tiers, only the selected tier's voices count. If that tier offers "a" and "c" and the
    // stored voice is "b", the test is disabled, even if another tier has "b".
    for (const auto &[id, label] : offered)
        if (id == *global)
            return true;
    return false;
}

QWidget *TtsVoicePreviewPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    QPointer<SettingsTextDraft> message = _message;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    auto small = [](const LumoraTextTheme &styles) { return styles.bodySmall; };

    // The field is made once and reused, because typing changes the draft, which rebuilds the
    // panel; a new field each time would replace the one being typed in. The text is set before
    // the signal is connected, so this first write cannot come back through the handler.
    if (!_field) {
        _field = new LumoraTextField(context.theme, QString(), 2);
        _field->input()->setText(message ? message->text() : QString());
        connect(_field->input(), &LumoraInput::edited, this, [message](const QString &edited) {
            if (message)
                message->setText(edited);
        });
    }
    // Takes over changes made to the draft elsewhere. After typing, the draft already equals the
    // field, so the comparison skips the write and leaves the user's input alone.
    if (message && _field->input()->text() != message->text())
        _field->input()->setText(message->text());
    // The kept field needs its label and placeholder set on every build, while the other widgets
    // receive their current texts when constructed.
    _field->label()->setText(text("ui.testMessage_8de39b"));
    _field->input()->setPlaceholder(text("ui.textUsedForTheVoicePreview_d07074"));

    auto *caption = new LumoraText(
        context.theme, text("ui.previewSpeech_c7bf2b"), [](const LumoraTextTheme &styles) {
            return styles.bodySmall.withWeight(700);
        },
        LumoraTextColor::muted);

    const QString line = renderedLine();
    auto *box = new SettingsBox(
        context.theme,
        [](const LumoraTheme &current) {
            QColor fill = current.palette().surfaceHover;
            // Scales the palette's own alpha instead of replacing it: an alpha of 0.5 becomes 0.2.
            fill.setAlphaF(fill.alphaF() * 0.4);
            return fill;
        },
        [](const LumoraTheme &current) { return current.palette().border; }, 8);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 12, 8);
    // The placeholder is for display only. The play button gets the line itself, and canTest()
    // keeps it disabled while that line is blank.
    _line = new SettingsSelectableText(context.theme,
                                       line.trimmed().isEmpty() ? QStringLiteral("— filtered / empty —") : line,
                                       small, LumoraTextColor::primary);
    boxLayout->addWidget(_line);

    const QString provider = speech->globalTtsProviderId();
    // Cleared first because installed voices have no hint; otherwise the pointer would still refer
    // to the label of an earlier build.
    _hint = nullptr;
    if (provider == QLatin1String("gemini"))
        _hint = new LumoraText(context.theme, text("ui.geminiVoiceTestsUseYourAPIKey_6bb73d"), small,
                               LumoraTextColor::muted);
    else if (provider != QLatin1String("windows"))
        _hint = new LumoraText(context.theme, text("ui.voiceTestsUseTheRealLumoraGateway_bc92e5"), small,
                               LumoraTextColor::muted);
    if (_hint)
        _hint->setWrap(true);

    const bool playing = speech->ttsVoicePreviewPlaying();
    // While a preview plays, the button stops it and canTest() is not consulted, so emptying the
    // message during playback does not take away the way to stop.
    if (playing) {
        _play = new LumoraButton(context.theme, text("ui.stopTest_cbdba7"), LumoraButtonVariant::primary);
        _play->setLeadingIcon(QStringLiteral("assets/svg/stop.svg"));
        connect(_play, &LumoraButton::clicked, this, [speech] {
            // The task object is dropped when the handler ends. A QCoro coroutine starts at once
            // and runs on without it, so the click does not wait for the result.
            if (speech)
                QCoro::Task<void> detached = speech->stopTtsVoicePreview();
        });
    } else {
        _play = new LumoraButton(context.theme, text("ui.testVoice_24e8f7"), LumoraButtonVariant::primary);
        _play->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));
        _play->setEnabled(canTest());
        // The line is captured by value, so the click plays exactly the text shown in this build;
        // a change to either draft brings a new button with a new line.
        connect(_play, &LumoraButton::clicked, this, [speech, line] {
            if (speech)
                QCoro::Task<void> detached = speech->previewGlobalTtsVoice(line);
        });
    }
    _refresh = new LumoraButton(context.theme, text("ui.refreshVoices_a0a9b7"), LumoraButtonVariant::secondary);
    _refresh->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    // Refresh acts on the current provider's voice list. It is disabled during loading for
    // installed and hosted voices, while the Gemini branch sets no such condition.
    if (provider == QLatin1String("gemini")) {
        connect(_refresh, &LumoraButton::clicked, this, [speech] {
            if (speech)
                QCoro::Task<void> detached = speech->refreshGeminiVoices(true);
        });
    } else if (provider == QLatin1String("windows")) {
        _refresh->setEnabled(!speech->windowsTtsVoicesLoading());
        connect(_refresh, &LumoraButton::clicked, this, [speech] {
            if (speech)
                QCoro::Task<void> detached = speech->refreshWindowsTtsVoices();
        });
    } else {
        _refresh->setEnabled(speech->ttsVoiceCatalogStatus() != QLatin1String("loading"));
        connect(_refresh, &LumoraButton::clicked, this, [speech] {
            if (speech)
                QCoro::Task<void> detached = speech->retryTtsVoiceCatalog();
        });
    }
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(_play);
    wrap->addWidget(_refresh);

    auto *body = new SettingsColumn;
    body->add(_field);
    body->add(caption, 8);
    body->add(box, 4);
    if (_hint)
        body->add(_hint, 8);
    body->add(buttons, 12);
    // Reset on every build, so that the pointer is null once the port no longer reports an error.
    _error = nullptr;
    if (const std::optional<QString> error = speech->ttsVoicePreviewError()) {
        _error = new LumoraText(context.theme, *error, small, LumoraTextColor::danger);
        _error->setWrap(true);
        body->add(_error, 8);
    }
    _panel = new SettingsPanel(context.theme, {.title = text("ui.voicePreview_5039df"),
                                               .description = text("ui.testTheSelectedVoiceWithTheCurrent_da14a1"),
                                               .body = body});
    return _panel;
}

#include "moc_tts_voice_preview_panel.cpp"
