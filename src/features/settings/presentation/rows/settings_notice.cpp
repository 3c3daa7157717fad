/*
 * Builds a message box whose background, border and icon take their colour from one tone. The
 * constructor puts the optional icon, a column of texts and the optional action in a row. The tone
 * is stored instead of a colour, so each paint resolves it against the theme in force, while the
 * icon has to be given its new colour when the theme changes.
 */
#include "features/settings/presentation/rows/settings_notice.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QColor settingsNoticeToneColor(LumoraChipTone tone, const LumoraTheme &theme)
{
    const LumoraPalette &palette = theme.palette();
    switch (tone) {
    case LumoraChipTone::neutral:
        return palette.textMuted;
    case LumoraChipTone::accent:
        return theme.accent();
    case LumoraChipTone::success:
        return palette.success;
    case LumoraChipTone::warning:
        return palette.warning;
    case LumoraChipTone::danger:
        return palette.danger;
    case LumoraChipTone::info:
        return palette.info;
    }
    // Reached only by a value that matches none of the cases, which is then shown as neutral.
    return palette.textMuted;
}

// Replaces the colour's alpha and does not scale it: a tone with alpha 0.5 passed with 0.08 ends
// at 0.08, not 0.04.
QColor settingsNoticeWithAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

SettingsNotice::SettingsNotice(LumoraThemeScope &theme, Options options, QWidget *parent)
    : QWidget(parent), _theme(theme), _tone(options.tone), _text(options.text)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    // The gaps differ, so the row has no spacing of its own: 8 px after the icon and 12 px before
    // the action are added only together with those widgets.
    row->setSpacing(0);
    if (options.icon) {
        // toneColor() can be used this early because the theme and tone are already set in the
        // initializer list.
        _icon = new LumoraSvgIcon(*options.icon, 16, toneColor());
        row->addWidget(_icon, 0, Qt::AlignTop);
        row->addSpacing(8);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    const bool titled = options.title.has_value();
    if (titled) {
        auto *title = new LumoraText(
            theme, *options.title, [](const LumoraTextTheme &styles) { return styles.bodySmall.withWeight(700); },
            LumoraTextColor::primary);
        title->setWrap(true);
        column->addWidget(title);
    }
    // Without a title the text is the main line and takes the primary colour; under a title it is
    // muted.
    _textView = new LumoraText(
        theme, options.text, [](const LumoraTextTheme &styles) { return styles.bodySmall.withHeight(1.4); },
        titled ? LumoraText::Color(LumoraTextColor::muted) : LumoraText::Color(LumoraTextColor::primary));
    _textView->setWrap(true);
    column->addWidget(_textView);
    // The stretch gives the texts the spare width, so an action stays at the right edge.
    row->addLayout(column, 1);
    if (options.action) {
        row->addSpacing(12);
        row->addWidget(options.action, 0, Qt::AlignVCenter);
    }
    connect(&theme, &LumoraThemeScope::changed, this, [this] {
        // The icon was given a ready colour and not a callback, so it must be handed the new one.
        // It is null when no icon was asked for.
        if (_icon)
            _icon->setColor(toneColor());
        update();
    });
}

QColor SettingsNotice::toneColor() const
{
    return settingsNoticeToneColor(_tone, _theme.theme());
}

void SettingsNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1 px border inside the widget, centred on its outermost
    // pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor tone = toneColor();
    painter.fillPath(path, settingsNoticeWithAlpha(tone, 0.08));
    painter.setPen(QPen(settingsNoticeWithAlpha(tone, 0.24), 1));
    painter.drawPath(path);
}

#include "moc_settings_notice.cpp"
