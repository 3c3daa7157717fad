#pragma once

#include "ui/localization/translator.h"

#include <QUrl>

class Clock;
class FileSaves;
class LumoraImageLoader;
class LumoraThemeScope;
class LumoraToastController;
class SystemBrowser;

// The product's own web addresses (build settings).
struct ShellLinks {
    QUrl website;
    QUrl termsOfService;
    QUrl privacyPolicy;
};

// What every view of the shell draws and speaks with: the window's theme,
// the current language, the process's toast queue, the clock of every
// animation and timer, and the desktop's default handler for addresses.
// Owned by the application view; views keep the reference for their life.
class DevToolsVisibility;
class LumoraLocalization;
class LumoraThemeController;
class WebEngineModule;

struct ShellContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraToastController &toasts;
    Clock &clock;
    SystemBrowser &browser;
    ShellLinks links;
    // The one cache of remote pictures (avatars, badge images); none in
    // views that show no remote picture.
    LumoraImageLoader *images;
    // The application support folder of views that keep files of their own
    // (the compact overlay's preferences); empty in views that keep none.
    QString supportDirectory = {};
    // The developer-tools switch of the application root; none in views
    // that show no developer entries.
    DevToolsVisibility *devTools = nullptr;
    // The appearance choices and the interface language the settings page
    // edits; none in views that edit neither.
    LumoraThemeController *themes = nullptr;
    LumoraLocalization *localization = nullptr;
    // The program's web pages (link players, widget previews, music
    // services' pages); none in views that show no web page.
    WebEngineModule *webEngine = nullptr;
    // Where the program's files tell a refused save and which wait for room;
    // none in views that keep no file.
    FileSaves *saves = nullptr;

    // The text of a "ui." key in the current language.
    QString text(const char *key) const { return translator.text(QString::fromLatin1(key)); }
    QString text(const char *key, const QHash<QString, QString> &arguments) const
    {
        return translator.text(QString::fromLatin1(key), arguments);
    }
};
