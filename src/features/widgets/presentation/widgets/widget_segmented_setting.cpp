/*
 * Puts a caption and a segmented control into one box layout and turns that layout as the width
 * changes. Both the constructor and each resize go through arrange(), which leaves the choice of
 * direction to arrangeWidgetSetting() and then fits the control's width to it. A choice goes
 * straight to the owner's callback; this class keeps no copy of the value.
 */
#include "features/widgets/presentation/widgets/widget_segmented_setting.h"

#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

constexpr int segmentedSettingControlWidth = 280;

} // namespace

WidgetSegmentedSetting::WidgetSegmentedSetting(LumoraThemeScope &theme, const QString &label,
                                               const QList<LumoraSegment> &options, const QVariant &value,
                                               OnChanged onChanged, QWidget *parent)
    : QWidget(parent),
      _caption(new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                              LumoraTextColor::primary)),
      _control(new LumoraSegmentedControl(theme))
{
    _caption->setWrap(true);
    _control->setSegments(options);
    _control->setValue(value);
    _control->setEnabled(static_cast<bool>(onChanged));
    // Connected after setValue above, so setting the first value cannot reach the owner's
    // callback.
    if (onChanged)
        connect(_control, &LumoraSegmentedControl::changed, this,
                [onChanged = std::move(onChanged)](const QVariant &option) { onChanged(option); });
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(_caption, 1);
    _layout->addWidget(_control, 0);
    // No width is known yet. A negative one counts as wide and is always applied, which gives the
    // control its fixed width before the first resize.
    arrange(-1);
}

void WidgetSegmentedSetting::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void WidgetSegmentedSetting::arrange(int width)
{
    if (!arrangeWidgetSetting(*_layout, _stacked, width))
        return;
    // The stretch works along the layout's direction: side by side it widens the caption, stacked
    // it would add height to it instead.
    _layout->setStretchFactor(_caption, _stacked ? 0 : 1);
    if (_stacked) {
        // setFixedWidth sets both the minimum and the maximum, so both must be released before the
        // control can fill the row.
        _control->setMinimumWidth(0);
        _control->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        _control->setFixedWidth(segmentedSettingControlWidth);
    }
}

#include "moc_widget_segmented_setting.cpp"
