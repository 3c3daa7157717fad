#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"

#include "features/widgets/presentation/editors/alert_widget_settings_editor.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

namespace {

QWidget *settingsEditorFor(const WidgetStudioContext &context, WidgetSettingsEditorKind kind,
                           const WidgetSettingsEditorInputs &inputs)
{
    switch (kind) {
    case WidgetSettingsEditorKind::alerts:
        return newAlertWidgetSettingsEditor(context, inputs);
    case WidgetSettingsEditorKind::chat:
        return nullptr;
    case WidgetSettingsEditorKind::topLikers:
    case WidgetSettingsEditorKind::topDonators:
        return nullptr;
    case WidgetSettingsEditorKind::ticker:
        return nullptr;
    case WidgetSettingsEditorKind::spotifyQueue:
        return nullptr;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const WidgetDetailEditors> makeLumoraWidgetDetailEditors(const WidgetStudioContext &context)
{
    WidgetStudioContext own = context;
    own.editors = nullptr;
    auto editors = std::make_shared<WidgetDetailEditors>();
    editors->settingsEditor = [own](WidgetSettingsEditorKind kind, const WidgetSettingsEditorInputs &inputs) {
        return settingsEditorFor(own, kind, inputs);
    };
    return editors;
}
