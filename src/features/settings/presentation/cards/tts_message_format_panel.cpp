/*
 * Edits the speech template through a draft that is shared with the owner of the panel. Typing
 * writes to the draft, the draft's change signal causes a rebuild, and the rebuild compares the
 * draft with the stored template to set the apply button. Applying or resetting changes the port
 * first and then copies the port's template back into the draft. The text field survives rebuilds;
 * the rest is made anew.
 */
#include "features/settings/presentation/cards/tts_message_format_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_text_theme.h"

TtsMessageFormatPanel::TtsMessageFormatPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                             SettingsTextDraft &draft, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech), _draft(&draft)
{
    // The apply button depends on both the stored template and the draft, so a change of either
    // one must redraw it.
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsMessageFormatPanel::rebuild);
    connect(&draft, &SettingsTextDraft::changed, this, &TtsMessageFormatPanel::rebuild);
    rebuild();
}

void TtsMessageFormatPanel::applyTemplate()
{
    if (!_speech || !_draft)
        return;
    // What is stored is the draft's effective form, which need not equal the typed text. Reading
    // the template back afterwards makes the draft, and with it the field, show what the port
    // holds.
    _speech->setTtsTemplate(effectiveTtsTemplateDraft(_draft->text()));
    // Checked again because the call above can run listeners, and either object may be gone
    // afterwards.
    if (_speech && _draft)
        _draft->setText(_speech->ttsTemplate());
}

void TtsMessageFormatPanel::resetTextSettings()
{
    if (!_speech || !_draft)
        return;
    // The reset can change the template too, so the draft is loaded again; otherwise the old text
    // would count as an unsaved edit.
    _speech->resetTtsTextSettings();
    if (_speech && _draft)
        _draft->setText(_speech->ttsTemplate());
}

QWidget *TtsMessageFormatPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    QPointer<SettingsTextDraft> draft = _draft;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const QPointer<TtsMessageFormatPanel> self(this);

    // Each keystroke ends in a rebuild, so a new field every time would lose the focus and the
    // cursor while the user types. The connections are made in here as well, so that they exist
    // once per field and not once per build.
    if (!_field) {
        _field = new LumoraTextField(context.theme, QString());
        _field->input()->setText(draft ? draft->text() : QString());
        connect(_field->input(), &LumoraInput::edited, this, [draft](const QString &edited) {
            if (draft)
                draft->setText(edited);
        });
        // The draft's text is applied, not the submitted value.
        connect(_field->input(), &LumoraInput::submitted, this, [self] {
            // Enter applies without looking at whether the draft is dirty; only the button is
            // disabled for that.
            if (self)
                self->applyTemplate();
        });
    }
    // While the user types, the draft already equals the field and the text is left alone. It
    // differs after a change from elsewhere, such as a reset, and is then copied in.
    if (draft && _field->input()->text() != draft->text())
        _field->input()->setText(draft->text());
    // Set on each build, as the kept field would otherwise go on showing the label it was first
    // given.
    _field->label()->setText(text("ui.template_3ec1ae"));
    _field->input()->setPlaceholder(QStringLiteral("{name}: {message}"));

    auto *variables = new LumoraText(
        context.theme,
        context.text(QStringLiteral("ui.variablesList"),
                     {{QStringLiteral("list"), QStringLiteral("{name}  {message}  {platform}")}}),
        [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);

    // The effective form is compared, not the typed text: a draft that would be stored as the
    // template already in use counts as saved. Without a draft nothing is dirty.
    const bool dirty = draft && effectiveTtsTemplateDraft(draft->text()) != speech->ttsTemplate();
    _apply = new LumoraButton(context.theme, dirty ? text("ui.applyTemplate_01f240") : text("ui.templateSaved_aa1dc3"),
                              LumoraButtonVariant::primary, LumoraButtonSize::small);
    _apply->setEnabled(dirty);
    connect(_apply, &LumoraButton::clicked, this, [self] {
        if (self)
            self->applyTemplate();
    });
    _reset = new LumoraButton(context.theme, text("ui.resetTTSTextSettings_e88030"), LumoraButtonVariant::ghost,
                              LumoraButtonSize::small);
    connect(_reset, &LumoraButton::clicked, this, [self] {
        if (self)
            self->resetTextSettings();
    });
    // The two buttons wrap onto a second line when the panel is too narrow for both.
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(_apply);
    wrap->addWidget(_reset);

    auto *body = new SettingsColumn;
    body->add(_field);
    body->add(variables, 4);
    body->add(buttons, 8);
    _panel = new SettingsPanel(context.theme, {.title = text("ui.messageFormat_62a587"),
                                               .description = text("ui.controlHowNamesAndMessagesAreFormatted_1fa3d7"),
                                               .body = body});
    return _panel;
}

#include "moc_tts_message_format_panel.cpp"
