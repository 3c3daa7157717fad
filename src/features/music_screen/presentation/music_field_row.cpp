/*
 * Swaps its layout whenever its width crosses wideFrom. With wideFrom at 620, a width of 620 gives
 * the single row and 619 the wrapped one.
 */
#include "features/music_screen/presentation/music_field_row.h"

#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>

MusicFieldRow::MusicFieldRow(const QList<QWidget *> &fields, int wideFrom, int narrowWidth, QWidget *parent)
    : QWidget(parent), _fields(fields), _wideFrom(wideFrom), _narrowWidth(narrowWidth)
{
    for (QWidget *field : fields)
        field->setParent(this);
    arrange(true);
}

void MusicFieldRow::arrange(bool wide)
{
    // Each resize comes through here, so the layout is rebuilt only when the arrangement really
    // changes.
    if (_arranged && wide == _wide)
        return;
    _arranged = true;
    _wide = wide;
    // A widget holds one layout at a time, so the old one goes first; deleting a layout leaves its
    // widgets alive.
    delete _layout;
    if (wide) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (QWidget *field : std::as_const(_fields)) {
            // The narrow arrangement fixes both the minimum and the maximum width; both are lifted
            // so the fields can stretch again.
            field->setMinimumWidth(0);
            field->setMaximumWidth(QWIDGETSIZE_MAX);
            row->addWidget(field, 1);
        }
        _layout = row;
    } else {
        auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 12, 12, this);
        for (QWidget *field : std::as_const(_fields)) {
            if (_narrowWidth > 0)
                field->setFixedWidth(_narrowWidth);
            wrap->addWidget(field);
        }
        _layout = wrap;
    }
}

void MusicFieldRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= _wideFrom);
}

#include "moc_music_field_row.cpp"
