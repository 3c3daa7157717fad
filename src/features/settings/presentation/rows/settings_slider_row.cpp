/*
 * Places a caption and a value text above a slider and forwards the slider's changes to a
 * callback. The value text is set once and does not follow the slider by itself; valueText() gives
 * access to it.
 */
#include "features/settings/presentation/rows/settings_slider_row.h"

#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsSliderRow::SettingsSliderRow(LumoraThemeScope &theme, const QString &label, const QString &valueText,
                                     qreal value, qreal minimum, qreal maximum, std::function<void(qreal)> onChanged,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *caption = new LumoraText(
        theme, label, [](const LumoraTextTheme &styles) { return styles.titleSmall; }, LumoraTextColor::primary);
    // The stretch gives the caption the spare width, so the value text ends up at the right edge.
    line->addWidget(caption, 1);
    _valueText = new LumoraText(
        theme, valueText, [](const LumoraTextTheme &styles) { return styles.labelMedium; }, LumoraTextColor::muted);
    line->addWidget(_valueText);
    column->addLayout(line);
    _slider = new LumoraSlider(theme);
    // The range is set before the value, so the value is applied to its final bounds.
    _slider->setRange(minimum, maximum);
    _slider->setValue(value);
    _slider->setLabelledBy(caption);
    // An empty callback is left unconnected, since calling it would throw. Using the row as
    // context ends the connection when the row is destroyed.
    if (onChanged)
        connect(_slider, &LumoraSlider::changed, this,
                [onChanged = std::move(onChanged)](qreal requested) { onChanged(requested); });
    column->addWidget(_slider);
}

#include "moc_settings_slider_row.cpp"
