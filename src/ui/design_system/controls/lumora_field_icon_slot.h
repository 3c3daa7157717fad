#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// The 40 x 40 icon area at either end of a single-line input: the icon at
// 20 px in its colour; tappable (click cursor, tapped()) when asked. A
// tappable slot is a button to assistive technology, named by its owner
// (setAccessibleName: "Clear"); otherwise it is a picture.
class LumoraFieldIconSlot final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    LumoraFieldIconSlot(const QString &icon, std::function<QColor()> color, QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    void setIcon(const QString &icon);
    bool isTappable() const { return _tappable; }
    void setTappable(bool tappable);

    QSize sizeHint() const override { return QSize(40, 40); }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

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
