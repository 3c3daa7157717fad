#pragma once

#include "ui/localization/translator.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

class Clock;
class LumoraThemeScope;

// What every view of the music screen draws and speaks with: the window's
// theme, the current language, the clock of its delayed saves, the default
// browser (false when the platform refused the address) and the clipboard
// (functions, so tests see what was opened or copied). Owned by the screen's
// owner; views keep the reference for their life.
struct MusicViewContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    Clock &clock;
    std::function<bool(const QUrl &)> openInBrowser;
    std::function<void(const QString &)> copyToClipboard;

    QString tr(const QString &key) const { return translator.text(key); }
    QString tr(const QString &key, const QHash<QString, QString> &arguments) const
    {
        return translator.text(key, arguments);
    }
};
