/*
 * Edits the font, size and three colours of an alert's text. Each control reports a copy of _rule
 * with its one value changed, and the card takes over the accepted rule in setRule. The size and
 * colour controls last as long as the card, while the font field is built anew when the list of
 * theme fonts changes. The services are held by reference for that later build and must outlive
 * the card.
 */
#include "features/widgets/presentation/editors/alert_text_style_settings_card.h"

#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/editors/alert_playback_settings_card.h"
#include "features/widgets/presentation/widgets/widget_slider_setting.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_font_field.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString alertFontSizeLabel(int size) { return QString::number(size) + QStringLiteral("px"); }

} // namespace

AlertTextStyleSettingsCard::AlertTextStyleSettingsCard(const AlertEditorServices &services,
                                                       const AlertRuleSettings &rule, QStringList fontFamilies,
                                                       std::function<void(const AlertRuleSettings &)> onRuleChanged,
                                                       QWidget *parent)
    : QWidget(parent), _services(services), _rule(rule), _fontFamilies(std::move(fontFamilies)),
      _onRuleChanged(std::move(onRuleChanged)), _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);
    // Reads _services, _rule and _fontFamilies, which the initialiser list has set by now.
    _font = buildFontField();
    _column->addWidget(_font);
    _size = new WidgetSliderSetting(services.theme, services.text("ui.fontSize_83ca9e"),
                                    alertFontSizeLabel(rule.fontSize), rule.fontSize, 14, 96, [this](double value) {
                                        // Rounded to whole pixels before the comparison: with 24
                                        // stored, 24.4 stays 24 and reports nothing, while 24.6
                                        // reports 25.
                                        const int size = std::clamp(static_cast<int>(std::lround(value)), 14, 96);
                                        if (size != _rule.fontSize)
                                            _onRuleChanged(_rule.copyWith({.fontSize = size}));
                                    });
    _size->setObjectName(QStringLiteral("alert-font-size"));
    _column->addWidget(_size);
    // Builds one colour field and adds it to the column, so the order of the calls below is the
    // order on screen. The last argument is a pointer to the member of Changes that the field
    // edits, which lets one handler serve all three colours.
    const auto colour = [this](const char *label, const char *description, const QString &value, const char *name,
                               auto change) {
        auto *field = new LumoraColorField(_services.theme, _services.text(label), _services.text(description),
                                           nullptr);
        field->setObjectName(QString::fromLatin1(name));
        field->setValue(value);
        // Takes the member pointer by value, because the handler outlives this helper and the
        // constructor.
        connect(field, &LumoraColorField::changed, this, [this, change](const QString &hex) {
            AlertRuleSettings::Changes changes;
            // Only the chosen member is filled in, so the copy differs from _rule in that one
            // colour.
            changes.*change = hex;
            _onRuleChanged(_rule.copyWith(changes));
        });
        _column->addWidget(field);
        return field;
    };
    _text = colour("ui.textColor_1c7a30", "ui.usedForNormalTextInThisAlert_69b79f", rule.textColor,
                   "alert-text-color", &AlertRuleSettings::Changes::textColor);
    _accent = colour("ui.accentColor_e49578", "ui.usedForValuesInsertedFromTemplateVariables_8b47df", rule.accentColor,
                     "alert-accent-color", &AlertRuleSettings::Changes::accentColor);
    _shadow = colour("ui.shadowColor_5ae168", "ui.outlineAndShadowBehindAlertText_8d6457", rule.shadowColor,
                     "alert-shadow-color", &AlertRuleSettings::Changes::shadowColor);
}

// Makes a font field from the current _fontFamilies and _rule without placing it; the constructor
// and setRule put it into the column. The description is picked here too, so it changes along with
// the font list.
LumoraFontField *AlertTextStyleSettingsCard::buildFontField()
{
    // The catalog is dereferenced without a check, so the services must be given a font catalog.
    auto *field = new LumoraFontField(
        _services.theme, *_services.fonts, _services.text("ui.font_b97c4d"),
        _services.text(_fontFamilies.isEmpty() ? "ui.chooseFromFontsInstalledOnThisComputer_652765"
                                               : "ui.chooseAnInstalledFontOrAGoogle_5c93b1"),
        _fontFamilies);
    field->setObjectName(QStringLiteral("alert-font"));
    // Set before the signal is connected, so building a field never reports the font it starts
    // with.
    field->setValue(_rule.fontFamily);
    connect(field, &LumoraFontField::changed, this,
            [this](const QString &family) { _onRuleChanged(_rule.copyWith({.fontFamily = family})); });
    return field;
}

void AlertTextStyleSettingsCard::setRule(const AlertRuleSettings &rule, const QStringList &fontFamilies)
{
    _rule = rule;
    if (fontFamilies != _fontFamilies) {
        // Stored before the new field is built, as buildFontField reads the member; the comparison
        // above would otherwise also ask for a new field on each later call.
        _fontFamilies = fontFamilies;
        LumoraFontField *replaced = buildFontField();
        _column->replaceWidget(_font, replaced);
        _font->hide();
        _font->deleteLater();
        _font = replaced;
    }
    // Reaches the kept field as well as a new one, so a change of font alone needs no rebuild.
    _font->setValue(rule.fontFamily);
    showAlertSliderValue(_size, rule.fontSize, alertFontSizeLabel(rule.fontSize));
    _text->setValue(rule.textColor);
    _accent->setValue(rule.accentColor);
    _shadow->setValue(rule.shadowColor);
}

#include "moc_alert_text_style_settings_card.cpp"
