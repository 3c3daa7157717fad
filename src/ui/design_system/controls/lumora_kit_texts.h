#pragma once

#include <QString>

class Translator;

// The texts the kit's own controls show ("Cancel", "Close", "Select an
// option", the pickers' labels), in the interface language. There is no
// built-in wording: every text is read from the Translator of the window's
// theme scope (LumoraThemeScope::kitTexts()) when a control is built or
// painted, so a control opened after a change of language reads the new one.
class LumoraKitTexts {
public:
    explicit LumoraKitTexts(const Translator &translator) : _translator(&translator) {}

    QString cancel() const;
    QString close() const;
    QString selectAnOption() const;
    QString moreActions() const;
    QString clear() const;
    QString decrease() const;
    QString increase() const;
    // A step button's name, with the field it steps ("Decrease Queue limit").
    QString decreaseField(const QString &field) const;
    QString increaseField(const QString &field) const;
    QString chooseFont() const;
    QString loading() const;
    QString noFontsFound() const;
    QString fontCount(qsizetype count) const;
    QString useFont() const;
    QString searchInstalledOrThemeFonts() const;
    QString searchInstalledFonts() const;
    QString applyColor() const;
    QString hue() const;
    QString saturation() const;
    QString brightness() const;
    QString opacity() const;

private:
    QString text(const char *key) const;

    const Translator *_translator;
};
