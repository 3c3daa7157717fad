/*
 * Offers one integer through two buttons and a slider, which share a single callback. The buttons
 * count from the stored value, while the slider works from its own position. A report does not
 * change the stored value: the owner answers with setValue(), and until then a second press of
 * plus at 10 with step 5 reports 15 again. setValue() also brings the text and the buttons up to
 * date.
 */
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"

#include "features/widgets/presentation/widgets/widget_slider_setting.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

int WidgetStepSliderSetting::stepped(int value, int min, int max, int delta)
{
    // Added in 64 bits, since a value near the end of the int range plus the step could overflow
    // an int.
    const qint64 next = static_cast<qint64>(value) + delta;
    // A value of 98 with delta 5 and max 100 gives 100. std::clamp needs ordered bounds, so a max
    // below min is raised to min and the result is min.
    return static_cast<int>(std::clamp<qint64>(next, min, std::max(min, max)));
}

int WidgetStepSliderSetting::snapped(double position, int min, int max, int step)
{
    // std::round takes halves away from zero.
    const double grid = std::round(position / step) * step;
    // With step 5, position 37 gives 7.4, rounds to 7 and lands on 35. Clamping comes last, so an
    // end of the range off the grid can still be reached: with min 11, position 11 rounds to 10
    // and is raised to 11. It also happens before the cast, which keeps the number within int. The
    // step must not be 0, as it divides.
    return static_cast<int>(std::clamp(grid, static_cast<double>(min), static_cast<double>(std::max(min, max))));
}

WidgetStepSliderSetting::WidgetStepSliderSetting(LumoraThemeScope &theme, const Translator &translator,
                                                 const QString &label, const QString &valueLabel, int value, int min,
                                                 int max, int step, std::function<void(int)> onChanged,
                                                 QWidget *parent)
    : QWidget(parent),
      _minus(new LumoraIconButton(theme, QStringLiteral("assets/svg/minus.svg"),
                                  translator.text(QStringLiteral("widgets.editor.decrease"),
                                                  {{QStringLiteral("label"), label}}))),
      _slider(new LumoraSlider(theme)),
      _plus(new LumoraIconButton(theme, QStringLiteral("assets/svg/add.svg"),
                                 translator.text(QStringLiteral("widgets.editor.increase"),
                                                 {{QStringLiteral("label"), label}}))),
      _value(value), _min(min), _max(max), _acts(static_cast<bool>(onChanged))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QWidget *caption = widgetSliderCaptionRow(theme, label, valueLabel);
    // Found by the object name widgetSliderCaptionRow() gives it. If it were not found, the
    // pointer would be null and valueLabel() would return an empty string.
    _valueLabel = caption->findChild<LumoraText *>(QStringLiteral("valueLabel"));
    layout->addWidget(caption);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    controls->addWidget(_minus);
    controls->addWidget(_slider, 1);
    controls->addWidget(_plus);
    layout->addLayout(controls);

    _minus->setObjectName(QStringLiteral("decrease"));
    _plus->setObjectName(QStringLiteral("increase"));
    _slider->setRange(min, max);
    _slider->setValue(value);
    _slider->setAccessibleName(label);
    _slider->setAccessibleDescription(valueLabel);
    updateButtons();
    _slider->setEnabled(_acts);
    // Without a callback nothing is connected, and updateButtons() has already disabled both
    // buttons through _acts.
    if (!_acts)
        return;
    // The three handlers share one copy of the callback. It is moved from here, which is why _acts
    // was read from it earlier, in the initializer list.
    auto report = std::make_shared<std::function<void(int)>>(std::move(onChanged));
    connect(_minus, &LumoraIconButton::clicked, this,
            [this, report, step] { (*report)(stepped(_value, _min, _max, -step)); });
    connect(_plus, &LumoraIconButton::clicked, this,
            [this, report, step] { (*report)(stepped(_value, _min, _max, step)); });
    // The thumb follows the drag at once; the owner's rebuild may wait for
    // the drag to end.
    connect(_slider, &LumoraSlider::changed, this, [slider = _slider, report, min, max, step](qreal position) {
        // The thumb jumps to the snapped value before the report, so it shows the same number the
        // owner receives.
        const int value = snapped(position, min, max, step);
        slider->setValue(value);
        (*report)(value);
    });
}

void WidgetStepSliderSetting::setValue(int value, const QString &valueLabel)
{
    // Stored first, because updateButtons() below and the next button press both read it.
    _value = value;
    _slider->setValue(value);
    _slider->setAccessibleDescription(valueLabel);
    if (_valueLabel)
        _valueLabel->setText(valueLabel);
    updateButtons();
}

QString WidgetStepSliderSetting::valueLabel() const { return _valueLabel ? _valueLabel->text() : QString(); }

void WidgetStepSliderSetting::updateButtons()
{
    // A button is off where its step could go no further: with a range of 0 to 100, minus at 0 and
    // plus at 100.
    _minus->setEnabled(_acts && _value > _min);
    _plus->setEnabled(_acts && _value < _max);
}

#include "moc_widget_step_slider_setting.cpp"
