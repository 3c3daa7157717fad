/*
 * Stacks a caption above a control supplied by the caller and links the two for accessibility.
 */
#include "features/settings/presentation/rows/settings_field.h"

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QVBoxLayout>

SettingsField::SettingsField(LumoraThemeScope &theme, const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent), _control(control)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *caption = new LumoraText(
        theme, label, [](const LumoraTextTheme &text) { return text.labelMedium; }, LumoraTextColor::primary);
    layout->addWidget(caption);
    // The alignment keeps the control from being stretched to the field's width. Adding it to the
    // layout also makes it a child of the field.
    layout->addWidget(control, 0, Qt::AlignLeft);
    lumoraLabelControl(control, caption);
}

#include "moc_settings_field.cpp"
