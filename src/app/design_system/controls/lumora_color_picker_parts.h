#pragma once

#include "app/design_system/controls/lumora_control.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class LumoraInput;
class LumoraThemeScope;

// The checkerboard behind translucent colours: #B7BBC5 with #E4E6EB in the
// top-left and bottom-right quarters (one 2 x 2 checker over the box).
class LumoraTransparencyPattern final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraTransparencyPattern(QWidget *child = nullptr, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_child;
};

// One labelled gradient slider of the colour picker: the label and the value
// text above a 32 px area with an 8 px gradient track and a round thumb.
class LumoraColorPickerSlider final : public QWidget {
    Q_OBJECT
public:
    LumoraColorPickerSlider(LumoraThemeScope &theme, const QString &label, qreal max, QWidget *parent = nullptr);

    void setValue(qreal value);
    qreal value() const { return _value; }
    qreal maximum() const { return _max; }
    void setValueText(const QString &text);
    const QString &valueText() const { return _valueText; }
    void setGradient(const QList<QColor> &stops);
    void setThumbColor(const QColor &color);
    // The thumb's centre for the value shown.
    QPointF thumbCentre() const;
    QSize sizeHint() const override;

signals:
    void changed(qreal value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void report(qreal x);
    qreal areaTop() const;

    LumoraThemeScope &_theme;
    QString _label;
    QString _valueText;
    qreal _max;
    qreal _value = 0;
    QList<QColor> _stops;
    QColor _thumb;
    bool _dragging = false;
};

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

// The preview strip of the colour picker: the colour over the transparency
// pattern with the hex entry on it, its text white on dark colours and black
// on light ones.
class LumoraColorPickerPreview final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraColorPickerPreview(LumoraThemeScope &theme, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    const QColor &color() const { return _color; }
    LumoraInput *hexInput() const { return _hex; }
    // The text colour of the entry on this colour.
    QColor entryColor() const;
    QSize sizeHint() const override { return QSize(400, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QColor _color;
    LumoraInput *_hex;
};
