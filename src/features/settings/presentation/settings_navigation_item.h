#pragma once

#include "features/settings/presentation/settings_section.h"
#include "ui/design_system/controls/lumora_control.h"

#include <functional>

class LumoraTween;

// One section in the side navigation: its icon and label in a 40 px row.
// The selected item is tinted with the accent; others show a hover fill.
class SettingsNavigationItem final : public LumoraControl {
    Q_OBJECT

public:
    SettingsNavigationItem(LumoraThemeScope &theme, SettingsSection section, QString label, bool selected,
                           std::function<void()> onTap, QWidget *parent = nullptr);

    SettingsSection section() const { return _section; }
    bool isSelected() const { return _selected; }
    const QString &label() const { return _label; }
    QColor background() const;
    QSize sizeHint() const override { return {200, 40}; }
    // A button named by its label, selected (as the rail's items are) while
    // its section is shown.
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsSection _section;
    QString _label;
    bool _selected;
    std::function<void()> _onTap;
    LumoraTween *_hover;
};
