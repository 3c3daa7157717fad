#include "features/settings/presentation/cards/tts_voice_selector.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/localization/lumora_locale_definition.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TtsVoiceSelector::TtsVoiceSelector(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                   const QStringList &options, const std::optional<QString> &selectedVoiceId,
                                   const QString &languageCode, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString status = speech.ttsVoiceCatalogStatus();
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    if (status == QLatin1String("idle") || status == QLatin1String("loading")) {
        _spinner = true;
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new LumoraSpinner(context.theme, 16, 2));
        row->addWidget(new LumoraText(
            context.theme, text("ui.loadingStandardVoices_d20d4c"),
            [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted));
        row->addStretch(1);
        layout->addLayout(row);
    } else if (status == QLatin1String("empty")) {
        _notice = new SettingsNotice(context.theme, {.text = text("ui.noStandardTTSVoicesAreCurrentlyAvailable_014eaf")});
        layout->addWidget(_notice);
    } else if (status == QLatin1String("error")) {
        const std::optional<QString> error = speech.ttsVoiceCatalogError();
        _notice = new SettingsNotice(context.theme, {.text = error ? *error : text("ui.couldNotLoadStandardVoices_7904aa"),
                                                     .icon = QStringLiteral("assets/svg/error.svg"),
                                                     .tone = LumoraChipTone::danger});
        layout->addWidget(_notice);
    } else if (!options.isEmpty()) {
        QPointer<SettingsSpeechPort> port(&speech);
        _select = new LumoraSelect<QString>(context.theme, [port](const QString &id) {
            return port ? port->ttsVoiceLabel(id) : id;
        });
        _select->setItems(options);
        _select->setValue(selectedVoiceId);
        _select->setPlaceholder(text("ui.noVoiceSelected_4c63a4"));
        _select->setOnChanged([port](const QString &id) {
            if (port)
                QCoro::Task<void> detached = port->setGlobalTtsVoice(id);
        });
        layout->addWidget(_select);
    } else {
        _notice = new SettingsNotice(
            context.theme,
            {.text = context.text(QStringLiteral("ui.ttsNoStandardVoicesLanguage"),
                                  {{QStringLiteral("language"), LumoraLocaleDefinition::nativeNameFor(languageCode)}})});
        layout->addWidget(_notice);
    }
}

#include "moc_tts_voice_selector.cpp"
