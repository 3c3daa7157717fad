#pragma once

#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/presentation/editors/alert_media_setting_row.h"

#include <QWidget>

#include <functional>

struct AlertEditorServices;
class LumoraTextField;

// What an alert shows: its text template (the kind's built-in one when
// blank; at most 500 characters), with the list of template variables, and
// the image and sound from the media library.
class AlertContentSettingsCard final : public QWidget {
    Q_OBJECT

public:
    AlertContentSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                             AlertMediaSettingRow::PickMedia onPickMedia, AlertMediaSettingRow::AssetName assetNameFor,
                             std::function<void(const AlertRuleSettings &)> onRuleChanged, QWidget *parent = nullptr);

    // Shows another state of the same kind's rule; the template field's text
    // is the editor's to set.
    void setRule(const AlertRuleSettings &rule);

    LumoraTextField *templateField() const { return _template; }
    AlertMediaSettingRow *imageRow() const { return _image; }
    AlertMediaSettingRow *soundRow() const { return _sound; }

private:
    AlertRuleSettings _rule;
    std::function<void(const AlertRuleSettings &)> _onRuleChanged;
    LumoraTextField *_template;
    AlertMediaSettingRow *_image;
    AlertMediaSettingRow *_sound;
};
