#pragma once

#include "features/settings/presentation/settings_section.h"

#include <QList>
#include <QWidget>

#include <functional>

class LumoraThemeScope;
class SettingsNavigationItem;
struct SettingsViewContext;

// The side navigation of a wide settings page: the groups in their order
// with their sections, in a 224 px box that scrolls by itself. The
// developers' group is left out while developer tools are hidden.
class SettingsNavigationPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxWidth = 224;

    SettingsNavigationPanel(const SettingsViewContext &context, SettingsSection current,
                            std::function<void(SettingsSection)> onSelect, bool developerToolsVisible,
                            QWidget *parent = nullptr);

    const QList<SettingsNavigationItem *> &items() const { return _items; }
    const QStringList &groupLabels() const { return _groups; }
    SettingsNavigationItem *item(SettingsSection section) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QList<SettingsNavigationItem *> _items;
    QStringList _groups;
};
