#pragma once

#include "features/widgets/domain/widget_settings.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LumoraCard;
class LumoraThemeScope;
class QWidget;
class WidgetSettingRow;

// The settings an editor shows and the controls that follow them: each
// control reads the settings when it is made and again whenever new settings
// arrive, so the editor changes in place instead of being built anew. An
// edit hands a new value to onChanged; the new value comes back through
// show() once the owner took it.
template <typename Settings>
class WidgetSettingsBinding final {
public:
    using OnChanged = std::function<void(const Settings &)>;
    using Refresh = std::function<void(const Settings &)>;

    WidgetSettingsBinding(Settings settings, OnChanged onChanged)
        : _settings(std::move(settings)), _onChanged(std::move(onChanged))
    {
    }
    WidgetSettingsBinding(const WidgetSettingsBinding &) = delete;
    WidgetSettingsBinding &operator=(const WidgetSettingsBinding &) = delete;

    const Settings &settings() const { return _settings; }
    void change(const Settings &next) const
    {
        if (_onChanged)
            _onChanged(next);
    }
    // Runs `refresh` now and after every new value.
    void follow(Refresh refresh)
    {
        refresh(_settings);
        _refreshers.push_back(std::move(refresh));
    }
    void show(const Settings &settings)
    {
        _settings = settings;
        for (const Refresh &refresh : _refreshers)
            refresh(_settings);
    }

private:
    Settings _settings;
    OnChanged _onChanged;
    std::vector<Refresh> _refreshers;
};

// Hands an edited value of a settings class to the host's onChange.
template <typename Settings>
std::function<void(const Settings &)> widgetSettingsReporter(std::function<void(WidgetSettingsPtr)> onChange)
{
    if (!onChange)
        return {};
    return [onChange = std::move(onChange)](const Settings &next) { onChange(std::make_shared<const Settings>(next)); };
}

// The sections the settings host built for an editor, which the editor
// places where its layout says; a section that is not given is null.
struct WidgetEditorSharedSections {
    QWidget *theme = nullptr;
    QWidget *zoom = nullptr;
    QWidget *appearance = nullptr;
};

// A content card of a settings editor: `sections` stacked in the card's
// padding, 12 px apart.
LumoraCard *widgetEditorContentCard(LumoraThemeScope &theme, const QList<QWidget *> &sections);

// A setting row with a switch; a tap reports the opposite of the value shown.
WidgetSettingRow *widgetSwitchRow(LumoraThemeScope &theme, const QString &title, const QString &description,
                                  std::function<void(bool)> onChanged);
// Shows `value` on a row made by widgetSwitchRow; a disabled row is dimmed
// and its switch does not react.
void showWidgetSwitchRow(WidgetSettingRow *row, bool value, bool enabled = true);

// Lays out an editor: the sections that are given (not null), in order, in a
// WidgetEditorGroup at the top of the editor.
void placeWidgetEditorSections(QWidget *editor, const QList<QWidget *> &sections);
