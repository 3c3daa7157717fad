/*
 * Shows a labelled row whose box displays the current font family set in that family and opens a
 * picker when activated. The value belongs to the caller: pick() emits changed() and leaves _value
 * alone, and the box shows another family once setValue() is called. Box reads _value through its
 * reference to the field, so measuring and painting work from the same string.
 */
#include "app/design_system/controls/lumora_font_field.h"

#include "app/design_system/controls/lumora_control.h"
#include "app/design_system/controls/lumora_field_label.h"
#include "app/design_system/controls/lumora_font_picker_dialog.h"
#include "app/design_system/controls/lumora_icon_painter.h"
#include "app/design_system/fonts/lumora_font_catalog.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>

class LumoraFontField::Box final : public LumoraControl {
public:
    explicit Box(LumoraFontField &field) : LumoraControl(field._theme, &field), _field(field)
    {
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Takes size and weight from the body style and replaces the whole family list. sizeHint() and
    // paintEvent() both use it, so the text is measured in the font it is drawn with.
    QFont familyFont() const
    {
        QFont font = themeScope().font(themeScope().textTheme().bodyMedium);
        font.setFamilies({primaryFontFamily(_field._value)});
        return font;
    }
    QSize sizeHint() const override
    {
        const qreal text = QFontMetricsF(familyFont()).horizontalAdvance(primaryFontFamily(_field._value));
        // Left padding, text, gap, chevron and right padding. Text 200 wide gives 252; text 300
        // wide gives 352, is clamped to 280, and is then elided when painted.
        const int width = static_cast<int>(std::ceil(12 + text + 8 + 20 + 12));
        return QSize(std::clamp(width, 192, 280), 40);
    }
    QSize minimumSizeHint() const override { return QSize(192, 40); }

protected:
    // The returned task is dropped: QCoro starts tasks at once, and the pick runs on without an
    // awaiter.
    void activate() override { _field.pick(); }
    void paintEvent(QPaintEvent *) override
    {
        const LumoraThemeScope &scope = themeScope();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = scope.components().controlRadius;
        // The half-pixel inset centres the 1 px pen on whole pixels, so the border is not cut at
        // the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(scope.palette().border, 1));
        painter.setBrush(scope.palette().surfaceHover);
        painter.drawRoundedRect(frame, radius, radius);
        const QRectF chevron(width() - 12 - 20, 10, 20, 20);
        paintLumoraIcon(painter, chevron, QStringLiteral("assets/svg/chevron.svg"), scope.palette().textMuted);
        const QFont font = familyFont();
        painter.setFont(font);
        painter.setPen(scope.palette().textPrimary);
        const QRectF text(12, 0, chevron.left() - 8 - 12, height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(primaryFontFamily(_field._value), Qt::ElideRight, text.width()));
        paintFocusRing(painter, frame, radius);
    }

private:
    LumoraFontField &_field;
};

LumoraFontField::LumoraFontField(LumoraThemeScope &theme, LumoraFontCatalog &catalog, const QString &label,
                                 const std::optional<QString> &description, const QStringList &themeFontFamilies,
                                 const LumoraKitTexts &texts, QWidget *parent)
    : QWidget(parent), _theme(theme), _catalog(catalog), _themeFamilies(themeFontFamilies), _texts(texts)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new LumoraFieldLabel(theme, label, description, nullptr, this), 1);
    row->addSpacing(16);
    // Box reads _theme from the field, which the initialiser list has already bound.
    _box = new Box(*this);
    row->addWidget(_box, 0, Qt::AlignVCenter);
}

void LumoraFontField::setValue(const QString &value)
{
    _value = value;
    // The width hint depends on the family name, so the layout must ask again.
    _box->updateGeometry();
    _box->update();
}

QCoro::Task<> LumoraFontField::pick()
{
    // The field may be destroyed while the dialog is open. This guard lives in the coroutine frame
    // and must be tested before any member is used after the await.
    QPointer<LumoraFontField> self(this);
    const std::optional<QString> chosen = co_await LumoraFontPickerDialog::show(
        this, _theme, _catalog, _themeFamilies, primaryFontFamily(_value), _texts);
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
