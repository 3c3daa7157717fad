/*
 * Two settings panels for Gemini speech, both redrawn when the speech port reports a change. The
 * connection panel holds the API key form and the model choice; its form state (_editing, _saving,
 * _error and the key field) lives in members, so it carries over from one build() to the next. A
 * typed key goes from the field through typedKey() to connectKey(), which awaits the port and then
 * closes the form or shows an error. The chat voice panel writes the chosen voice and the style
 * text straight to the port, with no save step.
 */
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_draft_store.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_text_theme.h"

namespace {

// Puts the buttons into one line that wraps when the panel is narrow. The layout makes the new
// line widget their parent, so the buttons are passed in without one.
QWidget *geminiButtonLine(const QList<QWidget *> &buttons)
{
    auto *line = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, line);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget *button : buttons)
        wrap->addWidget(button);
    return line;
}

// The typed, unsaved key across rebuilds of the page (a change of language):
// kept in the page's memory only, like the other drafts, and dropped when the
// form closes or the key is saved.
const QString geminiKeyDraft = QStringLiteral("gemini.apiKey");

LumoraText *geminiMutedHint(LumoraThemeScope &theme, const QString &text)
{
    auto *hint = new LumoraText(
        theme, text, [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
    hint->setWrap(true);
    return hint;
}

} // namespace

// --- Connection -------------------------------------------------------------------

GeminiTtsConnectionPanel::GeminiTtsConnectionPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                                   QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    // The order matters: _editing has to be set before the first rebuild(), or a restored draft
    // would not show its form.
    connect(&speech, &SettingsSpeechPort::changed, this, &GeminiTtsConnectionPanel::rebuild);
    // A key typed before the page was built again reopens the form with it.
    _editing = context.drafts && context.drafts->value(geminiKeyDraft).has_value();
    rebuild();
}

// Returns the key without surrounding spaces, or an empty string when there is no field. The save
// button and connectKey() both use it, so an input of spaces alone counts as empty in both places.
QString GeminiTtsConnectionPanel::typedKey() const
{
    return _keyField ? _keyField->input()->text().trimmed() : QString();
}

void GeminiTtsConnectionPanel::closeForm()
{
    discardForm();
    rebuild();
}

// Resets the form state without redrawing; closeForm() adds the rebuild. The key is removed from
// the field and from the draft store, because a draft left behind would reopen the form the next
// time the panel is constructed.
void GeminiTtsConnectionPanel::discardForm()
{
    _editing = false;
    _error.reset();
    if (_keyField)
        _keyField->input()->setText(QString());
    if (_context.drafts)
        _context.drafts->clear(geminiKeyDraft);
}

// Saves the typed key through the port. The key is copied out before the first rebuild and the
// wait, so later edits of the field do not affect the running request. Clicking save and
// submitting the field both end here, which is why the guards are repeated although the button is
// disabled in the same cases.
QCoro::Task<void> GeminiTtsConnectionPanel::connectKey()
{
    const QString key = typedKey();
    if (_saving || key.isEmpty() || !_speech)
        co_return;
    const QPointer<GeminiTtsConnectionPanel> self(this);
    QPointer<SettingsSpeechPort> speech = _speech;
    // Set before the rebuild so that the buttons are drawn disabled, and an older error disappears
    // while the new attempt runs.
    _saving = true;
    _error.reset();
    rebuild();
    bool connected = false;
    try {
        QCoro::Task<void> connecting = speech->connectGeminiTts(key);
        co_await std::move(connecting);
        connected = true;
    } catch (...) {
        // The failure's own text may name the key's trouble in detail; the
        // panel shows one fixed line and keeps the typed key for a retry.
    }
    // The panel may have been deleted during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    // Success wipes the key from the field and the draft store and closes the form. On failure
    // both keep it and _editing is left alone, so the user can try again without typing the key
    // anew.
    if (connected) {
        if (_keyField)
            _keyField->input()->setText(QString());
        if (_context.drafts)
            _context.drafts->clear(geminiKeyDraft);
        _editing = false;
        _error.reset();
    } else {
        _error = _context.text(QStringLiteral("ui.couldNotSaveTheAPIKeyPlease_cc4c1f"));
    }
    // Cleared on both outcomes; otherwise the buttons would stay disabled and connectKey() would
    // return early from then on.
    _saving = false;
    rebuild();
}

QWidget *GeminiTtsConnectionPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const bool hasKey = speech->hasGeminiApiKey();
    const QPointer<GeminiTtsConnectionPanel> self(this);

    auto *content = new SettingsColumn;
    _keyButton = new LumoraButton(context.theme, hasKey ? text("ui.replaceAPIKey_027a4b") : text("ui.addAPIKey_725d99"),
                                  LumoraButtonVariant::secondary);
    _keyButton->setEnabled(!_saving);
    connect(_keyButton, &LumoraButton::clicked, this, [self] {
        if (!self)
            return;
        // The same button opens and closes the form, and closing it this way discards the typed
        // key just as cancel does.
        if (self->_editing) {
            self->closeForm();
        } else {
            self->_editing = true;
            self->rebuild();
        }
    });
    QList<QWidget *> buttons{_keyButton};
    // The optional widgets are set to null before their conditions are tested, so no member keeps
    // pointing to a button from an earlier build.
    _refreshButton = nullptr;
    if (hasKey) {
        _refreshButton = new LumoraButton(context.theme, text("ui.refreshVoices_a0a9b7"), LumoraButtonVariant::secondary);
        _refreshButton->setEnabled(!_saving);
        connect(_refreshButton, &LumoraButton::clicked, this, [speech] {
            if (speech)
                QCoro::Task<void> detached = speech->refreshGeminiVoices(true);
        });
        buttons << _refreshButton;
    }
    content->add(geminiButtonLine(buttons));

    _saveButton = nullptr;
    _cancelButton = nullptr;
    if (_editing) {
        // The field is created only when there is none and is otherwise placed into the new
        // content. Each edit triggers a rebuild, and a fresh field every time would lose the caret
        // and focus.
        if (!_keyField) {
            _keyField = new LumoraTextField(context.theme, QString());
            _keyField->input()->setObscureText(true);
            if (context.drafts)
                context.drafts->bind(_keyField->input(), geminiKeyDraft, QString());
            // The rebuild lets the save button follow the text: it becomes enabled with the first
            // character that is not a space and disabled when the field is emptied.
            connect(_keyField->input(), &LumoraInput::edited, this, [self] {
                if (self)
                    self->rebuild();
            });
            connect(_keyField->input(), &LumoraInput::submitted, this, [self] {
                if (self)
                    QCoro::Task<void> detached = self->connectKey();
            });
        }
        // Set on each build, not only at creation, because the kept field must follow a change of
        // language and of whether a key is stored.
        _keyField->label()->setText(hasKey ? text("ui.replacementAPIKey_b55077") : text("ui.geminiAPIKey_ef66ea"));
        _keyField->input()->setPlaceholder(text("ui.pasteYourGoogleAIStudioKey_2286f2"));
        content->add(new SettingsWidthBox(_keyField, 480), 12, Qt::AlignLeft);
        _saveButton = new LumoraButton(context.theme, _saving ? text("ui.saving_56a228") : text("ui.saveAPIKey_d8e28f"),
                                       LumoraButtonVariant::primary);
        _saveButton->setEnabled(!_saving && !typedKey().isEmpty());
        connect(_saveButton, &LumoraButton::clicked, this, [self] {
            if (self)
                QCoro::Task<void> detached = self->connectKey();
        });
        _cancelButton = new LumoraButton(context.theme, text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost);
        _cancelButton->setEnabled(!_saving);
        connect(_cancelButton, &LumoraButton::clicked, this, [self] {
            if (self)
                self->closeForm();
        });
        content->add(geminiButtonLine({_saveButton, _cancelButton}), 8);
    }

    _errorLine = nullptr;
    const std::optional<QString> voicesError = speech->geminiVoicesError();
    // Only one line is shown, and an error from loading the voices takes precedence over a failed
    // save.
    if (voicesError || _error) {
        _errorLine = new LumoraText(
            context.theme, voicesError ? *voicesError : *_error,
            [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::danger);
        _errorLine->setWrap(true);
        content->add(_errorLine, 8);
    }

    _modelSelect = nullptr;
    if (hasKey) {
        const QString lite = QStringLiteral("gemini-3.8-flash-lite-tts");
        const QString flash = QStringLiteral("gemini-3.8-flash-tts");
        const QString liteLabel = text("ui.geminiFlashLiteDescription");
        const QString flashLabel = text("ui.gemini38FlashHigherQuality_cbe8b5");
        // Only the lite id is compared, so any other id gets the flash label. The labels are
        // captured by value because the select calls this after build() has returned.
        _modelSelect = new LumoraSelect<QString>(context.theme, [lite, liteLabel, flashLabel](const QString &id) {
            return id == lite ? liteLabel : flashLabel;
        });
        _modelSelect->setItems({lite, flash});
        _modelSelect->setValue(speech->geminiTtsModel());
        _modelSelect->setOnChanged([speech](const QString &id) {
            if (speech)
                speech->setGeminiTtsModel(id);
        });
        content->add(new SettingsField(context.theme, text("ui.model_68c2cc"), new SettingsWidthBox(_modelSelect, 480)),
                     16);
    }
    return content;
}

// --- Chat voice -----------------------------------------------------------------------

GeminiChatVoicePanel::GeminiChatVoicePanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                           QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &GeminiChatVoicePanel::rebuild);
    rebuild();
}

QWidget *GeminiChatVoicePanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    // The list is read again on each build, so voices loaded later appear after the port's change
    // signal.
    const SettingsSpeechPort::Options voices = speech->geminiTtsVoices();
    QList<QString> ids;
    for (const auto &[id, label] : voices)
        ids << id;
    // Labels are looked up when they are needed; once the port is gone the bare id is shown
    // instead.
    _voice = new LumoraSelect<QString>(context.theme, [speech](const QString &id) {
        return speech ? speech->geminiVoiceLabel(id) : id;
    });
    _voice->setItems(ids);
    const QString chatVoice = speech->geminiChatVoiceId();
    // A stored voice that is not in the list, for example while the list is still empty, gives no
    // selection, and the stored id itself is left unchanged.
    _voice->setValue(ids.contains(chatVoice) ? std::optional<QString>(chatVoice) : std::nullopt);
    _voice->setPlaceholder(text("ui.selectAGeminiVoice_42d6a1"));
    _voice->setOnChanged([speech](const QString &id) {
        if (speech)
            speech->setGeminiChatVoice(id);
    });

    // Like the key field, this one is created once and reused. Its text is read from the port only
    // here, so a rebuild during typing does not overwrite the input. The text is set before the
    // connection is made, so the initial fill is not sent back to the port.
    if (!_style) {
        _style = new LumoraTextField(context.theme, QString(), 3);
        _style->input()->setMaxLength(400);
        _style->input()->setText(speech->geminiChatStyle());
        connect(_style->input(), &LumoraInput::edited, this, [speech](const QString &style) {
            if (speech)
                speech->setGeminiChatStyle(style);
        });
    }
    // Label and placeholder are renewed on each build because the kept field would otherwise stay
    // in the earlier language.
    _style->label()->setText(text("ui.voiceDelivery_4c5a25"));
    _style->input()->setPlaceholder(text("ui.eGPlayfulLightlySarcasticAndEnergetic_45a1e7"));

    auto *content = new SettingsColumn;
    content->add(new SettingsField(context.theme, text("ui.voice_3091c8"), new SettingsWidthBox(_voice, 480)));
    content->add(new SettingsWidthBox(_style, 480), 16, Qt::AlignLeft);
    content->add(geminiMutedHint(context.theme, text("ui.onlyAffectsChatTTSNotAISummary_a14253")), 8);
    return content;
}

#include "moc_gemini_tts_settings_panel.cpp"
