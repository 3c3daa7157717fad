#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QString>
#include <QWidget>

#include <functional>

class LumoraSwitch;
class LumoraText;
class LumoraThemeScope;

// The shared pieces of every section of the links page editor.
namespace LumoraLinksPieces {

// A card with a section title (title and subtitle), 16 px, and the child at
// full width.
QWidget *group(LumoraThemeScope &theme, const QString &title, const QString &subtitle, QWidget *child);
// Small body text in the muted colour, wrapped.
LumoraText *muted(LumoraThemeScope &theme, const QString &text);
// A plain vertical column without margins, `spacing` px between items.
QWidget *column(int spacing, const QList<QWidget *> &items);
// A fixed gap inside a column.
QWidget *gap(int height);

} // namespace LumoraLinksPieces

// The label filling the row and a switch at its end bound to one flag.
class LumoraLinksSwitchRow final : public QWidget {
    Q_OBJECT

public:
    LumoraLinksSwitchRow(LumoraThemeScope &theme, const QString &label, bool value,
                         std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    LumoraSwitch *control() const { return _switch; }
    void setValue(bool value);

private:
    LumoraSwitch *_switch;
};

// A section of the editor: it reads the state when built and refresh()
// brings it in line with the state after a change, rebuilding only what
// changed in shape, so a field being typed in keeps its focus and cursor.
class LumoraLinksSectionView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// A control of the editor that runs one action when tapped and can be marked
// as the selected one of its group; it repaints on hover, press and
// selection. The subclasses only paint. Assistive technology reads the mark
// as the selected state (of a section, a preset, an icon).
class LumoraLinksTile : public LumoraControl {
public:
    LumoraLinksTile(LumoraThemeScope &theme, std::function<void()> onTap)
        : LumoraControl(theme), _onTap(std::move(onTap))
    {
    }

    bool isSelected() const { return _selected; }
    void setSelected(bool selected)
    {
        if (_selected == selected)
            return;
        _selected = selected;
        update();
        QAccessible::State changed;
        changed.selected = true;
        announceLumoraStateChange(this, changed);
    }

    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
        facts.selectable = true;
        facts.selected = _selected;
        return facts;
    }

protected:
    void activate() override { _onTap(); }
    void stateChanged() override { update(); }

private:
    std::function<void()> _onTap;
    bool _selected = false;
};
