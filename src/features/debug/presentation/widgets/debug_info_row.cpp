#include "features/debug/presentation/widgets/debug_info_row.h"

#include "features/debug/presentation/widgets/debug_selectable_text.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QHBoxLayout>

namespace {

constexpr int debugInfoLabelWidth = 64;

} // namespace

DebugInfoRow::DebugInfoRow(LumoraThemeScope &theme, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    _label = new LumoraText(
        theme, label, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
    _label->setFixedWidth(debugInfoLabelWidth);
    _label->setWrap(true);
    row->addWidget(_label, 0, Qt::AlignTop);
    _value = new DebugSelectableText(
        theme, value, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::primary, this);
    row->addWidget(_value, 1, Qt::AlignTop);
}

QString DebugInfoRow::label() const { return _label->text(); }
QString DebugInfoRow::value() const { return _value->text(); }
void DebugInfoRow::setValue(const QString &value) { _value->setText(value); }

#include "moc_debug_info_row.cpp"
