/*
 * Declares a labelled icon button that adds an active state and two animated progress values to
 * the base control.
 */
#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QString>

class LumoraTween;

// A 32 px text button with an icon for panel headers.
class LumoraWorkspaceActionButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraWorkspaceActionButton(LumoraThemeScope &theme, const QString &label, const QString &icon,
                                QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }
    const QString &label() const { return _label; }
    // This and foregroundColor() are worked out at each call, so during a hover glide they return
    // the colour of that moment.
    QColor fillColor() const;
    QColor foregroundColor() const;
    QSize sizeHint() const override;
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    // Emitted on activation while enabled; it does not change isActive().
    void pressed();

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QString _icon;
    bool _active = false;
    // Progress from 0 to 1, made in the constructor and owned through the QObject parent.
    LumoraTween *_hover;
    LumoraTween *_press;
};
