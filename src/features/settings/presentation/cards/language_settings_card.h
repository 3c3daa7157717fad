#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

class LumoraLocalization;
struct SettingsViewContext;
template <std::equality_comparable T>
class LumoraSelect;

// The interface language: a select over the supported languages, each
// named in its own language. Rebuilds when the language changes.
class LanguageSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    LanguageSettingsCard(const SettingsViewContext &context, LumoraLocalization &localization,
                         QWidget *parent = nullptr);

    LumoraSelect<QString> *select() const { return _select; }
    // The code the select shows for the current language ("en" when unknown).
    QString selectedCode() const;

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<LumoraLocalization> _localization;
    QPointer<LumoraSelect<QString>> _select;
};
