/*
 * Paints the edited colour as a rounded strip over the transparency pattern, with a frameless hex
 * entry lying on it. The entry's text colours are callbacks that end in entryColor(), so they
 * follow both the colour and the theme. A new colour comes in through setColor(), which also
 * refreshes the placeholder and the entry's style.
 */
#include "ui/design_system/controls/lumora_color_picker_preview.h"

#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_transparency_pattern.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

LumoraColorPickerPreview::LumoraColorPickerPreview(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _hex = new LumoraInput(theme, 1, this);
    _hex->setFramed(false);
    _hex->setHorizontalPadding(0);
    _hex->setPrefixText(QStringLiteral("#"));
    // Eight digits are RRGGBBAA; the "#" is a prefix and not part of the text.
    _hex->setMaxLength(8);
    _hex->setFontFamilies(lumoraMonospaceFamilies());
    // Hex digits only, letters in capitals: other scripts' digits
    // (isDigit() takes "٣" and "３") are no CSS hex digits.
    _hex->setInputFilter([](const QString &text) {
        // Characters that do not fit are dropped rather than the whole input refused: "#12 ab"
        // becomes "12AB".
        QString kept;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if ((code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'F'))
                kept.append(c);
            else if (code >= u'a' && code <= u'f')
                kept.append(c.toUpper());
        }
        return kept;
    });
    const auto style = [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); };
    _hex->setTextStyle(style, [this] { return entryColor(); });
    _hex->setPrefixStyle(style, [this] { return entryColor(); });
    _hex->setPlaceholderStyle(style, [this] { return withAlpha(entryColor(), 0.56); });
    _hex->setCursorColor([this] { return entryColor(); });
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QColor LumoraColorPickerPreview::entryColor() const
{
    // A translucent colour is judged as it would look over the theme's surface. At alpha 0 the
    // surface alone decides between white and black text.
    return isDarkColor(alphaBlend(_color, _theme.palette().surface)) ? QColor(Qt::white) : QColor(Qt::black);
}

void LumoraColorPickerPreview::setColor(const QColor &color)
{
    _color = color;
    QColor opaque = color;
    opaque.setAlpha(255);
    // mid(1) drops the "#", which the prefix already shows.
    _hex->setPlaceholder(cssHexColor(opaque).mid(1));
    // Re-read the entry's colours for the new colour.
    _hex->setTextStyle([](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
                       [this] { return entryColor(); });
    update();
}

void LumoraColorPickerPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _theme.components().popoverRadius;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    // The clip is lifted before the border is drawn. The 1 px pen is centred on the path, so a
    // clip to that path would cut off its outer half.
    painter.save();
    painter.setClipPath(path);
    LumoraTransparencyPattern::paint(painter, frame);
    painter.fillRect(frame, _color);
    painter.restore();
    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void LumoraColorPickerPreview::resizeEvent(QResizeEvent *)
{
    // Centres the 40 px entry in the 48 px strip, at y = 4, with 12 px free on each side: a width
    // of 408 leaves 384. Below 24 the width stays at 0 instead of going negative.
    _hex->setGeometry(12, (height() - 40) / 2, std::max(0, width() - 24), 40);
}

#include "moc_lumora_color_picker_preview.cpp"
