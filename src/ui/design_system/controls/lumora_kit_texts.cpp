/*
 * Turns each of the kit's texts into a lookup by key in one shared Translator. Fixed wordings go
 * through the private key helper, while texts with a variable part call the translator directly
 * with named arguments. No result is kept here, so each call asks the translator again.
 */
#include "ui/design_system/controls/lumora_kit_texts.h"

#include "ui/localization/translator.h"

// The key is read as Latin-1, so keys must stay within that set. The translator is held by pointer
// and not owned: it must outlive this object.
QString LumoraKitTexts::text(const char *key) const { return _translator->text(QString::fromLatin1(key)); }

QString LumoraKitTexts::cancel() const { return text("ui.cancel_77dfd2"); }
QString LumoraKitTexts::close() const { return text("ui.close_bbfa77"); }
QString LumoraKitTexts::selectAnOption() const { return text("ui.selectAnOption_08d7aa"); }
QString LumoraKitTexts::moreActions() const { return text("ui.moreActions_a1e34f"); }
QString LumoraKitTexts::clear() const { return text("ui.clear_719ea3"); }
QString LumoraKitTexts::decrease() const { return text("ui.decrease_67e19d"); }
QString LumoraKitTexts::increase() const { return text("ui.increase_5a7fec"); }
QString LumoraKitTexts::chooseFont() const { return text("ui.chooseFont_f1ba39"); }
QString LumoraKitTexts::loading() const { return text("ui.loading_33ce41"); }
QString LumoraKitTexts::noFontsFound() const { return text("ui.noFontsFound_5e6fd2"); }
QString LumoraKitTexts::useFont() const { return text("ui.useFont_cda96c"); }
QString LumoraKitTexts::searchInstalledOrThemeFonts() const { return text("ui.searchInstalledOrThemeFonts_cdcff5"); }
QString LumoraKitTexts::searchInstalledFonts() const { return text("ui.searchInstalledFonts_4e9079"); }
QString LumoraKitTexts::applyColor() const { return text("ui.applyColor_389510"); }
QString LumoraKitTexts::hue() const { return text("ui.hue_7e58a6"); }
QString LumoraKitTexts::saturation() const { return text("ui.saturation_20a32b"); }
QString LumoraKitTexts::brightness() const { return text("ui.brightness_e1a2b6"); }
QString LumoraKitTexts::opacity() const { return text("ui.opacity_f0fa69"); }

QString LumoraKitTexts::decreaseField(const QString &field) const
{
    // The field's caption goes in as the argument "name" instead of being joined on here, which
    // leaves its place in the sentence to the translated text.
    return _translator->text(QStringLiteral("ui.fieldDecrease"), {{QStringLiteral("name"), field}});
}

QString LumoraKitTexts::increaseField(const QString &field) const
{
    return _translator->text(QStringLiteral("ui.fieldIncrease"), {{QStringLiteral("name"), field}});
}

QString LumoraKitTexts::fontCount(qsizetype count) const
{
    // QString::number writes plain digits without grouping, so 1200 is passed as "1200".
    return _translator->text(QStringLiteral("ui.fontCount"), {{QStringLiteral("count"), QString::number(count)}});
}
