#pragma once

#include "ui/design_system/controls/lumora_control.h"

// A 40 x 40 step button of the number field: the icon at 16 px in
// textPrimary at alpha 0.84, or textMuted at alpha 0.4 when disabled.
class LumoraNumberStepButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraNumberStepButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                           QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    QColor iconColor() const;
    QSize sizeHint() const override { return QSize(40, 40); }

signals:
    void pressed();

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
};
