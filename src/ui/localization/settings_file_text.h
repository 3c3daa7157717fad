#pragma once

#include <QString>
#include <QStringList>

class Translator;

// The setting a kept file of the streamer holds, as they read it when a save
// of it is refused or not kept at exit: the title the settings screen gives
// those settings (or a short name of our own), in their language. A file
// without a name of its own is named by its file name.
QString settingsFileText(const Translator &translator, const QString &fileName);
// Whether `fileName` has a setting's name of its own.
bool hasSettingsFileText(const QString &fileName);
// Several files' settings, one pass, joined with the language's list words
// ("Appearance, Language and Hotkeys").
QString settingsFilesText(const Translator &translator, const QStringList &fileNames);
