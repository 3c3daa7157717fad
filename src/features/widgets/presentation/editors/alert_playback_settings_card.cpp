/*
 * Edits the volume and display time of one alert through two sliders. A slider's value is brought
 * into range, put into a copy of _rule and reported; setRule later moves the existing sliders and
 * their texts to the accepted rule. The helper for that last step is also used for the font size
 * slider of the text style card.
 */
#include "features/widgets/presentation/editors/alert_playback_settings_card.h"

#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/widgets/widget_slider_setting.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

void showAlertSliderValue(WidgetSliderSetting *setting, double value, const QString &valueLabel)
{
    setting->slider()->setValue(value);
    setting->slider()->setAccessibleDescription(valueLabel);
    // The value text is found by its object name, so renaming that child would leave the text
    // standing still while the slider moves. Without such a child only the slider is updated.
    if (auto *text = setting->findChild<LumoraText *>(QStringLiteral("valueLabel")))
        text->setText(valueLabel);
}

QString AlertPlaybackSettingsCard::volumeLabel(double volume)
{
    // Rounded, not cut off: 0.29 times 100 comes out just below 29 in floating point and would
    // otherwise show as 28%.
    return QString::number(std::lround(100 * volume)) + QLatin1Char('%');
}

QString AlertPlaybackSettingsCard::durationLabel(int seconds) { return QString::number(seconds) + QLatin1Char('s'); }

AlertPlaybackSettingsCard::AlertPlaybackSettingsCard(const AlertEditorServices &services,
                                                     const AlertRuleSettings &rule,
                                                     std::function<void(const AlertRuleSettings &)> onRuleChanged,
                                                     QWidget *parent)
    : QWidget(parent), _rule(rule), _onRuleChanged(std::move(onRuleChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    _volume = new WidgetSliderSetting(services.theme, services.text("ui.volume_3b18e8"), volumeLabel(rule.volume),
                                      rule.volume, 0, 1, [this](double value) {
                                          _onRuleChanged(_rule.copyWith({.volume = std::clamp(value, 0.0, 1.0)}));
                                      });
    _volume->setObjectName(QStringLiteral("alert-volume"));
    column->addWidget(_volume);
    _duration = new WidgetSliderSetting(
        services.theme, services.text("ui.displayDuration_892462"), durationLabel(rule.durationSeconds),
        rule.durationSeconds, 1, 60, [this](double value) {
            // The slider gives fractions while the rule holds whole seconds. With 5 stored, 5.3
            // rounds to 5 and reports nothing, and 5.6 reports 6, so a drag sends one change per
            // second crossed.
            const int seconds = std::clamp(static_cast<int>(std::lround(value)), 1, 60);
            if (seconds != _rule.durationSeconds)
                _onRuleChanged(_rule.copyWith({.durationSeconds = seconds}));
        });
    _duration->setObjectName(QStringLiteral("alert-duration"));
    column->addWidget(_duration);
}

void AlertPlaybackSettingsCard::setRule(const AlertRuleSettings &rule)
{
    // Both slider handlers build on this copy, and the duration handler also compares with it, so
    // it is replaced before the sliders move.
    _rule = rule;
    showAlertSliderValue(_volume, rule.volume, volumeLabel(rule.volume));
    showAlertSliderValue(_duration, rule.durationSeconds, durationLabel(rule.durationSeconds));
}

#include "moc_alert_playback_settings_card.cpp"
