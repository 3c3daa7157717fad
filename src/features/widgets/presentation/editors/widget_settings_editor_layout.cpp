/*
 * Supplies the common building blocks of the settings editors: a content card, a switch row and
 * the outer column. widgetSwitchRow and showWidgetSwitchRow belong together, as the second relies
 * on the control type the first puts in the row.
 */
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"

#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_switch.h"

#include <QVBoxLayout>

LumoraCard *widgetEditorContentCard(LumoraThemeScope &theme, const QList<QWidget *> &sections)
{
    auto *card = new LumoraCard(theme);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *section : sections)
        layout->addWidget(section);
    card->setContent(column);
    return card;
}

WidgetSettingRow *widgetSwitchRow(LumoraThemeScope &theme, const QString &title, const QString &description,
                                  std::function<void(bool)> onChanged)
{
    auto *toggle = new LumoraSwitch(theme);
    toggle->setAccessibleName(title);
    auto *row = new WidgetSettingRow(theme, title, description, toggle);
    // onChanged is called without a check, so callers must pass a function that is not empty. With
    // the row as context, the connection ends when the row is destroyed.
    QObject::connect(toggle, &LumoraSwitch::changed, row,
                     [onChanged = std::move(onChanged)](bool requested) { onChanged(requested); });
    return row;
}

void showWidgetSwitchRow(WidgetSettingRow *row, bool value, bool enabled)
{
    // An unchecked cast: a row holding any other kind of control would be undefined behaviour
    // here.
    auto *toggle = static_cast<LumoraSwitch *>(row->control());
    toggle->setValue(value);
    toggle->setEnabled(enabled);
    // The row is touched only when its state really changes.
    if (row->isRowEnabled() != enabled)
        row->setRowEnabled(enabled);
}

void placeWidgetEditorSections(QWidget *editor, const QList<QWidget *> &sections)
{
    // For example, {content, null, zoom, null} becomes {content, zoom}.
    QList<QWidget *> given;
    for (QWidget *section : sections)
        if (section)
            given.append(section);
    auto *layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WidgetEditorGroup(given));
    // The stretch takes the spare height, which keeps the group at the top.
    layout->addStretch(1);
}
