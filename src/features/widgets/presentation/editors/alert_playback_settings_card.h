#pragma once

#include "features/widgets/domain/alert_rule_settings.h"

#include <QWidget>

#include <functional>

struct AlertEditorServices;
class WidgetSliderSetting;

// How an alert plays: the sound's volume (0 to 100 %) and how long the alert
// stays (1 to 60 s, whole seconds).
class AlertPlaybackSettingsCard final : public QWidget {
    Q_OBJECT

public:
    AlertPlaybackSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                              std::function<void(const AlertRuleSettings &)> onRuleChanged, QWidget *parent = nullptr);

    // Moves the sliders in place, so a drag goes on.
    void setRule(const AlertRuleSettings &rule);

    WidgetSliderSetting *volume() const { return _volume; }
    WidgetSliderSetting *duration() const { return _duration; }

    static QString volumeLabel(double volume);
    static QString durationLabel(int seconds);

private:
    AlertRuleSettings _rule;
    std::function<void(const AlertRuleSettings &)> _onRuleChanged;
    WidgetSliderSetting *_volume;
    WidgetSliderSetting *_duration;
};

// Moves a slider setting to a value and shows its new value text.
void showAlertSliderValue(WidgetSliderSetting *setting, double value, const QString &valueLabel);
