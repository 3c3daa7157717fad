/*
 * Paints a fixed 16 px status icon whose colour is looked up at each paint from the current
 * palette, unless an explicit tint replaces it.
 */
#include "features/stream/presentation/stream_status_indicator_icon.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

StreamStatusIndicatorIcon::StreamStatusIndicatorIcon(LumoraThemeScope &theme, QString asset, const QString &tooltip,
                                                     bool warningTone, QWidget *parent)
    : LumoraControl(theme, parent), _asset(std::move(asset)), _warningTone(warningTone)
{
    setToolTipText(tooltip);
    setFixedSize(16, 16);
}

QColor StreamStatusIndicatorIcon::tint() const
{
    // An explicit tint wins over the tone and, being a fixed colour, does not follow the theme
    // palette.
    if (_tint)
        return *_tint;
    const LumoraPalette &palette = themeScope().palette();
    return _warningTone ? palette.warning : palette.danger;
}

void StreamStatusIndicatorIcon::setTint(QColor color)
{
    // warningTone() keeps its value; only the drawn colour changes.
    _tint = color;
    update();
}

void StreamStatusIndicatorIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLumoraIcon(painter, QRectF(0, 0, 16, 16), _asset, tint());
}

#include "moc_stream_status_indicator_icon.cpp"
