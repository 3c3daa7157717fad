/*
 * Shows a stored colour text as a swatch with its hex form and lets the user pick another. The
 * text is kept exactly as set, and each display goes through shownColor(), which falls back to
 * white. Picking does not store the result: it is only emitted, and the owner must call setValue()
 * for the field to show it.
 */
#include "ui/design_system/controls/lumora_color_field.h"

#include "ui/design_system/controls/lumora_color_picker_dialog.h"
#include "ui/design_system/controls/lumora_field_box.h"
#include "ui/design_system/controls/lumora_field_label.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_transparency_pattern.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {

QFont hexFont(const LumoraThemeScope &scope)
{
    QFont font = scope.font(scope.textTheme().labelSmall);
    font.setFamilies(lumoraMonospaceFamilies());
    return font;
}

} // namespace

LumoraColorField::LumoraColorField(LumoraThemeScope &theme, const QString &label,
                                   const std::optional<QString> &description, QWidget *resetAction,
                                   QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new LumoraFieldLabel(theme, label, description, resetAction, this), 1);
    row->addSpacing(16);
    _box = new LumoraFieldBox(
        theme,
        [this](QPainter &painter) {
            const QRectF swatch(4, 4, 32, 32);
            QPainterPath path;
            path.addRoundedRect(swatch, 4, 4);
            // The clip that rounds the swatch must be undone before the hex text is drawn, as the
            // text lies outside it.
            painter.save();
            painter.setClipPath(path);
            LumoraTransparencyPattern::paint(painter, swatch);
            painter.fillRect(swatch, shownColor());
            painter.restore();
            painter.setFont(hexFont(_theme));
            painter.setPen(_theme.palette().textMuted);
            painter.drawText(QRectF(swatch.right() + 8, 0, _box->width() - swatch.right() - 8, _box->height()),
                             Qt::AlignLeft | Qt::AlignVCenter, shownText());
        },
        [this] {
            const qreal text = QFontMetricsF(hexFont(_theme)).horizontalAdvance(shownText());
            // Swatch inset, swatch, gap, text and right margin: a text 60.3 wide gives 4 + 32 + 8
            // + 60.3 + 8 = 112.3, rounded up to 113. The paint callback starts the text at the
            // same 44, so change both together.
            return QSize(static_cast<int>(std::ceil(4 + 32 + 8 + text + 8)), 40);
        },
        this);
    _box->describe(label, [this] { return shownText(); });
    connect(_box, &LumoraFieldBox::activated, this, [this] { pick(); });
    row->addWidget(_box, 0, Qt::AlignVCenter);
}

QWidget *LumoraColorField::box() const
{
    return _box;
}

void LumoraColorField::setValue(const QString &value)
{
    _value = value;
    _box->updateGeometry();
    _box->update();
}

QColor LumoraColorField::shownColor() const
{
    // A text such as "red" is no hex colour, so it shows as "#FFFFFFFF" while value() still
    // returns "red".
    return parseCssHexColor(_value).value_or(QColor(Qt::white));
}

QString LumoraColorField::shownText() const
{
    return cssHexColor(shownColor());
}

QCoro::Task<> LumoraColorField::pick()
{
    // The field may be destroyed while the dialog is open. After the await, the guard is tested
    // before any member is touched; a cancelled dialog gives no colour and emits nothing.
    QPointer<LumoraColorField> self(this);
    const std::optional<QColor> chosen = co_await LumoraColorPickerDialog::show(this, _theme, shownColor(), _label);
    if (!self || !chosen)
        co_return;
    emit changed(cssHexColor(*chosen));
}

#include "moc_lumora_color_field.cpp"
