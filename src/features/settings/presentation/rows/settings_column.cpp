/*
 * Stacks widgets in a vertical layout that ends in a stretch, inserting each new widget and its
 * gap just before that stretch.
 */
#include "features/settings/presentation/rows/settings_column.h"

#include <QVBoxLayout>

SettingsColumn::SettingsColumn(QWidget *parent) : QWidget(parent), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Height given beyond what the widgets need stays below the last one.
    _layout->addStretch(1);
}

SettingsColumn &SettingsColumn::add(QWidget *child, int gapBefore, Qt::Alignment alignment)
{
    const int end = _layout->count() - 1;
    // The stretch sits at this index, so 0 means there is no widget yet and the gap is dropped.
    if (end > 0 && gapBefore > 0)
        _layout->insertSpacing(end, gapBefore);
    // The count is read again because a gap may have moved the stretch: after one widget, the gap
    // goes to 1 and the child to 2.
    _layout->insertWidget(_layout->count() - 1, child, 0, alignment);
    return *this;
}

int SettingsColumn::count() const
{
    // Gaps and the stretch are layout items too, so only items that hold a widget are counted.
    int widgets = 0;
    for (int i = 0; i < _layout->count(); ++i)
        widgets += _layout->itemAt(i)->widget() ? 1 : 0;
    return widgets;
}

#include "moc_settings_column.cpp"
