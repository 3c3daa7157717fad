/*
 * Builds a heading row once, in the constructor: a column with the title and optional subtitle,
 * which takes the spare width, then an optional trailing widget. The layouts do the rest, and
 * there is no way here to change the texts later.
 */
#include "ui/design_system/controls/lumora_section_title.h"

#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LumoraSectionTitle::LumoraSectionTitle(LumoraThemeScope &theme, const QString &title,
                                       const std::optional<QString> &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *heading = new LumoraText(
        theme, title, [](const LumoraTextTheme &t) { return t.titleMedium.withWeight(600); }, LumoraTextColor::primary,
        this);
    heading->setWrap(true);
    heading->setObjectName(QStringLiteral("title"));
    column->addWidget(heading);
    // Tests for presence, not content: an empty string still adds the gap and a label.
    if (subtitle) {
        column->addSpacing(4);
        auto *sub = new LumoraText(
            theme, *subtitle, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
            LumoraTextColor::muted, this);
        sub->setWrap(true);
        sub->setObjectName(QStringLiteral("subtitle"));
        column->addWidget(sub);
    }
    // Takes up spare height below the texts, so they stay at the top beside a taller trailing
    // widget.
    column->addStretch(0);
    row->addLayout(column, 1);
    if (trailing) {
        // The title takes ownership of the trailing widget, which is deleted with it.
        trailing->setParent(this);
        row->addSpacing(12);
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
}

#include "moc_lumora_section_title.cpp"
