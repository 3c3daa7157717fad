/*
 * Stacks a caption row over a slider and passes the slider's positions on to the owner as they
 * come. The value text is fixed when the setting is built: a drag moves the thumb but not the
 * text, which changes only when the owner builds the setting anew.
 */
#include "features/widgets/presentation/widgets/widget_slider_setting.h"

#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The row is returned without a parent, so the caller has to place it in a layout or own it.
QWidget *widgetSliderCaptionRow(LumoraThemeScope &theme, const QString &label, const QString &valueLabel)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *caption = new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                   LumoraTextColor::primary);
    caption->setObjectName(QStringLiteral("label"));
    auto *value = new LumoraText(theme, valueLabel, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::muted);
    // WidgetStepSliderSetting finds this label by its object name, so the two must change
    // together.
    value->setObjectName(QStringLiteral("valueLabel"));
    layout->addWidget(caption, 1);
    layout->addWidget(value, 0);
    return row;
}

WidgetSliderSetting::WidgetSliderSetting(LumoraThemeScope &theme, const QString &label, const QString &valueLabel,
                                         double value, double min, double max,
                                         std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent), _slider(new LumoraSlider(theme))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(widgetSliderCaptionRow(theme, label, valueLabel));
    // The range goes in before the value, so that the value is set against its final bounds.
    _slider->setRange(min, max);
    _slider->setValue(value);
    _slider->setAccessibleName(label);
    _slider->setAccessibleDescription(valueLabel);
    // Without a callback the slider still shows the value but cannot be moved.
    _slider->setEnabled(static_cast<bool>(onChanged));
    if (onChanged)
        // The thumb follows the drag at once; the owner's rebuild may wait
        // for the drag to end.
        connect(_slider, &LumoraSlider::changed, this, [slider = _slider, onChanged = std::move(onChanged)](qreal v) {
            // The thumb is set before the report, so the slider already holds the new position
            // when the owner's code runs.
            slider->setValue(v);
            onChanged(v);
        });
    layout->addWidget(_slider);
}

#include "moc_widget_slider_setting.cpp"
