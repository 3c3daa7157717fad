#pragma once

#include "features/widgets/domain/widget_settings.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

class LumoraTextField;
class LumoraThemeScope;
class Translator;
struct WidgetStudioContext;

// The ticker's editor: its text in a field of up to three visible lines,
// sent exactly as typed (blanks and line breaks included) on every change.
// The field stays while the editor is shown; a text that changed elsewhere
// replaces the field's text with the caret at its end.
class TickerWidgetSettingsEditor final : public QWidget, public WidgetSettingsEditorUpdates {
    Q_OBJECT

public:
    TickerWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator, TickerWidgetSettings settings,
                               std::function<void(const TickerWidgetSettings &)> onChanged,
                               WidgetEditorSharedSections sections, QWidget *parent = nullptr);

    bool showSettings(const WidgetSettingsPtr &settings);

    bool updateInputs(const WidgetSettingsEditorInputs &inputs) override;
    LumoraTextField *textField() const { return _field; }

private:
    WidgetSettingsBinding<TickerWidgetSettings> _binding;
    LumoraTextField *_field;
};

QWidget *makeTickerWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs);
