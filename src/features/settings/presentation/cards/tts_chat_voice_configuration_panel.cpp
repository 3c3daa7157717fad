/*
 * Shows the select for the provider that speaks the chat and, below it, the settings panel of that
 * provider. Each change signal from the speech port leads to a rebuild, which reads the current
 * provider from the port and draws the select again. A choice in the select goes only to the port
 * and comes back through that signal. The sub-panel is the one widget carried from build to build.
 */
#include "features/settings/presentation/cards/tts_chat_voice_configuration_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/cards/tts_voice_settings_panel.h"
#include "features/settings/presentation/cards/windows_tts_settings_panel.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_view_context.h"

TtsChatVoiceConfigurationPanel::TtsChatVoiceConfigurationPanel(const SettingsViewContext &context,
                                                               SettingsSpeechPort &speech, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    // The first rebuild has to be called here: during the base class's constructor a virtual call
    // would not yet reach this class's build().
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsChatVoiceConfigurationPanel::rebuild);
    rebuild();
}

QWidget *TtsChatVoiceConfigurationPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    // Gemini is offered only while a key is stored; the other two are offered regardless.
    QList<QString> providers{QStringLiteral("windows"), QStringLiteral("lumora-standard")};
    if (speech->hasGeminiApiKey())
        providers << QStringLiteral("gemini");
    const QString current = speech->globalTtsProviderId();
    _provider = new LumoraSelect<QString>(context.theme,
                                          [context](const QString &id) { return ttsProviderLabel(context, id); });
    _provider->setItems(providers);
    _provider->setValue(current);
    _provider->setOnChanged([speech](const QString &id) {
        // The task handle is dropped at once, but the coroutine runs on without it. The port may
        // be gone by the time of the click, hence the check.
        if (speech)
            QCoro::Task<void> detached = speech->setGlobalTtsProvider(id);
    });

    // Any id other than "windows" or "gemini" counts as "lumora-standard", so a change between two
    // such ids keeps the same sub-panel.
    const QString kind = current == QLatin1String("windows") || current == QLatin1String("gemini")
                             ? current
                             : QStringLiteral("lumora-standard");
    if (!_subPanel || _subPanelProvider != kind) {
        if (_subPanel) {
            // Deletion waits for the event loop, as this build can be running inside a signal that
            // the old panel caused. Hiding it keeps it off the screen until then.
            _subPanel->hide();
            _subPanel->deleteLater();
        }
        if (kind == QLatin1String("windows"))
            _subPanel = new WindowsTtsSettingsPanel(context, *speech);
        else if (kind == QLatin1String("gemini"))
            _subPanel = new GeminiChatVoicePanel(context, *speech);
        else
            _subPanel = new TtsVoiceSettingsPanel(context, *speech);
        _subPanelProvider = kind;
    }

    auto *body = new SettingsColumn;
    body->add(new SettingsField(context.theme, text("ui.provider_7ceee3"), new SettingsWidthBox(_provider, 480)));
    body->add(_subPanel, 16);
    _panel = new SettingsPanel(context.theme, {.title = text("ui.voice_3091c8"),
                                               .description = text("ui.chooseAProviderAndConfigureHowChat_69efb7"),
                                               .body = body});
    return _panel;
}

#include "moc_tts_chat_voice_configuration_panel.cpp"
