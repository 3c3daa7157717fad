#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

class LumoraChip;
class SettingsSelectableText;
class SettingsSummaryPort;
struct SettingsViewContext;

// The latest AI summary with its provider and model, 12 px below the panel
// before it; empty (taking no space) while there is no summary. Rebuilds on
// the summary runtime revision.
class SummaryLastResultPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    SummaryLastResultPanel(const SettingsViewContext &context, SettingsSummaryPort &summary, QWidget *parent = nullptr);

    bool isShown() const { return _text != nullptr; }
    LumoraChip *providerChip() const { return _chip; }
    SettingsSelectableText *summaryText() const { return _text; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSummaryPort> _summary;
    LumoraChip *_chip = nullptr;
    SettingsSelectableText *_text = nullptr;
};
