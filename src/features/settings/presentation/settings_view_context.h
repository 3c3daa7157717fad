#pragma once

#include "ui/localization/translator.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class LumoraImageLoader;
class SettingsDraftStore;
class LumoraThemeScope;
class LumoraToastController;
class QWidget;

// What every view of the settings screen draws and speaks with: the
// window's theme, the current language and the process's toasts (none in
// views that show no toast). Owned by the screen's owner; views keep the
// reference for their life.
struct SettingsViewContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraToastController *toasts = nullptr;
    // Avatars show their initial without it.
    LumoraImageLoader *images = nullptr;
    // The save dialog with a suggested file name: the chosen path, none when
    // the streamer cancels (a function, so tests choose without a dialog).
    std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString suggestedName)> pickSaveFile;
    // Where the cards keep unsaved texts across rebuilds of the page; none
    // keeps them only as long as the card.
    SettingsDraftStore *drafts = nullptr;

    QString text(const QString &key) const { return translator.text(key); }
    QString text(const QString &key, const QHash<QString, QString> &arguments) const
    {
        return translator.text(key, arguments);
    }
};
