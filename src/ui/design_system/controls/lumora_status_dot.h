#pragma once

#include <QColor>
#include <QWidget>

// A filled circle 6 px across, used inside chips and lists.
class LumoraStatusDot final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraStatusDot(const QColor &color, QWidget *parent = nullptr);

    const QColor &color() const { return _color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override { return QSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};
