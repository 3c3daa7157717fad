#pragma once

#include "features/widgets/domain/alert_rule_settings.h"

#include <QStringList>
#include <QWidget>

#include <functional>

struct AlertEditorServices;
class LumoraColorField;
class LumoraFontField;
class QVBoxLayout;
class WidgetSliderSetting;

// How an alert's text looks: the font (installed fonts and those of the
// theme), its size (14 to 96 px) and the text, accent and shadow colours.
class AlertTextStyleSettingsCard final : public QWidget {
    Q_OBJECT

public:
    AlertTextStyleSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                               QStringList fontFamilies, std::function<void(const AlertRuleSettings &)> onRuleChanged,
                               QWidget *parent = nullptr);

    // Shows another state of the rule in place; other theme fonts give a new
    // font field.
    void setRule(const AlertRuleSettings &rule, const QStringList &fontFamilies);

    LumoraFontField *fontField() const { return _font; }
    WidgetSliderSetting *fontSize() const { return _size; }
    LumoraColorField *textColor() const { return _text; }
    LumoraColorField *accentColor() const { return _accent; }
    LumoraColorField *shadowColor() const { return _shadow; }

private:
    LumoraFontField *buildFontField();

    const AlertEditorServices &_services;
    AlertRuleSettings _rule;
    QStringList _fontFamilies;
    std::function<void(const AlertRuleSettings &)> _onRuleChanged;
    QVBoxLayout *_column;
    LumoraFontField *_font;
    WidgetSliderSetting *_size;
    LumoraColorField *_text;
    LumoraColorField *_accent;
    LumoraColorField *_shadow;
};
