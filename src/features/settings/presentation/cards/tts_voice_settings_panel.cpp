/*
 * Shows the hosted voice settings as a snapshot of the speech port and builds them anew when the
 * port signals changed. A choice goes to the port as a detached task and is not copied into the
 * panel's other widgets; they catch up at the next build. build() takes the language, then the
 * tiers, then the voices those allow, and hands the voices to a new TtsVoiceSelector. The language
 * select is shared with the panel of installed voices, so both set the same global language.
 */
#include "features/settings/presentation/cards/tts_voice_settings_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/cards/tts_voice_selector.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/localization/lumora_locale_definition.h"

// The select comes back without a parent, so the caller has to place it in a widget that takes it
// over.
LumoraSelect<QString> *newTtsSpeechLanguageSelect(const SettingsViewContext &context, SettingsSpeechPort &speech)
{
    auto *select = new LumoraSelect<QString>(context.theme,
                                             [](const QString &code) { return LumoraLocaleDefinition::nativeNameFor(code); });
    select->setItems(ttsSpeechLanguageCodes());
    select->setValue(ttsShownSpeechLanguage(speech.globalTtsLanguageCode()));
    QPointer<SettingsSpeechPort> port(&speech);
    // Set after the value, so showing the current language does not itself save one.
    select->setOnChanged([port](const QString &code) {
        if (port)
            QCoro::Task<void> detached = port->setGlobalTtsLanguage(code);
    });
    return select;
}

TtsVoiceSettingsPanel::TtsVoiceSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                             QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsVoiceSettingsPanel::rebuild);
    // Comes last because build() reads _context and _speech, which the initializer list has set by
    // now.
    rebuild();
}

QWidget *TtsVoiceSettingsPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    auto *content = new SettingsColumn;

    _language = newTtsSpeechLanguageSelect(context, *speech);
    content->add(new SettingsField(context.theme, text("ui.speechLanguage_2a88f8"), new SettingsWidthBox(_language, 480)));
    auto *hint = new LumoraText(
        context.theme, text("ui.defaultsToTheInterfaceLanguageOnFirst_468a0b"),
        [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
    hint->setWrap(true);
    content->add(hint, 8);

    const SettingsSpeechPort::Options tiers = speech->ttsVoiceTierOptions();
    // Cleared on each build, so tierSelect() gives null and not the previous build's select when
    // no tiers are offered.
    _tier = nullptr;
    if (!tiers.isEmpty()) {
        QList<QString> ids;
        for (const auto &[id, label] : tiers)
            ids << id;
        // The tiers are captured by value because the select can ask for labels after build() has
        // returned and its locals are gone.
        _tier = new LumoraSelect<QString>(context.theme, [tiers](const QString &id) {
            for (const auto &[tierId, label] : tiers)
                if (tierId == id)
                    return label;
            return id;
        });
        _tier->setItems(ids);
        const std::optional<QString> stored = speech->globalTtsVoiceTierId();
        // A stored tier that is not offered shows the first one: with "a" and "b" offered and "c"
        // stored, "a" is shown. Only the display changes; the handler is attached later, so
        // nothing is saved.
        _tier->setValue(stored && ids.contains(*stored) ? *stored : ids.first());
        _tier->setOnChanged([speech](const QString &id) {
            if (speech)
                QCoro::Task<void> detached = speech->setGlobalTtsVoiceTier(id);
        });
        content->add(new SettingsField(context.theme, text("ui.voiceQuality_966ac5"), new SettingsWidthBox(_tier, 480)),
                     12);
    }

    // The tier's voices while a tier can be chosen, else every voice of the language.
    const SettingsSpeechPort::Options all = speech->ttsVoiceOptions();
    QStringList options;
    for (const auto &[id, label] : tiers.isEmpty() ? all : speech->ttsSelectedTierVoiceOptions())
        options << id;
    const std::optional<QString> global = speech->globalTtsVoiceId();
    // Unlike the tier, a voice outside the list is not replaced by the first one. The selector
    // gets no value, so the user sees that the stored voice is not among those offered.
    const std::optional<QString> selected = global && options.contains(*global) ? global : std::nullopt;
    _selector = new TtsVoiceSelector(context, *speech, options, selected,
                                     ttsShownSpeechLanguage(speech->globalTtsLanguageCode()));
    content->add(new SettingsField(context.theme, text("ui.globalVoice_66fcea"), new SettingsWidthBox(_selector, 480)),
                 12);

    const QString status = speech->ttsVoiceCatalogStatus();
    // The count covers all voices of the language, not just the tier's: with 12 voices, 4 of them
    // in the tier, the select lists 4 and the chip is given 12.
    _status = new LumoraChip(context.theme, ttsCatalogStatusLabel(context, status, int(all.size())),
                             ttsCatalogStatusTone(status));
    content->add(_status, 12, Qt::AlignLeft);
    return content;
}

#include "moc_tts_voice_settings_panel.cpp"
