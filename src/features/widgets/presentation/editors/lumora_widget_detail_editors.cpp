/*
 * Builds the set of functions from which a detail page gets its editors: one picks the settings
 * editor for a kind, the others make the theme, zoom and advanced appearance sections. Each
 * function captures its own copy of the studio context and builds its widget when it is called,
 * passing no parent here.
 */
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"

#include "features/widgets/presentation/editors/alert_widget_settings_editor.h"
#include "features/widgets/presentation/editors/widget_chat_settings_editor.h"
#include "features/widgets/presentation/editors/widget_music_queue_settings_editor.h"
#include "features/widgets/presentation/editors/widget_ranking_settings_editor.h"
#include "features/widgets/presentation/editors/widget_ticker_settings_editor.h"
#include "features/widgets/presentation/editors/widget_appearance_editor.h"
#include "features/widgets/presentation/editors/widget_theme_section.h"
#include "features/widgets/presentation/editors/widget_zoom_section.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

namespace {

QWidget *settingsEditorFor(const WidgetStudioContext &context, WidgetSettingsEditorKind kind,
                           const WidgetSettingsEditorInputs &inputs)
{
    switch (kind) {
    case WidgetSettingsEditorKind::alerts:
        return newAlertWidgetSettingsEditor(context, inputs);
    case WidgetSettingsEditorKind::chat:
        return makeChatWidgetSettingsEditor(context, inputs);
    // Both rankings share one editor and the kind is not passed on, so what tells them apart has
    // to come from the context or the inputs.
    case WidgetSettingsEditorKind::topLikers:
    case WidgetSettingsEditorKind::topDonators:
        return makeRankingWidgetSettingsEditor(context, inputs);
    case WidgetSettingsEditorKind::ticker:
        return makeTickerWidgetSettingsEditor(context, inputs);
    case WidgetSettingsEditorKind::spotifyQueue:
        return makeSpotifyQueueWidgetSettingsEditor(context, inputs);
    }
    // Reached by a value outside the cases above. The switch has no default, so compilers can warn
    // when a new kind lacks a case.
    return nullptr;
}

} // namespace

std::shared_ptr<const WidgetDetailEditors> makeLumoraWidgetDetailEditors(const WidgetStudioContext &context)
{
    // The builders outlive this call and so capture a copy; its theme is still a reference and
    // must outlive them.
    WidgetStudioContext own = context;
    own.editors = nullptr;
    auto editors = std::make_shared<WidgetDetailEditors>();
    editors->settingsEditor = [own](WidgetSettingsEditorKind kind, const WidgetSettingsEditorInputs &inputs) {
        return settingsEditorFor(own, kind, inputs);
    };
    editors->themeSection = [own](const WidgetThemeSectionInputs &inputs) -> QWidget * {
        return new WidgetThemeSection(own.theme, own.translator, inputs);
    };
    editors->zoomSection = [own](double zoom, std::function<void(double)> onChange) -> QWidget * {
        return new WidgetZoomSection(own.theme, own.translator, zoom, std::move(onChange));
    };
    // Gives null when the schema has no field to show, so the caller has to check.
    editors->advancedSection = [own](const WidgetAppearanceInputs &inputs) {
        return widgetAdvancedAppearanceSection(own.theme, own.translator, inputs);
    };
    return editors;
}
