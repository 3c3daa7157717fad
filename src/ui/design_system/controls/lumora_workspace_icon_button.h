#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QString>

class LumoraTween;

// The round 32 px icon button of panel headers. Active buttons wear the accent.
// With fireOnPress it acts on the pointer press itself (before release, also
// when the press turns into a drag) instead of on a completed tap.
class LumoraWorkspaceIconButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraWorkspaceIconButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                              QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }
    void setFireOnPress(bool fireOnPress) { _fireOnPress = fireOnPress; }
    void setIcon(const QString &icon);
    QColor fillColor() const;
    QColor iconColor() const;
    qreal drawnScale() const;
    QSize sizeHint() const override { return QSize(32, 32); }

signals:
    void pressed();

protected:
    void activate() override;
    void stateChanged() override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    bool _active = false;
    bool _fireOnPress = false;
    LumoraTween *_hover;
    LumoraTween *_press;
};
