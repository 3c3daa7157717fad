#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// The 40 x 40 icon area at either end of a single-line input: the icon at
// 20 px in its colour; tappable (click cursor, tapped()) when asked.
class LumoraFieldIconSlot final : public QWidget {
    Q_OBJECT
public:
    LumoraFieldIconSlot(const QString &icon, std::function<QColor()> color, QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    void setIcon(const QString &icon);
    bool isTappable() const { return _tappable; }
    void setTappable(bool tappable);

    QSize sizeHint() const override { return QSize(40, 40); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _icon;
    std::function<QColor()> _color;
    bool _tappable = false;
    bool _pressed = false;
};
