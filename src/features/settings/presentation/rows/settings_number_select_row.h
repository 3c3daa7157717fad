#pragma once

#include "features/settings/presentation/rows/settings_select_row.h"

// A select row over whole numbers, each option labelled in decimal.
class SettingsNumberSelectRow final : public SettingsSelectRow<int> {
public:
    SettingsNumberSelectRow(LumoraThemeScope &theme, const QString &label, const std::optional<QString> &description,
                            int value, const QList<int> &options, bool enabled, std::function<void(int)> onChanged,
                            QWidget *parent = nullptr);
};
