#pragma once

#include <QList>
#include <optional>
#include <QString>

struct SettingsViewContext;

// The AI assistant card's texts of its choices.
QString summaryPersonalityLabel(const SettingsViewContext &context, const QString &id);
QString summaryLanguageName(const SettingsViewContext &context, const QString &code);
// For "auto" the interface language's name inside the "interface language"
// text; any other code its own name.
QString summaryLanguageLabel(const SettingsViewContext &context, const QString &code,
                             const QString &interfaceLanguageCode);
// The option itself when offered, else the nearest one (the earlier on a tie).
int normalizedSummaryOption(int value, const QList<int> &options);
// The latest result's provider ("unknown" without one), with its model after
// " · " when the model is not blank.
QString summaryProviderLabel(const std::optional<QString> &provider, const std::optional<QString> &model);
