/*
 * Lays out a caption as a row, with the label and an optional reset element, above an optional
 * description. Both texts wrap, so the caption grows in height when it gets narrow.
 */
#include "ui/design_system/controls/lumora_field_label.h"

#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LumoraFieldLabel::LumoraFieldLabel(LumoraThemeScope &theme, const QString &label,
                                   const std::optional<QString> &description, QWidget *resetAction, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    _label = new LumoraText(
        theme, label, [](const LumoraTextTheme &t) { return t.labelMedium; }, LumoraTextColor::primary, this);
    _label->setWrap(true);
    // Stretch 1 hands the label the spare width, which pushes the reset element to the right edge.
    row->addWidget(_label, 1);
    if (resetAction) {
        // The caption takes ownership of the element handed in.
        resetAction->setParent(this);
        row->addSpacing(8);
        row->addWidget(resetAction, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    if (description) {
        // Created only when a description is given; otherwise descriptionText() stays null.
        _description = new LumoraText(
            theme, *description, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
            LumoraTextColor::muted, this);
        _description->setWrap(true);
        column->addSpacing(4);
        column->addWidget(_description);
    }
}

#include "moc_lumora_field_label.cpp"
