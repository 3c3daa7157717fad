#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>
#include <QString>

#include <optional>

class LumoraChip;
class SettingsSelectableText;
class SettingsSummaryPort;
struct SettingsViewContext;

// The latest AI summary with its provider and model, 12 px below the panel
// before it; empty (taking no space) while there is no summary. Built anew
// when the summary, its provider or its model changed, not on every move of
// the summary's live state (once a frame while chat flows).
class SummaryLastResultPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    SummaryLastResultPanel(const SettingsViewContext &context, SettingsSummaryPort &summary, QWidget *parent = nullptr);

    bool isShown() const { return _text != nullptr; }
    LumoraChip *providerChip() const { return _chip; }
    SettingsSelectableText *summaryText() const { return _text; }

public Q_SLOTS:
    void refresh();

protected:
    QWidget *build() override;

private:
    struct Shown {
        std::optional<QString> text;
        std::optional<QString> provider;
        std::optional<QString> model;
        bool operator==(const Shown &) const = default;
    };
    Shown shown() const;

    const SettingsViewContext &_context;
    QPointer<SettingsSummaryPort> _summary;
    LumoraChip *_chip = nullptr;
    SettingsSelectableText *_text = nullptr;
    Shown _drawn;
};
