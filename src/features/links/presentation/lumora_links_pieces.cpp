/*
 * Small building blocks for the links editor: a titled card, muted text, a column, a gap and a
 * labelled switch row. The free-standing pieces are returned without a parent, so the caller has
 * to place them in a layout or parent them. Inside, the layouts take over the widgets added to
 * them.
 */
#include "features/links/presentation/lumora_links_pieces.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QWidget *LumoraLinksPieces::group(LumoraThemeScope &theme, const QString &title, const QString &subtitle, QWidget *child)
{
    auto *card = new LumoraCard(theme);
    auto *inside = new QWidget;
    auto *layout = new QVBoxLayout(inside);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new LumoraSectionTitle(theme, title, subtitle));
    layout->addWidget(child);
    card->setContent(inside);
    return card;
}

// Wrapping alone would still leave the label a minimum width taken from its text. The explicit
// minimum of 1 lets a narrow panel shrink it and wrap further.
LumoraText *LumoraLinksPieces::muted(LumoraThemeScope &theme, const QString &text)
{
    auto *label = new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::muted);
    label->setWrap(true);
    label->setMinimumWidth(1);
    return label;
}

// Items are stacked in list order and become children of the new widget; an empty list gives an
// empty widget.
QWidget *LumoraLinksPieces::column(int spacing, const QList<QWidget *> &items)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item);
    return widget;
}

// Only the height is fixed, so the width still follows the layout.
QWidget *LumoraLinksPieces::gap(int height)
{
    auto *spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

LumoraLinksSwitchRow::LumoraLinksSwitchRow(LumoraThemeScope &theme, const QString &label, bool value,
                                           std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), _switch(new LumoraSwitch(theme))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *text = new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                LumoraTextColor::primary);
    text->setWrap(true);
    text->setMinimumWidth(1);
    // The stretch of 1 gives the label the spare width and keeps the switch at the right edge.
    row->addWidget(text, 1);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    // Set before the signal is connected, so the initial value cannot reach the callback as a user
    // change.
    _switch->setValue(value);
    _switch->setAccessibleName(label);
    connect(_switch, &LumoraSwitch::changed, this, [onChanged = std::move(onChanged)](bool requested) {
        onChanged(requested);
    });
}

void LumoraLinksSwitchRow::setValue(bool value) { _switch->setValue(value); }

#include "moc_lumora_links_pieces.cpp"
