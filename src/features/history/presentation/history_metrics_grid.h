#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class LumoraThemeScope;

// One counter tile: an icon asset, a translated label and the value.
struct HistoryMetric {
    QString icon;
    QString label;
    qint64 value = 0;
};

// The counters of a session as tiles: three columns from 720 px of width,
// two below, 8 px between tiles and rows, in list order.
class HistoryMetricsGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideWidth = 720;
    static constexpr int gap = 8;
    static constexpr int tileHeight = 60;

    HistoryMetricsGrid(LumoraThemeScope &theme, QList<HistoryMetric> metrics, QWidget *parent = nullptr);

    static int columnsFor(int width) { return width >= wideWidth ? 3 : 2; }
    static qreal tileWidthFor(int width)
    {
        const int columns = columnsFor(width);
        return (width - (columns - 1) * gap) / static_cast<qreal>(columns);
    }
    // Where tile `index` sits at `width`.
    static QRectF tileRect(int index, int width);

    const QList<HistoryMetric> &metrics() const { return _metrics; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QList<HistoryMetric> _metrics;
};
