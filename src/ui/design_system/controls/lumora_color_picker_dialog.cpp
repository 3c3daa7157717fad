/*
 * Edits one colour draft through sliders, a hex entry and presets, and hands the result back
 * through a dialog route. Every control changes only the draft, and sync() then pushes the whole
 * draft back into all the controls, so they cannot drift apart. Slider and preset changes go
 * through applyChange(), which first takes the focus away, while the hex entry's signals update
 * the draft directly so that typing keeps the focus. The route carries a QColor when the user
 * applies and nothing when they cancel, which show() turns into an optional colour.
 */
#include "ui/design_system/controls/lumora_color_picker_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_color_picker_preview.h"
#include "ui/design_system/controls/lumora_color_picker_slider.h"
#include "ui/design_system/controls/lumora_color_preset.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QApplication>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString percent(qreal fraction)
{
    // Rounds to the nearest whole percent, halves upwards for these fractions: 0.125 gives 12.5
    // and so "13%". The last percent sign is literal text.
    return QStringLiteral("%1%").arg(std::lround(fraction * 100));
}
} // namespace

LumoraColorPickerDialog::LumoraColorPickerDialog(LumoraThemeScope &theme, const QColor &initialColor)
    : _theme(theme), _draft(initialColor)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _preview = new LumoraColorPickerPreview(theme, this);
    column->addWidget(_preview);
    column->addSpacing(12);
    _hue = new LumoraColorPickerSlider(theme, theme.kitTexts().hue(), 360, this);
    _saturation = new LumoraColorPickerSlider(theme, theme.kitTexts().saturation(), 1, this);
    _brightness = new LumoraColorPickerSlider(theme, theme.kitTexts().brightness(), 1, this);
    _opacity = new LumoraColorPickerSlider(theme, theme.kitTexts().opacity(), 1, this);
    const QList<LumoraColorPickerSlider *> sliders{_hue, _saturation, _brightness, _opacity};
    for (qsizetype i = 0; i < sliders.size(); ++i) {
        if (i > 0)
            column->addSpacing(12);
        column->addWidget(sliders[i]);
    }
    column->addSpacing(24);
    auto *swatches = new QWidget(this);
    auto *flow = new LumoraWrapLayout(Qt::AlignHCenter, 8, 8, swatches);
    for (const QColor &color : LumoraColorDraft::presets()) {
        auto *preset = new LumoraColorPreset(theme, color, swatches);
        flow->addWidget(preset);
        _presets.append(preset);
        // The colour is captured by value because the loop variable is gone when the tap comes.
        // The inner lambda may capture by reference, since applyChange() runs it before returning.
        connect(preset, &LumoraColorPreset::tapped, this, [this, color] { applyChange([&] { _draft.choosePreset(color); }); });
    }
    column->addWidget(swatches);

    connect(_hue, &LumoraColorPickerSlider::changed, this, [this](qreal v) { applyChange([&] { _draft.setHue(v); }); });
    connect(_saturation, &LumoraColorPickerSlider::changed, this,
            [this](qreal v) { applyChange([&] { _draft.setSaturation(v); }); });
    connect(_brightness, &LumoraColorPickerSlider::changed, this,
            [this](qreal v) { applyChange([&] { _draft.setValue(v); }); });
    connect(_opacity, &LumoraColorPickerSlider::changed, this, [this](qreal v) { applyChange([&] { _draft.setAlpha(v); }); });
    LumoraInput *hex = _preview->hexInput();
    connect(hex, &LumoraInput::edited, this, [this](const QString &text) {
        _draft.hexEdited(text);
        sync();
    });
    connect(hex, &LumoraInput::submitted, this, [this, hex](const QString &text) {
        // The focus goes before the draft takes the submitted text, so whatever the entry does on
        // losing focus is over when sync() writes the final text.
        hex->editor()->clearFocus();
        _draft.hexSubmitted(text);
        sync();
    });
    // Must come last: it fills every control created above, and until then the preview and sliders
    // have no colour or value from the draft.
    sync();
}

void LumoraColorPickerDialog::applyChange(const std::function<void()> &change)
{
    // Clearing comes before the change, so that any edit the entry finishes on losing focus cannot
    // overwrite the new colour. A focus outside the picker is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    change();
    sync();
}

void LumoraColorPickerDialog::sync()
{
    const QColor color = _draft.color();
    const QColor opaque = _draft.opaqueColor();
    const QColor pureHue = LumoraColorDraft::fromHsv(_draft.hue(), 1, 1);
    _preview->setColor(color);
    LumoraInput *hex = _preview->hexInput();
    // sync() also runs from within the entry's own edited signal, so the text is written only
    // where it differs from the draft's. Rewriting an equal text on each keystroke could disturb
    // the caret.
    if (hex->text() != _draft.hexText())
        hex->setText(_draft.hexText());

    _hue->setValue(_draft.hue());
    _hue->setValueText(QString::number(std::lround(_draft.hue())));
    // The seven colours lie 60 degrees apart; red stands at both ends because 0 and 360 are the
    // same hue.
    _hue->setGradient({QColor(0xFF, 0, 0), QColor(0xFF, 0xFF, 0), QColor(0, 0xFF, 0), QColor(0, 0xFF, 0xFF),
                       QColor(0, 0, 0xFF), QColor(0xFF, 0, 0xFF), QColor(0xFF, 0, 0)});
    _hue->setThumbColor(pureHue);

    _saturation->setValue(_draft.saturation());
    _saturation->setValueText(percent(_draft.saturation()));
    // The coloured end uses the draft's brightness, but at least 0.15: at a brightness of 0 it
    // would be plain black and the track would no longer tell the hue.
    _saturation->setGradient(
        {Qt::white, LumoraColorDraft::fromHsv(_draft.hue(), 1, std::clamp(_draft.value(), 0.15, 1.0))});
    _saturation->setThumbColor(pureHue);

    _brightness->setValue(_draft.value());
    _brightness->setValueText(percent(_draft.value()));
    _brightness->setGradient({Qt::black, LumoraColorDraft::fromHsv(_draft.hue(), _draft.saturation(), 1)});
    _brightness->setThumbColor(color);

    // The clear end keeps the colour's red, green and blue, so the two ends of the track differ in
    // opacity alone.
    QColor clear = opaque;
    clear.setAlpha(0);
    _opacity->setValue(_draft.alpha());
    _opacity->setValueText(percent(_draft.alpha()));
    _opacity->setGradient({clear, opaque});
    _opacity->setThumbColor(color);

    for (LumoraColorPreset *preset : _presets)
        preset->setSelected(_draft.isPresetSelected(preset->color()));
}

QSize LumoraColorPickerDialog::sizeHint() const
{
    // The height depends on the width because the presets wrap: a narrower picker needs more rows.
    // The hint therefore asks the layout for the height at its own width.
    return QSize(408, heightForWidth(408));
}

int LumoraColorPickerDialog::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

LumoraDialogRoute *LumoraColorPickerDialog::open(QWidget *context, LumoraThemeScope &theme, const QColor &initialColor,
                                                 const QString &title)
{
    // Created without a parent, like the buttons; the picker and the actions are handed to the
    // dialog through the options.
    auto *picker = new LumoraColorPickerDialog(theme, initialColor);
    auto *cancel = new LumoraButton(theme, theme.kitTexts().cancel(), LumoraButtonVariant::ghost, LumoraButtonSize::medium);
    auto *apply = new LumoraButton(theme, theme.kitTexts().applyColor(), LumoraButtonVariant::primary, LumoraButtonSize::medium);
    apply->setLeadingIcon(QStringLiteral("assets/svg/check.svg"));
    LumoraDialogOptions options;
    options.title = title;
    options.icon = QStringLiteral("assets/svg/palette.svg");
    options.maxWidth = 440;
    options.content = picker;
    options.actions = new LumoraDialogActions({cancel, apply});
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options));
    // The route is the context of both connections, so they end with it.
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(std::nullopt); });
    // The colour is read at the click, not when the dialog opens, so it includes the last edit.
    QObject::connect(apply, &LumoraButton::clicked, route,
                     [route, picker] { route->close(QVariant::fromValue(picker->currentColor())); });
    return route;
}

QCoro::Task<std::optional<QColor>> LumoraColorPickerDialog::show(QWidget *context, LumoraThemeScope &theme,
                                                                 QColor initialColor, QString title)
{
    LumoraDialogRoute *route = open(context, theme, initialColor, title);
    // Colour and title are taken by value, so the coroutine holds its own copies while it is
    // suspended. After the await only the route's result is used, not the context or the theme.
    const std::optional<QVariant> result = co_await route->finished();
    if (!result)
        co_return std::nullopt;
    co_return result->value<QColor>();
}

#include "moc_lumora_color_picker_dialog.cpp"
