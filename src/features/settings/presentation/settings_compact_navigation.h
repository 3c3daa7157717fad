#pragma once

#include "features/settings/presentation/settings_section.h"

#include <QWidget>

#include <functional>

struct SettingsViewContext;
template <std::equality_comparable T>
class LumoraSelect;

// The navigation of a narrow settings page: a caption and a select over the
// sections, each read as "<group> · <section>".
class SettingsCompactNavigation final : public QWidget {
    Q_OBJECT

public:
    SettingsCompactNavigation(const SettingsViewContext &context, SettingsSection current,
                              std::function<void(SettingsSection)> onSelect, bool developerToolsVisible,
                              QWidget *parent = nullptr);

    LumoraSelect<SettingsSection> *select() const { return _select; }

private:
    LumoraSelect<SettingsSection> *_select;
};
