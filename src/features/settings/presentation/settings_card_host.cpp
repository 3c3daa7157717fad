#include "features/settings/presentation/settings_card_host.h"

#include <QVBoxLayout>

SettingsCardHost::SettingsCardHost(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsCardHost::rebuild()
{
    QWidget *fresh = build();
    if (_content) {
        layout()->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = fresh;
    layout()->addWidget(fresh);
    ++_builds;
}

#include "moc_settings_card_host.cpp"
