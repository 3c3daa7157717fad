/*
 * Lays out a setting's texts and control, and dims the row through an opacity effect driven by a
 * tween. The free functions hold the rule for wide and narrow, so that other settings can turn
 * their layouts at the same width. They change only the direction and spacing; alignment and
 * stretch are left to the caller, which acts when arrangeWidgetSetting() returns true.
 */
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

namespace {

constexpr qreal settingRowDisabledOpacity = 0.56;

} // namespace

// A width of 519 is narrow and 520 is wide; a negative width stands for no bound and is wide.
bool widgetSettingIsWide(int width) { return width < 0 || width >= WidgetSettingRow::wideWidth; }

// Returns whether the layout was set, and keeps `stacked` in step with it. Going from 600 to 500
// px sets stacked, top to bottom and a spacing of 8; a further resize to 480 returns false and
// touches nothing. A negative width never takes the early return, so a new layout gets its first
// setup even though `stacked` already matches.
bool arrangeWidgetSetting(QBoxLayout &layout, bool &stacked, int width)
{
    const bool narrow = !widgetSettingIsWide(width);
    if (narrow == stacked && width >= 0)
        return false;
    stacked = narrow;
    layout.setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout.setSpacing(narrow ? 8 : 16);
    return true;
}

WidgetSettingRow::WidgetSettingRow(LumoraThemeScope &theme, const QString &title, const QString &description,
                                   QWidget *control, bool enabled, QWidget *parent)
    : QWidget(parent), _texts(new QWidget), _control(control), _opacity(new QGraphicsOpacityEffect(this)),
      _fade(new LumoraTween(*this, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic,
                            enabled ? 1.0 : 0.0)),
      _enabled(enabled)
{
    auto *texts = new QVBoxLayout(_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto *caption = new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                   LumoraTextColor::primary);
    caption->setWrap(true);
    caption->setObjectName(QStringLiteral("title"));
    texts->addWidget(caption);
    // The caption names the control the row holds.
    lumoraLabelControl(_control, caption);
    if (!description.isEmpty()) {
        auto *detail = new LumoraText(theme, description,
                                      [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                      LumoraTextColor::muted);
        detail->setWrap(true);
        detail->setObjectName(QStringLiteral("description"));
        texts->addWidget(detail);
    }

    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, 8, 0, 8);
    _layout->addWidget(_texts, 1);
    _layout->addWidget(_control, 0, Qt::AlignVCenter);
    _layout->setSpacing(16);

    // Maps the tween's 0 to 1 onto 0.56 to 1: halfway, at 0.5, the row is drawn at 0.56 + 0.44 *
    // 0.5 = 0.78.
    auto applyOpacity = [this] {
        const qreal opacity = settingRowDisabledOpacity + (1.0 - settingRowDisabledOpacity) * _fade->value();
        _opacity->setOpacity(opacity);
        // A fully opaque row draws directly, without the effect's offscreen pass.
        _opacity->setEnabled(opacity < 1.0);
    };
    _fade->setOnStep(applyOpacity);
    // Run once by hand, so that the row has its right opacity from the start without waiting for a
    // step of the tween.
    applyOpacity();
    setGraphicsEffect(_opacity);
    _fade->setTarget(enabled);
    arrange(-1);
}

void WidgetSettingRow::setRowEnabled(bool enabled)
{
    // The flag changes at once while the opacity follows through the tween, so isRowEnabled() and
    // drawnOpacity() can disagree during the fade. The bool becomes the target 1 or 0.
    _enabled = enabled;
    _fade->setTarget(enabled);
}

qreal WidgetSettingRow::drawnOpacity() const { return _opacity->opacity(); }

void WidgetSettingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void WidgetSettingRow::arrange(int width)
{
    if (!arrangeWidgetSetting(*_layout, _stacked, width))
        return;
    // Runs only after a change of direction. The texts take the spare width beside the control,
    // but no stretch when stacked, where it would go into height.
    _layout->setAlignment(_control, _stacked ? Qt::AlignRight : Qt::AlignVCenter);
    _layout->setStretchFactor(_texts, _stacked ? 0 : 1);
}

#include "moc_widget_setting_row.cpp"
