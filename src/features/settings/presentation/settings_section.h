#pragma once

#include "core/common/enum_names.h"

#include <QList>
#include <QString>

class Translator;

// The sections of the settings screen, in the order of every list of them.
enum class SettingsSection {
    application,
    hotkeys,
    streamWorkspace,
    voiceTts,
    aiAssistant,
    overlay,
    streamHistory,
    dataDiagnostics,
    profile
};

template <>
struct EnumNames<SettingsSection> {
    static constexpr std::array<std::string_view, 9> names{
        "application", "hotkeys",       "streamWorkspace", "voiceTts", "aiAssistant",
        "overlay",     "streamHistory", "dataDiagnostics", "profile"};
};

// What the navigation shows of a section: its label and description keys,
// its group code ("APPLICATION", "STREAM", "SYSTEM", "ACCOUNT") and icon.
struct SettingsSectionInfo {
    const char *labelKey;
    const char *groupCode;
    const char *icon;
    const char *descriptionKey;
};

const SettingsSectionInfo &settingsSectionInfo(SettingsSection section);

// The label and description in the current language (a text that is no
// "ui." key is shown as it is).
QString settingsSectionLabel(SettingsSection section, const Translator &translator);
QString settingsSectionDescription(SettingsSection section, const Translator &translator);
QString settingsSectionGroupLabel(SettingsSection section, const Translator &translator);
// The group's label for the four group codes; any other code unchanged.
QString settingsGroupLabelFor(const QString &code, const Translator &translator);

// The group codes in their order.
const QStringList &settingsGroupCodes();
// The sections the navigation offers: every one but the developers'
// section while developer tools are hidden.
QList<SettingsSection> offeredSettingsSections(bool developerToolsVisible);
