#pragma once

#include "ui/localization/translator.h"

#include <QString>

class LumoraThemeScope;
class LumoraToastController;

// What the notes and stream-marker dialogs draw and speak with: the
// window's theme, the current language and the window's toasts. Owned by
// the opener, which keeps it alive while the dialog is open.
struct HistoryDialogContext {
    LumoraThemeScope &theme;
    const Translator &texts;
    LumoraToastController &toasts;

    QString text(const char *key) const { return texts.text(QString::fromLatin1(key)); }
    QString text(const char *key, const QHash<QString, QString> &arguments) const
    {
        return texts.text(QString::fromLatin1(key), arguments);
    }
};
