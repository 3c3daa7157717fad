#pragma once

#include "features/settings/presentation/rows/settings_box.h"
#include "ui/design_system/controls/lumora_chip.h"

#include <QString>

#include <functional>
#include <optional>

class LumoraSvgIcon;
class LumoraText;
class QVBoxLayout;

// One speech provider in the providers panel (and in the add dialog): a box
// in the controls' resting fill with the title, an optional badge and a
// one-line description; tappable (with a chevron that turns while expanded)
// when it has an action; while expanded, a divider and its content below.
class TtsProviderRow final : public SettingsBox {
    Q_OBJECT

public:
    struct Options {
        QString title;
        QString description;
        bool expanded = false;
        std::function<void()> onTap = {};
        QWidget *child = nullptr;
        std::optional<QString> badgeLabel = std::nullopt;
        LumoraChipTone badgeTone = LumoraChipTone::neutral;
    };

    TtsProviderRow(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr);

    bool isTappable() const { return static_cast<bool>(_onTap); }
    bool isExpanded() const { return _expanded; }
    LumoraChip *badge() const { return _badge; }
    LumoraText *descriptionText() const { return _description; }
    LumoraSvgIcon *chevron() const { return _chevron; }
    QWidget *header() const { return _header; }
    // Runs the row's action, as a tap on its upper part does.
    void tap();

private:
    std::function<void()> _onTap;
    bool _expanded;
    QWidget *_header = nullptr;
    LumoraChip *_badge = nullptr;
    LumoraText *_description = nullptr;
    LumoraSvgIcon *_chevron = nullptr;
};
