#include "features/music_screen/presentation/music_service_connection_surface.h"

#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

MusicServiceConnectionSurface::MusicServiceConnectionSurface(LumoraThemeScope &theme, const QString &icon,
                                                             const QColor &accent, QWidget *info, QWidget *actions,
                                                             QWidget *parent)
    : QWidget(parent), _theme(theme), _info(info), _actions(actions)
{
    auto *tile = new LumoraIconTile(theme, icon, 40, 20);
    tile->setColor(accent);
    _tile = tile;
    _head = new QWidget(this);
    _headRow = new QHBoxLayout(_head);
    _headRow->setContentsMargins(0, 0, 0, 0);
    _headRow->setSpacing(14);
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(16, 16, 16, 16);
    arrange(true);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void MusicServiceConnectionSurface::arrange(bool wide)
{
    _wide = wide;
    while (_layout->count() > 0)
        delete _layout->takeAt(0);
    while (_headRow->count() > 0)
        delete _headRow->takeAt(0);
    if (wide) {
        _head->hide();
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->setSpacing(14);
        _layout->addWidget(_tile, 0, Qt::AlignTop);
        _layout->addWidget(_info, 3);
        // Beside the info the actions keep their full labels; the info gives way.
        _actions->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        _layout->addWidget(_actions, 2, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        _headRow->addWidget(_tile, 0, Qt::AlignTop);
        _headRow->addWidget(_info, 1);
        _head->show();
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->setSpacing(12);
        _layout->addWidget(_head);
        _actions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        _layout->addWidget(_actions);
    }
}

void MusicServiceConnectionSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideFrom;
    if (wide != _wide)
        arrange(wide);
}

void MusicServiceConnectionSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _theme.accent();
    fill.setAlphaF(0.05);
    QColor border = _theme.accent();
    border.setAlphaF(0.22);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, _theme.palette().surfaceRaised);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

#include "moc_music_service_connection_surface.cpp"
