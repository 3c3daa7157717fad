#pragma once

#include <QWidget>

// Holds a control at a given width, narrower only when its place is: the
// 480 px selects and fields of the speech panels stand in one.
class SettingsWidthBox final : public QWidget {
    Q_OBJECT

public:
    SettingsWidthBox(QWidget *child, int width, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    QSize sizeHint() const override;

private:
    QWidget *_child;
    int _width;
};
