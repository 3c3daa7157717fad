#include "features/settings/presentation/rows/settings_width_box.h"

#include <QVBoxLayout>

SettingsWidthBox::SettingsWidthBox(QWidget *child, int width, QWidget *parent)
    : QWidget(parent), _child(child), _width(width)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setMaximumWidth(width);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SettingsWidthBox::sizeHint() const
{
    return {_width, QWidget::sizeHint().height()};
}

#include "moc_settings_width_box.cpp"
