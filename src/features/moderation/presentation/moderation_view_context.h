#pragma once

#include "ui/localization/translator.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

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

    // What the streamer reads of a failed load or change: the sentence of
    // `failedKey` (what failed), followed by the controller's failure in
    // their language (a bare service refusal says what to do about it).
    QString failureText(const std::optional<QString> &failure, const QString &failedKey) const;
};

// Puts the text on the system clipboard.
void copyToSystemClipboard(const QString &text);
