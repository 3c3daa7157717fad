/*
 * Shows one font choice as a form row and turns the picker's answer into a signal. The stored CSS
 * list is cut down to its first family for the drawn text, for the width of the box and for the
 * family the picker starts on, while the list itself is kept as given. Picking does not change the
 * stored value: pick() emits changed(), and the row shows another family once setValue() is
 * called.
 */
#include "ui/design_system/controls/lumora_font_field.h"

#include "ui/design_system/controls/lumora_field_box.h"
#include "ui/design_system/controls/lumora_field_label.h"
#include "ui/design_system/controls/lumora_font_picker_dialog.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/fonts/lumora_font_catalog.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

// Painting and measuring both take their font from here, so the width asked for matches the text
// drawn.
QFont familyFont(const LumoraThemeScope &scope, const QString &value)
{
    QFont font = scope.font(scope.textTheme().bodyMedium);
    font.setFamilies({primaryFontFamily(value)});
    return font;
}

} // namespace

LumoraFontField::LumoraFontField(LumoraThemeScope &theme, LumoraFontCatalog &catalog, const QString &label,
                                 const std::optional<QString> &description, const QStringList &themeFontFamilies,
                                 QWidget *parent)
    : QWidget(parent), _theme(theme), _catalog(catalog), _themeFamilies(themeFontFamilies)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new LumoraFieldLabel(theme, label, description, nullptr, this), 1);
    row->addSpacing(16);
    _box = new LumoraFieldBox(
        theme,
        [this](QPainter &painter) {
            // Laid out from the right edge: in a box 192 wide the chevron starts at 160, which
            // leaves 160 - 8 - 12 = 140 for the text before it is elided.
            const LumoraThemeScope &scope = _theme;
            const QRectF chevron(_box->width() - 12 - 20, 10, 20, 20);
            paintLumoraIcon(painter, chevron, QStringLiteral("assets/svg/chevron.svg"), scope.palette().textMuted);
            const QFont font = familyFont(scope, _value);
            painter.setFont(font);
            painter.setPen(scope.palette().textPrimary);
            const QRectF text(12, 0, chevron.left() - 8 - 12, _box->height());
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetricsF(font).elidedText(primaryFontFamily(_value), Qt::ElideRight, text.width()));
        },
        [this] {
            // Left inset, text, gap, chevron and right inset, kept within 192 to 280. A text of
            // 150.3 gives 202.3, so 203; one of 100 gives 152, so 192.
            const qreal text = QFontMetricsF(familyFont(_theme, _value)).horizontalAdvance(primaryFontFamily(_value));
            return QSize(std::clamp(static_cast<int>(std::ceil(12 + text + 8 + 20 + 12)), 192, 280), 40);
        },
        this);
    _box->setMinimumWidth(192);
    _box->setMaximumWidth(280);
    _box->describe(label, [this] { return primaryFontFamily(_value); });
    connect(_box, &LumoraFieldBox::activated, this, [this] { pick(); });
    row->addWidget(_box, 0, Qt::AlignVCenter);
}

void LumoraFontField::setValue(const QString &value)
{
    _value = value;
    // The size hint depends on the value, so the layout has to ask for it again, besides the
    // repaint.
    _box->updateGeometry();
    _box->update();
}

QCoro::Task<> LumoraFontField::pick()
{
    // The field can be destroyed while the picker is open, so it is checked after the wait before
    // any member is used.
    QPointer<LumoraFontField> self(this);
    const std::optional<QString> chosen = co_await LumoraFontPickerDialog::show(
        this, _theme, _catalog, _themeFamilies, primaryFontFamily(_value));
    if (!self || !chosen)
        co_return;
    const QString family = chosen->trimmed();
    if (!family.isEmpty())
        emit changed(family);
}

QWidget *LumoraFontField::box() const
{
    return _box;
}

#include "moc_lumora_font_field.cpp"
