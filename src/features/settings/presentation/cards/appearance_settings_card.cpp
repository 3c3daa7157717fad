/*
 * Draws the theme mode and accent choices and passes each pick to the theme controller. The card
 * builds a segmented control and a row of swatches from the controller's current mode and preset.
 * A pick travels out through callbacks to setThemeMode or setAccent, and the controller's changed
 * signal brings it back by rebuilding the card. The widgets therefore keep no choice of their own:
 * a swatch is given its selected state once, at construction. An accent tap is also reported with
 * the preset's index before the choice is applied.
 */
#include "features/settings/presentation/cards/appearance_settings_card.h"

#include "features/debug/domain/dev_tools_accent_tap_notification.h"

#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Takes the colour by value, so the caller's colour keeps its alpha. The given alpha replaces the
// old one and is not multiplied with it.
QColor accentSwatchAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

// The selector fills the control, sets the starting mode and only then connects, so setting that
// first value cannot reach onChanged. The control has no parent when created; adding it to the
// layout makes it a child of this widget.
ThemeModeSelector::ThemeModeSelector(const SettingsViewContext &context, LumoraThemeMode mode,
                                     std::function<void(LumoraThemeMode)> onChanged, QWidget *parent)
    : QWidget(parent), _control(new LumoraSegmentedControl(context.theme))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_control);
    _control->setFixedWidth(336);
    // Each segment carries the mode's name as its value. The same toName supplies the value set
    // below and fromName reverses it, so all three must keep using the same names.
    _control->setSegments({
        {context.text(QStringLiteral("ui.dark_ae1ef0")), toName(LumoraThemeMode::dark)},
        {context.text(QStringLiteral("ui.light_a36ef8")), toName(LumoraThemeMode::light)},
        {context.text(QStringLiteral("ui.system_bc0792")), toName(LumoraThemeMode::system)},
    });
    _control->setValue(toName(mode));
    connect(_control, &LumoraSegmentedControl::changed, this,
            [onChanged = std::move(onChanged)](const QVariant &value) {
                // The control reports a QVariant, which is read as text and turned back into a
                // mode. A text that names no mode is dropped, as is a change when no callback was
                // given.
                if (const auto chosen = fromName<LumoraThemeMode>(QStringView(value.toString())); chosen && onChanged)
                    onChanged(*chosen);
            });
}

// The selected state is fixed here, so showing another selection takes a new swatch. The tween
// drives the 180 ms hover fade that tileFill and borderColor read.
AccentSwatch::AccentSwatch(LumoraThemeScope &theme, LumoraAccentPreset preset, bool selected,
                           std::function<void()> onTap, QWidget *parent)
    : LumoraControl(theme, parent), _preset(preset), _selected(selected),
      _hover(new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic)), _onTap(std::move(onTap))
{
    setFixedSize(48, 48);
    setToolTipText(accentPresetLabel(preset));
    setAccessibleName(accentPresetLabel(preset));
}

// An empty callback is allowed and makes the swatch do nothing when activated.
void AccentSwatch::activate()
{
    if (_onTap)
        _onTap();
}

void AccentSwatch::stateChanged()
{
    // The hover flag becomes the tween's target: 1 while hovered, 0 otherwise. The colours are
    // mixed from the tween's current value, so they fade instead of jumping.
    _hover->setTarget(isHovered());
}

// At hover value 0 this is the palette's hover surface and at 1 its pressed surface. The palette
// is read on every call, so no colour is cached across a theme change.
QColor AccentSwatch::tileFill() const
{
    const LumoraPalette &palette = themeScope().theme().palette();
    return lerpColor(palette.surfaceHover, palette.surfacePressed, _hover->value());
}

// A selected swatch keeps its accent border at 84 percent opacity whatever the hover state. The
// others fade from the normal to the strong border colour.
QColor AccentSwatch::borderColor() const
{
    if (_selected)
        return accentSwatchAlpha(accentPresetColor(_preset), 0.84);
    const LumoraPalette &palette = themeScope().theme().palette();
    return lerpColor(palette.border, palette.borderStrong, _hover->value());
}

void AccentSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = _selected ? 2 : 1;
    // A pen paints half its width on each side of the path, so the tile is inset by half the
    // border to keep the stroke inside the widget. With the 2 px selected border the path runs
    // from 1 to 47 and the stroke covers 0 to 48.
    const QRectF tile = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath outer;
    outer.addRoundedRect(tile, 12, 12);
    painter.fillPath(outer, tileFill());
    painter.setPen(QPen(borderColor(), borderWidth));
    painter.drawPath(outer);

    // The border's own width is added to the inset so the gap between border and fill stays 4 px.
    // The fill is thus 38 px wide normally (48 - 2 x 5) and 36 px when selected (48 - 2 x 6).
    const QRectF inner = QRectF(rect()).adjusted(4 + borderWidth, 4 + borderWidth, -4 - borderWidth, -4 - borderWidth);
    const QColor colour = accentPresetColor(_preset);
    QLinearGradient gradient(inner.topLeft(), inner.bottomRight());
    gradient.setColorAt(0, accentSwatchAlpha(colour, 0.72));
    gradient.setColorAt(1, colour);
    QPainterPath fill;
    fill.addRoundedRect(inner, 8, 8);
    painter.fillPath(fill, gradient);
    if (_selected) {
        // Centres a 16 px icon: the middle of the 48 px tile is 24, so the check runs from 16 to
        // 32 on both axes. It is painted last to lie on top of the gradient.
        const QRectF check(inner.center() - QPointF(8, 8), QSizeF(16, 16));
        paintLumoraIcon(painter, check, QStringLiteral("assets/svg/check.svg"),
                        themeScope().theme().colorScheme().onPrimary);
    }
}

AccentPresetPicker::AccentPresetPicker(LumoraThemeScope &theme, LumoraAccentPreset selected,
                                       std::function<void(LumoraAccentPreset)> onChanged,
                                       std::function<void(int)> onAccentTap, QWidget *parent)
    : QWidget(parent)
{
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, this);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Counts the presets in enum order from 0. This number is what both tap reports carry, so
    // reordering the enum changes what the listeners receive.
    int index = 0;
    for (const LumoraAccentPreset preset : enumValues<LumoraAccentPreset>()) {
        // The tap callback needs its own swatch, which does not exist until the constructor has
        // taken that callback. A shared holder solves this: the callback keeps the holder, and the
        // swatch is stored in it just below. Capturing a plain QPointer here would copy a null
        // one.
        auto origin = std::make_shared<QPointer<QWidget>>();
        auto *swatch = new AccentSwatch(theme, preset, preset == selected, [onChanged, onAccentTap, preset, index, origin] {
            // Sent before the choice is applied: applying it rebuilds the
            // card, and the notification travels up from this swatch.
            DevToolsAccentTapNotification::dispatch(origin->data(), index);
            if (onAccentTap)
                onAccentTap(index);
            // Runs for the preset that is already selected too; nothing here compares the two.
            if (onChanged)
                onChanged(preset);
        });
        *origin = swatch;
        wrap->addWidget(swatch);
        _swatches << swatch;
        ++index;
    }
}

// The context is kept by reference and must outlive the card. The first rebuild comes last because
// build() reads the members set above.
AppearanceSettingsCard::AppearanceSettingsCard(const SettingsViewContext &context, LumoraThemeController &themes,
                                               std::function<void(int)> onAccentTap, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _themes(&themes), _onAccentTap(std::move(onAccentTap))
{
    connect(&themes, &LumoraThemeController::changed, this, &AppearanceSettingsCard::rebuild);
    rebuild();
}

QWidget *AppearanceSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    // The callbacks capture this guarded pointer instead of the card, so they do not depend on the
    // card's lifetime and do nothing once the controller is gone. build() itself reads the
    // controller unchecked and needs it alive.
    QPointer<LumoraThemeController> controller = _themes;
    _mode = new ThemeModeSelector(context, controller->themeMode(), [controller](LumoraThemeMode mode) {
        if (controller)
            controller->setThemeMode(mode);
    });
    _accent = new AccentPresetPicker(
        context.theme, controller->accentPreset(),
        [controller](LumoraAccentPreset preset) {
            if (controller)
                controller->setAccent(preset);
        },
        _onAccentTap);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsField(context.theme, context.text(QStringLiteral("ui.theme_a797e3")), _mode));
    // The column's own spacing is 0, so this is the whole gap between the two fields.
    column->addSpacing(24);
    column->addWidget(
        new SettingsField(context.theme, context.text(QStringLiteral("ui.accentPreset_d753ab")), _accent));
    return new SettingsPanel(context.theme,
                             {.title = context.text(QStringLiteral("ui.appearance_41def7")),
                              .description = context.text(QStringLiteral("ui.themeAndAccentUsedByTheLumora_bdd3fc")),
                              .body = body,
                              .emphasized = true});
}

#include "moc_appearance_settings_card.cpp"
