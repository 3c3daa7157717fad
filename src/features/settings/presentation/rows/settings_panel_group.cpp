/*
 * Puts the given widgets in one column in list order; the layout makes them children of the group,
 * which then owns them.
 */
#include "features/settings/presentation/rows/settings_panel_group.h"

#include <QVBoxLayout>

SettingsPanelGroup::SettingsPanelGroup(const QList<QWidget *> &children, int spacing, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
}

#include "moc_settings_panel_group.cpp"
