/*
 * Paints a set of metrics as tiles in a grid whose number of columns follows the width. The tiles
 * are not widgets: tileRect computes each place from index and width, heightForWidth reserves the
 * matching height, and paintEvent draws them. All three rely on columnsFor, so the reserved height
 * and the drawn rows agree.
 */
#include "features/history/presentation/history_metrics_grid.h"

#include "features/history/presentation/history_format.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

HistoryMetricsGrid::HistoryMetricsGrid(LumoraThemeScope &theme, QList<HistoryMetric> metrics, QWidget *parent)
    : QWidget(parent), _theme(theme), _metrics(std::move(metrics))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets the parent layout ask heightForWidth, as a narrower grid may need more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Fills row by row: with three columns, index 4 falls in row 1, column 1, both counted from 0.
QRectF HistoryMetricsGrid::tileRect(int index, int width)
{
    const int columns = columnsFor(width);
    const qreal tile = tileWidthFor(width);
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(column * (tile + gap), row * (tileHeight + gap), tile, tileHeight);
}

int HistoryMetricsGrid::heightForWidth(int width) const
{
    // Without this, no rows would give a negative height of one gap.
    if (_metrics.isEmpty())
        return 0;
    // Rounds up to whole rows: 7 metrics in 3 columns need (7 + 2) / 3 = 3 rows, with 2 gaps
    // between them.
    const int rows = static_cast<int>((_metrics.size() + columnsFor(width) - 1) / columnsFor(width));
    return rows * tileHeight + (rows - 1) * gap;
}

QSize HistoryMetricsGrid::sizeHint() const { return QSize(wideWidth, heightForWidth(wideWidth)); }

QSize HistoryMetricsGrid::minimumSizeHint() const { return QSize(240, heightForWidth(240)); }

void HistoryMetricsGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colours and fonts are read at each paint, so a theme change needs nothing but a repaint.
    const LumoraWorkspacePalette workspace = LumoraWorkspacePalette::resolve(_theme.theme());
    const QFont valueFont = [&] {
        LumoraTextStyle style = _theme.textTheme().titleMedium.withWeight(800);
        style.letterSpacing = -0.2;
        return _theme.font(style);
    }();
    const QFont labelFont = _theme.font(_theme.textTheme().bodySmall.withWeight(500));
    for (int i = 0; i < _metrics.size(); ++i) {
        const HistoryMetric &metric = _metrics.at(i);
        // The inset keeps the 1 px outline inside the tile.
        const QRectF tile = tileRect(i, width()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(workspace.divider, 1));
        painter.setBrush(workspace.raisedSurface);
        painter.drawRoundedRect(tile, 12, 12);
        const QRectF iconTile(tile.left() + 12, tile.center().y() - 16, 32, 32);
        QColor tint = _theme.accent();
        tint.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(iconTile, 9, 9);
        paintLumoraIcon(painter, iconTile.adjusted(8, 8, -8, -8), metric.icon, _theme.accent());
        const qreal textLeft = iconTile.right() + 12;
        // What remains after the icon and a 10 px right margin; longer texts end in an ellipsis.
        const qreal textWidth = tile.right() - 10 - textLeft;
        painter.setFont(valueFont);
        painter.setPen(_theme.palette().textPrimary);
        const QFontMetricsF valueMetrics(valueFont);
        const QFontMetricsF labelMetrics(labelFont);
        const qreal block = valueMetrics.height() + labelMetrics.height();
        // Value and label are centred in the tile as one block.
        const qreal top = tile.center().y() - block / 2;
        painter.drawText(QRectF(textLeft, top, textWidth, valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         valueMetrics.elidedText(formatHistoryNumber(metric.value), Qt::ElideRight, textWidth));
        painter.setFont(labelFont);
        painter.setPen(workspace.mutedForeground);
        painter.drawText(QRectF(textLeft, top + valueMetrics.height(), textWidth, labelMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, labelMetrics.elidedText(metric.label, Qt::ElideRight, textWidth));
    }
}

#include "moc_history_metrics_grid.cpp"
