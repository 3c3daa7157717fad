/*
 * Shows a labelled colour value with a clickable box and reports the colour picked for it in a
 * dialog. The value string is the one source of what is shown: the box asks the field for
 * shownColor() and shownText() each time it paints or measures itself. Activating the box runs
 * pick(), which waits for the dialog and emits changed() without storing the result, so the box
 * keeps the old colour until setValue() is called.
 */
#include "app/design_system/controls/lumora_color_field.h"

#include "app/design_system/controls/lumora_color_picker_dialog.h"
#include "app/design_system/controls/lumora_color_picker_parts.h"
#include "app/design_system/controls/lumora_control.h"
#include "app/design_system/controls/lumora_field_label.h"
#include "app/design_system/theme/lumora_color_values.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

class LumoraColorField::Box final : public LumoraControl {
public:
    explicit Box(LumoraColorField &field) : LumoraControl(field._theme, &field), _field(field)
    {
        setFixedHeight(40);
    }
    QFont textFont() const
    {
        QFont font = themeScope().font(themeScope().textTheme().labelSmall);
        font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        return font;
    }
    QSize sizeHint() const override
    {
        const qreal text = QFontMetricsF(textFont()).horizontalAdvance(_field.shownText());
        // 4 px margin, 32 px swatch, 8 px gap, the text and 8 px after it. A text 50.3 px wide
        // gives 102.3, rounded up to 103 so the last character is not cut.
        return QSize(static_cast<int>(std::ceil(4 + 32 + 8 + text + 8)), 40);
    }

protected:
    // The returned task is dropped here; a QCoro task starts at once and runs on without its
    // handle.
    void activate() override { _field.pick(); }
    void paintEvent(QPaintEvent *) override
    {
        const LumoraThemeScope &scope = themeScope();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = scope.components().controlRadius;
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(scope.palette().border, 1));
        painter.setBrush(scope.palette().surfaceHover);
        painter.drawRoundedRect(frame, radius, radius);
        const QRectF swatch(4, 4, 32, 32);
        QPainterPath path;
        path.addRoundedRect(swatch, 4, 4);
        painter.save();
        painter.setClipPath(path);
        // The pattern must come before the colour, or a translucent colour would not show it. The
        // clip ends at restore(), so the text and focus ring are drawn unclipped.
        LumoraTransparencyPattern::paint(painter, swatch);
        painter.fillRect(swatch, _field.shownColor());
        painter.restore();
        painter.setFont(textFont());
        painter.setPen(scope.palette().textMuted);
        painter.drawText(QRectF(swatch.right() + 8, 0, width() - swatch.right() - 8, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, _field.shownText());
        paintFocusRing(painter, frame, radius);
    }

private:
    LumoraColorField &_field;
};

LumoraColorField::LumoraColorField(LumoraThemeScope &theme, const QString &label,
                                   const std::optional<QString> &description, QWidget *resetAction,
                                   const LumoraKitTexts &texts, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label), _texts(texts)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new LumoraFieldLabel(theme, label, description, resetAction, this), 1);
    row->addSpacing(16);
    _box = new Box(*this);
    row->addWidget(_box, 0, Qt::AlignVCenter);
}

QWidget *LumoraColorField::box() const
{
    return _box;
}

void LumoraColorField::setValue(const QString &value)
{
    _value = value;
    // The width hint follows the text, so the layout has to ask for it again before the repaint.
    _box->updateGeometry();
    _box->update();
}

QColor LumoraColorField::shownColor() const
{
    // Text that does not parse counts as white, and shownText() then gives the hex of white, not
    // the stored string.
    return parseCssHexColor(_value).value_or(QColor(Qt::white));
}

QString LumoraColorField::shownText() const
{
    return cssHexColor(shownColor());
}

QCoro::Task<> LumoraColorField::pick()
{
    // The field can be destroyed while the dialog is open, so the guard is checked after the wait,
    // before any member is used. An empty result leaves the value alone.
    QPointer<LumoraColorField> self(this);
    const std::optional<QColor> chosen = co_await LumoraColorPickerDialog::show(this, _theme, shownColor(), _label, _texts);
    if (!self || !chosen)
        co_return;
    emit changed(cssHexColor(*chosen));
}
