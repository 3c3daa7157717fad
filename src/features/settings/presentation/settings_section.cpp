/*
 * Maps each settings section to its navigation texts, icon and group through one constant table,
 * and decides which sections are offered. The label, description and group functions all go
 * through settingsSectionInfo(), which uses the enum value as the row index, and then have the
 * Translator turn the row's key into text. Groups take one more step: the row holds a plain code,
 * which settingsGroupLabelFor() turns into a translation key.
 */
#include "features/settings/presentation/settings_section.h"

#include "ui/localization/translator.h"

#include <array>

namespace {

// The rows stand in the order of the SettingsSection enumerators, since nothing but the position
// ties a row to its section. For example, overlay has the value 5 and so reads the sixth row. A
// section added or moved in the enum needs the same change here.
constexpr std::array<SettingsSectionInfo, 9> settingsSectionTable{{
    {"ui.general_9239ee", "APPLICATION", "assets/svg/settings.svg",
     "ui.appearanceLanguageWindowBehaviorAndUpdates_543b6b"},
    {"ui.hotkeys_fcc6c3", "APPLICATION", "assets/svg/keyboard.svg",
     "ui.globalShortcutsForControllingLumoraWhileYou_b82938"},
    {"ui.streamWorkspace_ea3f37", "STREAM", "assets/svg/dashboard.svg",
     "ui.chooseWhichLivePanelsAndModerationEvents_3040d8"},
    {"ui.voiceTTS_4cc94b", "STREAM", "assets/svg/voice.svg", "ui.voiceSpeechFormattingAndTextToSpeech_0b781d"},
    {"ui.aiAssistant_d11eb7", "STREAM", "assets/svg/sparkle.svg", "ui.turnLiveChatIntoClearAutomaticCo_a7af0f"},
    {"ui.overlay_249450", "STREAM", "assets/svg/layers.svg",
     "ui.compactStreamOverlayContentLayoutAndAppearance_13d7dc"},
    {"ui.streamHistory_e2f126", "STREAM", "assets/svg/history.svg",
     "ui.browsePreviousStreamSessionsInspectEventLogs_2ee7b2"},
    {"ui.dataDiagnostics_cf86da", "SYSTEM", "assets/svg/storage.svg", "ui.demoDataAndTroubleshootingTools_fa5116"},
    {"ui.profile_ff4fc0", "ACCOUNT", "assets/svg/user.svg", "ui.yourLumoraAccountAndProfileInformation_f1542e"},
}};

QString settingsTranslatedKey(const char *key, const Translator &translator)
{
    const QString text = QString::fromLatin1(key);
    return text.startsWith(QLatin1String("ui.")) ? translator.text(text) : text;
}

} // namespace

const SettingsSectionInfo &settingsSectionInfo(SettingsSection section)
{
    // at() checks the range, so a value cast from outside the enum throws std::out_of_range
    // instead of reading past the table.
    return settingsSectionTable.at(static_cast<std::size_t>(section));
}

QString settingsSectionLabel(SettingsSection section, const Translator &translator)
{
    return settingsTranslatedKey(settingsSectionInfo(section).labelKey, translator);
}

QString settingsSectionDescription(SettingsSection section, const Translator &translator)
{
    return settingsTranslatedKey(settingsSectionInfo(section).descriptionKey, translator);
}

QString settingsSectionGroupLabel(SettingsSection section, const Translator &translator)
{
    return settingsGroupLabelFor(QString::fromLatin1(settingsSectionInfo(section).groupCode), translator);
}

QString settingsGroupLabelFor(const QString &code, const Translator &translator)
{
    if (code == QLatin1String("APPLICATION"))
        return translator.text(QStringLiteral("ui.settingsGroupApplication"));
    if (code == QLatin1String("STREAM"))
        return translator.text(QStringLiteral("ui.settingsGroupStream"));
    if (code == QLatin1String("SYSTEM"))
        return translator.text(QStringLiteral("ui.settingsGroupSystem"));
    if (code == QLatin1String("ACCOUNT"))
        return translator.text(QStringLiteral("ui.settingsGroupAccount"));
    // A group code added to the table without a branch above would appear untranslated in the
    // navigation.
    return code;
}

const QStringList &settingsGroupCodes()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QStringList codes{QStringLiteral("APPLICATION"), QStringLiteral("STREAM"), QStringLiteral("SYSTEM"),
                                   QStringLiteral("ACCOUNT")};
    return codes;
}

QList<SettingsSection> offeredSettingsSections(bool developerToolsVisible)
{
    QList<SettingsSection> sections;
    // Follows the enum's list of values, so offered sections need no order of their own; only
    // dataDiagnostics can drop out.
    for (const SettingsSection section : enumValues<SettingsSection>())
        if (developerToolsVisible || section != SettingsSection::dataDiagnostics)
            sections << section;
    return sections;
}
