#pragma once

#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

#include <optional>

class LumoraChip;
class LumoraThemeScope;
class Translator;
class WidgetStepSliderSetting;
struct WidgetStudioContext;

// The editor of a TikTok ranking: a card with the title, a "TikTok" chip and
// the number of leading viewers listed (1 to 20).
class RankingWidgetSettingsEditor : public QWidget, public WidgetSettingsEditorUpdates {
    Q_OBJECT

public:
    static constexpr int minVisibleCount = 1;
    static constexpr int maxVisibleCount = 20;

    bool showSettings(const WidgetSettingsPtr &settings);

    bool updateInputs(const WidgetSettingsEditorInputs &inputs) override;
    WidgetStepSliderSetting *visibleCount() const { return _visibleCount; }
    LumoraChip *platformChip() const { return _chip; }
    QString title() const { return _title; }

protected:
    struct Texts {
        QString title;
        QString subtitle;
        QString countCaption;
    };

    RankingWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator, const Texts &texts,
                                int visibleCount, std::function<void(int)> onVisibleCount,
                                WidgetEditorSharedSections sections, QWidget *parent);
    // The count of settings of this editor's class, none for another class.
    virtual std::optional<int> visibleCountOf(const WidgetSettingsPtr &settings) const = 0;

private:
    QString _title;
    LumoraChip *_chip = nullptr;
    WidgetStepSliderSetting *_visibleCount = nullptr;
};

class TopLikersWidgetSettingsEditor final : public RankingWidgetSettingsEditor {
    Q_OBJECT

public:
    TopLikersWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                  const TopLikersWidgetSettings &settings,
                                  std::function<void(const TopLikersWidgetSettings &)> onChanged,
                                  WidgetEditorSharedSections sections, QWidget *parent = nullptr);

protected:
    std::optional<int> visibleCountOf(const WidgetSettingsPtr &settings) const override;
};

class TopDonatorsWidgetSettingsEditor final : public RankingWidgetSettingsEditor {
    Q_OBJECT

public:
    TopDonatorsWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                    const TopDonatorsWidgetSettings &settings,
                                    std::function<void(const TopDonatorsWidgetSettings &)> onChanged,
                                    WidgetEditorSharedSections sections, QWidget *parent = nullptr);

    // The text of `key`, or `fallback` when no language has one for it.
    static QString _translated(const Translator &translator, const QString &key, const QString &fallback);

protected:
    std::optional<int> visibleCountOf(const WidgetSettingsPtr &settings) const override;
};

// The editor of the top likers or top donators settings given.
QWidget *makeRankingWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs);
