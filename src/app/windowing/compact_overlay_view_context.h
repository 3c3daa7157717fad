#pragma once

#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/localization/translator.h"

#include <QColor>
#include <QFont>
#include <QString>

class LumoraThemeScope;

// What the overlay window's views draw and speak with: the overlay tree's
// own theme scope and translator (not the main window's).
struct CompactOverlayViewContext {
    LumoraThemeScope &theme;
    const Translator &translator;

    QString text(const char *key) const { return translator.text(QString::fromLatin1(key)); }
    // A text style of the theme at the streamer's overlay font scale.
    QFont font(const LumoraTextStyle &style, double fontScale) const;
};

// The colour of a platform by its value name ("youtube"...), neutral for any other.
QColor compactOverlayPlatformColor(const QString &platform);
