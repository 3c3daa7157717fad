/*
 * Combines a labelled row with a select for any equality-comparable item type. A static helper
 * builds and fills the select while the arguments for the base class are being prepared, and the
 * base class then holds it as the row's control. The row keeps no second pointer to it: the
 * accessor gets it back from the base with a cast.
 */
#pragma once

#include "features/settings/presentation/rows/settings_labeled_row.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QList>

#include <functional>

// A labelled row, centred, stacking below 560 px, whose control is a select
// of the given width over the items. A disabled row's select takes no choice.
template <std::equality_comparable T>
class SettingsSelectRow : public SettingsLabeledRow {
public:
    static constexpr int stackingWidthPx = 560;
    static constexpr int defaultControlWidth = 96;

    struct Options {
        QString label = {};
        std::optional<QString> description = std::nullopt;
        QList<T> items = {};
        std::optional<T> selected = std::nullopt;
        std::function<QString(const T &)> labelOf = {};
        std::function<void(const T &)> onChanged = {};
        bool enabled = true;
        int controlWidth = defaultControlWidth;
    };

    SettingsSelectRow(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr)
        : SettingsLabeledRow(theme,
                             {.label = options.label,
                              .description = options.description,
                              .control = buildSelect(theme, options),
                              .enabled = options.enabled,
                              .wideAlignment = Qt::AlignVCenter,
                              .stackingWidth = stackingWidthPx},
                             parent)
    {
    }

    // The cast holds because the constructor always passes the base a select from buildSelect(),
    // so the base never puts its empty placeholder there.
    LumoraSelect<T> *select() const { return static_cast<LumoraSelect<T> *>(control()); }

private:
    // Static because it runs before the base class is constructed, when the row's own members must
    // not be used.
    static LumoraSelect<T> *buildSelect(LumoraThemeScope &theme, const Options &options)
    {
        auto *select = new LumoraSelect<T>(theme, options.labelOf);
        select->setFixedWidth(options.controlWidth);
        select->setItems(options.items);
        select->setValue(options.selected);
        // A disabled row or an empty callback leaves the select without a handler, so nothing is
        // passed on to the caller.
        if (options.enabled && options.onChanged)
            select->setOnChanged(options.onChanged);
        return select;
    }
};
