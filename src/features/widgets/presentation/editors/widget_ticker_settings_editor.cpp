/*
 * Builds the ticker's settings editor and keeps its text field in step with the shared settings
 * draft. Typing goes from the field through the binding's change call towards the owner's
 * callback; settings arriving from outside enter through showSettings and reach the field by the
 * callback registered with follow. The factory at the end turns the generic editor inputs into the
 * typed constructor arguments and declines settings of another kind.
 */
#include "features/widgets/presentation/editors/widget_ticker_settings_editor.h"

#include "features/widgets/presentation/widget_studio_context.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/localization/translator.h"

TickerWidgetSettingsEditor::TickerWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                                       TickerWidgetSettings settings,
                                                       std::function<void(const TickerWidgetSettings &)> onChanged,
                                                       WidgetEditorSharedSections sections, QWidget *parent)
    : QWidget(parent), _binding(std::move(settings), std::move(onChanged)),
      _field(new LumoraTextField(theme, translator.text(QStringLiteral("ui.tickerText_83d200")), 3))
{
    setObjectName(QStringLiteral("ticker-settings-editor"));
    _field->setObjectName(QStringLiteral("ticker-text"));
    // The first text is set before the edited signal is connected, so filling the field cannot
    // count as a change by the user.
    _field->input()->setText(_binding.settings().text());
    connect(_field->input(), &LumoraInput::edited, this,
            [this](const QString &text) { _binding.change(_binding.settings().copyWith(text)); });
    _binding.follow([field = _field](const TickerWidgetSettings &shown) {
        // The same text leaves the field alone, so the caret stays where the streamer types.
        if (field->input()->text() != shown.text())
            field->input()->setText(shown.text());
    });

    auto *title = new LumoraSectionTitle(theme, translator.text(QStringLiteral("ui.tickerContent_6b5aa4")),
                                         translator.text(QStringLiteral("ui.setTheTextThatStaysVisibleIn_4d13e5")));
    placeWidgetEditorSections(this, {widgetEditorContentCard(theme, {title, _field}), sections.theme, sections.zoom,
                                     sections.appearance});
}

bool TickerWidgetSettingsEditor::updateInputs(const WidgetSettingsEditorInputs &inputs)
{
    // The sections are checked first: when they differ, the new settings are not shown and the
    // result is false.
    return keepsSections(inputs) && showSettings(inputs.settings);
}

bool TickerWidgetSettingsEditor::showSettings(const WidgetSettingsPtr &settings)
{
    const auto *ticker = settingsAs<TickerWidgetSettings>(settings);
    // Settings of another kind leave the binding and the field as they are; the false result
    // travels on through updateInputs.
    if (!ticker)
        return false;
    _binding.show(*ticker);
    return true;
}

QWidget *makeTickerWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs)
{
    const auto *settings = settingsAs<TickerWidgetSettings>(inputs.settings);
    // Checked before construction because the editor copies its settings from the dereferenced
    // pointer. Callers must be ready for a null editor.
    if (!settings)
        return nullptr;
    return new TickerWidgetSettingsEditor(
        context.theme, context.translator, *settings, widgetSettingsReporter<TickerWidgetSettings>(inputs.onChange),
        {inputs.themeSection, inputs.zoomSection, inputs.advancedSection});
}

#include "moc_widget_ticker_settings_editor.cpp"
