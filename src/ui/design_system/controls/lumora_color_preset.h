#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QColor>

// One round preset swatch: the colour in a 32 px circle inside a 2 px ring,
// the accent with 2 px of space when selected, borderStrong otherwise.
class LumoraColorPreset final : public LumoraControl {
    Q_OBJECT
public:
    LumoraColorPreset(LumoraThemeScope &theme, const QColor &color, QWidget *parent = nullptr);

    const QColor &color() const { return _color; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return QSize(40, 40); }

signals:
    void tapped();

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    bool _selected = false;
};
