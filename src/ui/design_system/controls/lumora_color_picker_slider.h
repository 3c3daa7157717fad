#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class LumoraThemeScope;

// One labelled gradient slider of the colour picker: the label and the value
// text above a 32 px area with an 8 px gradient track and a round thumb.
// Assistive technology reads a slider named by its label, the value text as
// its value, within [0, max].
class LumoraColorPickerSlider final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    LumoraColorPickerSlider(LumoraThemeScope &theme, const QString &label, qreal max, QWidget *parent = nullptr);

    void setValue(qreal value);
    qreal value() const { return _value; }
    qreal maximum() const { return _max; }
    const QString &label() const { return _label; }
    void setValueText(const QString &text);
    const QString &valueText() const { return _valueText; }
    void setGradient(const QList<QColor> &stops);
    void setThumbColor(const QColor &color);
    // The thumb's centre for the value shown.
    QPointF thumbCentre() const;
    QSize sizeHint() const override;

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessibleRequestValue(double value) override;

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
