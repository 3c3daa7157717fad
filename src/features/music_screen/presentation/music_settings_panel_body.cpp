#include "features/music_screen/presentation/music_settings_panel_body.h"

#include <QVBoxLayout>

MusicSettingsPanelBody::MusicSettingsPanelBody(const QList<QWidget *> &sections, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionGap);
    for (QWidget *section : sections)
        column->addWidget(section);
    column->addStretch(1);
}

#include "moc_music_settings_panel_body.cpp"
