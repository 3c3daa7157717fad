/*
 * Adapts the generic select row to integers by supplying decimal labels and wrapping the callback;
 * the base class does the rest.
 */
#include "features/settings/presentation/rows/settings_number_select_row.h"

// The wrapper around onChanged is itself never empty, so the base class's check for a missing
// callback always passes. That is why the wrapper tests the inner callback: calling an empty
// std::function would throw.
SettingsNumberSelectRow::SettingsNumberSelectRow(LumoraThemeScope &theme, const QString &label,
                                                 const std::optional<QString> &description, int value,
                                                 const QList<int> &options, bool enabled,
                                                 std::function<void(int)> onChanged, QWidget *parent)
    : SettingsSelectRow<int>(theme,
                             {.label = label,
                              .description = description,
                              .items = options,
                              .selected = value,
                              .labelOf = [](const int &number) { return QString::number(number); },
                              .onChanged = [onChanged = std::move(onChanged)](
                                               const int &number) { if (onChanged) onChanged(number); },
                              .enabled = enabled},
                             parent)
{
}
