#pragma once

#include "ui/localization/translator.h"

#include <QHash>
#include <QString>

#include <functional>

class LumoraThemeScope;
class LumoraToastController;

// What every view of the moderation screen draws and speaks with: the
// window's theme, the current language, the process's toasts and the
// clipboard (a function, so tests read what was copied). Owned by the
// screen's owner; views keep the reference for their life.
struct ModerationViewContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraToastController &toasts;
    std::function<void(const QString &)> copyToClipboard;

    QString tr(const QString &key) const { return translator.text(key); }
    QString tr(const QString &key, const QHash<QString, QString> &arguments) const
    {
        return translator.text(key, arguments);
    }
};

// Puts the text on the system clipboard.
void copyToSystemClipboard(const QString &text);
