/*
 * Declares the music queue's editor and the function that makes it from the host's inputs. The
 * editor keeps its current settings in a binding, and both controls follow that binding.
 */
#pragma once

#include "features/widgets/domain/spotify_queue_widget_settings.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

class LumoraThemeScope;
class Translator;
class WidgetSettingRow;
class WidgetStepSliderSetting;
struct WidgetStudioContext;

// The music queue's editor: how many requests are visible (1 to 20) and
// whether requester names show.
class SpotifyQueueWidgetSettingsEditor final : public QWidget, public WidgetSettingsEditorUpdates {
    Q_OBJECT

public:
    // Handed to the slider as its two ends; the slider moves between them in steps of 1.
    static constexpr int minVisibleCount = 1;
    static constexpr int maxVisibleCount = 20;

    SpotifyQueueWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                     SpotifyQueueWidgetSettings settings,
                                     std::function<void(const SpotifyQueueWidgetSettings &)> onChanged,
                                     WidgetEditorSharedSections sections, QWidget *parent = nullptr);

    // Returns false, with nothing changed, when the settings are of another class.
    bool showSettings(const WidgetSettingsPtr &settings);

    bool updateInputs(const WidgetSettingsEditorInputs &inputs) override;
    WidgetStepSliderSetting *visibleCount() const { return _visibleCount; }
    WidgetSettingRow *requesterRow() const { return _requester; }

private:
    // Initialised before the constructor's body, which registers the refresher on it and reads the
    // first count from it.
    WidgetSettingsBinding<SpotifyQueueWidgetSettings> _binding;
    // Both controls are made in the constructor's body and become children of the content card's
    // column.
    WidgetStepSliderSetting *_visibleCount = nullptr;
    WidgetSettingRow *_requester = nullptr;
};

// Returns null when inputs.settings does not hold music queue settings.
QWidget *makeSpotifyQueueWidgetSettingsEditor(const WidgetStudioContext &context,
                                              const WidgetSettingsEditorInputs &inputs);
