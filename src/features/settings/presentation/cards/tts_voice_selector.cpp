/*
 * Builds one view in the constructor from the catalog status the speech port reports at that
 * moment. Nothing here listens to the port, so a later status shows only when the owner makes a
 * new selector, as the voice settings panel does in its build(). The status is tested before the
 * options, so a list passed in while the catalog loads or has failed is not shown. Picks and
 * retries go back to the port as detached tasks, through a QPointer because those callbacks run
 * long after construction.
 */
#include "features/settings/presentation/cards/tts_voice_selector.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/summary_settings_formatters.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/lumora_locale_definition.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The language's name in the interface language where the tables have it,
// else its own name: the sentence around it is in the interface language.
QString speechLanguageName(const SettingsViewContext &context, const QString &code)
{
    // Keeps the part before the first hyphen in lower case, so "en-US" and "EN" both become "en"
    // and match the list below.
    const QString language = code.section(QLatin1Char('-'), 0, 0).toLower();
    static const QStringList named{QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("de"),
                                   QStringLiteral("ja"), QStringLiteral("uk")};
    if (named.contains(language))
        return summaryLanguageName(context, language);
    return LumoraLocaleDefinition::nativeNameFor(code);
}

} // namespace

// An empty selectedVoiceId leaves the select without a value, and languageCode is read only for
// the last notice. select() and notice() stay null in the branches that do not make them, so
// callers must check.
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
        // The catalog's own words say what failed, in the streamer's
        // language where the tables know them; without any, the general
        // line. The streamer can retry here.
        const std::optional<QString> error = speech.ttsVoiceCatalogError();
        // An error of only spaces counts as none: it trims to an empty text and the general line
        // is shown.
        _notice = new SettingsNotice(context.theme, {.text = error && !error->trimmed().isEmpty()
                                                                 ? coreMessageText(context.translator, *error)
                                                                 : text("ui.couldNotLoadStandardVoices_7904aa"),
                                                     .icon = QStringLiteral("assets/svg/error.svg"),
                                                     .tone = LumoraChipTone::danger});
        layout->addWidget(_notice);
        auto *retry = new LumoraButton(context.theme, text("ui.retry_9f5cd8"), LumoraButtonVariant::secondary,
                                       LumoraButtonSize::small);
        retry->setObjectName(QStringLiteral("retryVoiceCatalog"));
        retry->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
        QPointer<SettingsSpeechPort> port(&speech);
        // QCoro starts the task on the call and lets it run on after the Task object is gone, so
        // the click returns without waiting for the reload.
        connect(retry, &LumoraButton::clicked, this, [port] {
            if (port)
                QCoro::Task<void> detached = port->retryTtsVoiceCatalog();
        });
        layout->addSpacing(8);
        layout->addWidget(retry, 0, Qt::AlignLeft);
    } else if (!options.isEmpty()) {
        QPointer<SettingsSpeechPort> port(&speech);
        // With the port gone the raw id stands in for the label.
        _select = new LumoraSelect<QString>(context.theme, [port](const QString &id) {
            return port ? port->ttsVoiceLabel(id) : id;
        });
        _select->setItems(options);
        _select->setValue(selectedVoiceId);
        _select->setPlaceholder(text("ui.noVoiceSelected_4c63a4"));
        // Attached after setValue, so showing the stored voice cannot be taken for a choice and
        // sent back to the port.
        _select->setOnChanged([port](const QString &id) {
            if (port)
                QCoro::Task<void> detached = port->setGlobalTtsVoice(id);
        });
        layout->addWidget(_select);
    } else {
        // Reached with any other status and no options, for example when the catalog has loaded
        // but offers only English voices while the speech language is Japanese.
        _notice = new SettingsNotice(
            context.theme,
            {.text = context.text(QStringLiteral("ui.ttsNoStandardVoicesLanguage"),
                                  {{QStringLiteral("language"), speechLanguageName(context, languageCode)}})});
        layout->addWidget(_notice);
    }
}

#include "moc_tts_voice_selector.cpp"
