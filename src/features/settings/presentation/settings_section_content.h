#pragma once

#include "features/settings/presentation/settings_screen_services.h"
#include "features/settings/presentation/settings_section.h"

#include <QWidget>

struct SettingsViewContext;

// The cards of one section of the settings screen.
class SettingsSectionContent final : public QWidget {
    Q_OBJECT

public:
    SettingsSectionContent(const SettingsViewContext &context, const SettingsScreenServices &services,
                           SettingsSection section, QWidget *parent = nullptr);

    SettingsSection section() const { return _section; }
    // The card widgets, top to bottom.
    const QList<QWidget *> &cards() const { return _cards; }

private:
    SettingsSection _section;
    QList<QWidget *> _cards;
};
