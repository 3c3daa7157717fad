/*
 * Builds the settings panel of the music queue: a count slider and a requester switch in one card,
 * followed by the sections the host supplies. An edit leaves through _binding.change() as a
 * modified copy of the settings. New settings return through updateInputs() and showSettings() to
 * _binding.show(), which reruns the refresher that writes both controls. The controls therefore
 * stay in place while their values change.
 */
#include "features/widgets/presentation/editors/widget_music_queue_settings_editor.h"

#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/localization/translator.h"

SpotifyQueueWidgetSettingsEditor::SpotifyQueueWidgetSettingsEditor(
    LumoraThemeScope &theme, const Translator &translator, SpotifyQueueWidgetSettings settings,
    std::function<void(const SpotifyQueueWidgetSettings &)> onChanged, WidgetEditorSharedSections sections,
    QWidget *parent)
    : QWidget(parent), _binding(std::move(settings), std::move(onChanged))
{
    setObjectName(QStringLiteral("music-queue-settings-editor"));
    // Read once for the slider's first value; later counts arrive through the refresher registered
    // below.
    const int count = _binding.settings().visibleCount();
    // The callback copies the settings held at the moment of the edit, not those from
    // construction, so an edit builds on whatever show() brought last.
    _visibleCount = new WidgetStepSliderSetting(
        theme, translator, translator.text(QStringLiteral("ui.visibleQueueItems_d02508")), QString::number(count),
        count, minVisibleCount, maxVisibleCount, 1,
        [this](int value) { _binding.change(_binding.settings().copyWith(value)); });
    _visibleCount->setObjectName(QStringLiteral("visible-count"));
    // std::nullopt fills the count's place in copyWith, so this edit passes on just the switch
    // state.
    _requester = widgetSwitchRow(theme, translator.text(QStringLiteral("ui.showRequesterNames_cfe24b")),
                                 translator.text(QStringLiteral("ui.displayTheViewerWhoRequestedEachSong_df95ff")),
                                 [this](bool on) { _binding.change(_binding.settings().copyWith(std::nullopt, on)); });
    _requester->setObjectName(QStringLiteral("show-requester"));
    // Must come after both controls are made: follow() runs the refresher at once, and it
    // dereferences _visibleCount and _requester.
    _binding.follow([this](const SpotifyQueueWidgetSettings &shown) {
        // The number and its label are separate arguments, so both must be passed for them to
        // agree: a count of 8 is sent as 8 and "8".
        _visibleCount->setValue(shown.visibleCount(), QString::number(shown.visibleCount()));
        showWidgetSwitchRow(_requester, shown.showRequester());
    });

    auto *title =
        new LumoraSectionTitle(theme, translator.text(QStringLiteral("ui.musicQueueContent_1f0b44")),
                               translator.text(QStringLiteral("ui.controlHowMuchOfTheLiveRequest_38a614")));
    // Shared sections may be null; placeWidgetEditorSections leaves those out and keeps the order
    // of the rest.
    placeWidgetEditorSections(this, {widgetEditorContentCard(theme, {title, _visibleCount, _requester}),
                                     sections.theme, sections.zoom, sections.appearance});
}

// The && stops at the first false: if keepsSections refuses the inputs, showSettings never runs
// and the controls keep their values.
bool SpotifyQueueWidgetSettingsEditor::updateInputs(const WidgetSettingsEditorInputs &inputs)
{
    return keepsSections(inputs) && showSettings(inputs.settings);
}

bool SpotifyQueueWidgetSettingsEditor::showSettings(const WidgetSettingsPtr &settings)
{
    const auto *queue = settingsAs<SpotifyQueueWidgetSettings>(settings);
    if (!queue)
        return false;
    // Replaces the stored settings and refreshes the controls; show() itself does not call
    // onChanged.
    _binding.show(*queue);
    return true;
}

// The settings are copied into the editor, so it does not depend on the lifetime of inputs.
QWidget *makeSpotifyQueueWidgetSettingsEditor(const WidgetStudioContext &context,
                                              const WidgetSettingsEditorInputs &inputs)
{
    const auto *settings = settingsAs<SpotifyQueueWidgetSettings>(inputs.settings);
    if (!settings)
        return nullptr;
    return new SpotifyQueueWidgetSettingsEditor(context.theme, context.translator, *settings,
                                                widgetSettingsReporter<SpotifyQueueWidgetSettings>(inputs.onChange),
                                                {inputs.themeSection, inputs.zoomSection, inputs.advancedSection});
}

#include "moc_widget_music_queue_settings_editor.cpp"
