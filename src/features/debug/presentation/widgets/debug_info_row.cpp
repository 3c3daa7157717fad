/*
 * Lays out a muted label beside a selectable value. The constructor measures the label's widest
 * word and fixes the label column to it, within the minimum and maximum widths, while the value
 * takes the rest of the row. Rows built separately can differ in label width until align() is
 * called over their list.
 */
#include "features/debug/presentation/widgets/debug_info_row.h"

#include "features/debug/presentation/widgets/debug_selectable_text.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetrics>

#include <algorithm>
#include <QHBoxLayout>
#include <QRegularExpression>

namespace {

// The column a label needs so that no word of it is broken.
int labelWidthFor(LumoraThemeScope &theme, const QString &label)
{
    const QFontMetrics metrics(theme.font(theme.textTheme().bodySmall));
    int widest = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Words of 40 and 90 px give 98; a lone 40 px word gives 48, raised to 64; a 170 px word gives
    // 178, cut to 160.
    for (const QString &word : label.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // A little air between the label and the value. Text without blanks
    // (Japanese) is one long "word": beyond the cap it wraps anywhere, as
    // such text may.
    return std::clamp(widest + 8, DebugInfoRow::minimumLabelWidth, DebugInfoRow::maximumLabelWidth);
}

} // namespace

DebugInfoRow::DebugInfoRow(LumoraThemeScope &theme, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    _label = new LumoraText(
        theme, label, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
    _label->setFixedWidth(labelWidthFor(theme, label));
    _label->setWrap(true);
    row->addWidget(_label, 0, Qt::AlignTop);
    _value = new DebugSelectableText(
        theme, value, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::primary, this);
    row->addWidget(_value, 1, Qt::AlignTop);
}

QString DebugInfoRow::label() const { return _label->text(); }
QString DebugInfoRow::value() const { return _value->text(); }
void DebugInfoRow::setValue(const QString &value) { _value->setText(value); }
int DebugInfoRow::labelWidth() const { return _label->minimumWidth(); }
void DebugInfoRow::setLabelWidth(int width) { _label->setFixedWidth(width); }

// Reads the fixed width, which is set even before the first layout. Label columns of 64, 98 and 80
// all become 98. A second call starts from the widened columns, so it does not narrow them.
void DebugInfoRow::align(const QList<DebugInfoRow *> &rows)
{
    int widest = minimumLabelWidth;
    for (const DebugInfoRow *row : rows)
        widest = std::max(widest, row->_label->minimumWidth());
    for (DebugInfoRow *row : rows)
        row->setLabelWidth(widest);
}

#include "moc_debug_info_row.cpp"
