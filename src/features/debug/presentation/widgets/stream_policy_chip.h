#pragma once

#include <QColor>
#include <QWidget>

class LumoraThemeScope;

// A fully rounded pill with a label in the given colour on a faint fill of it.
class StreamPolicyChip final : public QWidget {
    Q_OBJECT

public:
    StreamPolicyChip(LumoraThemeScope &theme, const QString &label, const QColor &color, QWidget *parent = nullptr);

    QString label() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    LumoraThemeScope &_theme;
    QString _label;
    QColor _color;
};
