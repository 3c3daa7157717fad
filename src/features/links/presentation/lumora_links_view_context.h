#pragma once

#include "ui/localization/translator.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class LumoraThemeScope;
class LumoraToastController;
class QWidget;

// What every view of the links page draws and speaks with: the window's
// theme, the current language, the process's toasts, the clock, and the
// open-file dialog for images (a function, so tests pick without a dialog).
// Owned by the screen's owner; views keep the reference for their life.
struct LumoraLinksViewContext {
    // Gives the chosen file's path, none when the streamer cancels; throws
    // when the dialog cannot be shown.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;

    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraToastController &toasts;
    Clock &clock;
    ImagePicker pickImage;

    // The text of a "lumora_links." key (given without the prefix).
    QString text(const char *name) const
    {
        return translator.text(QStringLiteral("lumora_links.") + QString::fromLatin1(name));
    }
};

// The open-file dialog with one "Images" group (png, jpg, jpeg, webp, gif).
QCoro::Task<std::optional<QString>> lumoraLinksPickImageWithDialog(QWidget *parent);
