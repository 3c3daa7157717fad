#include "ui/design_system/controls/lumora_text_field.h"

#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QVBoxLayout>

LumoraTextField::LumoraTextField(LumoraThemeScope &theme, const std::optional<QString> &label, int maxLines,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (label) {
        _label = new LumoraText(
            theme, *label, [](const LumoraTextTheme &t) { return t.labelMedium; }, LumoraTextColor::primary, this);
        column->addWidget(_label);
        column->addSpacing(8);
    }
    _input = new LumoraInput(theme, maxLines, this);
    _input->setHorizontalPadding(12);
    _input->setTextAlignment(Qt::AlignLeft);
    column->addWidget(_input);
    // The caption names the field (never its placeholder or its text), also
    // one its owner writes later; the editor takes the focus, so a screen
    // reader reads it there.
    if (_label)
        _input->setLabelledBy(_label);
    // Focusing the field puts the caret in it; what brings the focus into
    // view shows the caption with it.
    setFocusProxy(_input);
}

#include "moc_lumora_text_field.cpp"
