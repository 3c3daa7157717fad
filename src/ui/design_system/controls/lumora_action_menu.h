#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "ui/design_system/controls/lumora_popup_overlay.h"
class LumoraTween;

// One action of a more-actions menu. Without onSelected the entry is disabled.
struct LumoraActionMenuItem {
    QString label;
    QString icon;
    std::function<void()> onSelected;
    bool destructive = false;
    bool dividerBefore = false;
};

// A compact 32 px button that opens a menu of actions under itself. It is
// enabled while at least one item has an action; choosing an entry closes
// the menu and runs the item's action. The button itself is pointer-driven
// (no focus, no keys); in the open menu Up and Down move among the enabled
// entries, Enter chooses, Escape or a click outside close.
class LumoraActionMenuButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraActionMenuButton(LumoraThemeScope &theme, QList<LumoraActionMenuItem> items,
                           const std::optional<QString> &tooltip = {},
                           QWidget *parent = nullptr);
    ~LumoraActionMenuButton() override;

    void setItems(QList<LumoraActionMenuItem> items);
    const QList<LumoraActionMenuItem> &items() const { return _items; }
    void setIcon(const QString &icon);

    bool isMenuOpen() const { return _popup != nullptr; }
    void openMenu();
    void closeMenu();
    // The open menu's widget, for tests and keyboard use.
    QWidget *menuWidget() const;
    // The open menu's hovered (or keyboard) entry, -1 for none, and how far
    // each entry's hover fill has come in (0..1).
    int highlightedEntry() const;
    qreal entryHover(int index) const;
    // The colour an item's entry is drawn in.
    QColor entryColor(const LumoraActionMenuItem &item) const;
    QColor buttonFill() const;
    QColor iconColor() const;

    QSize sizeHint() const override { return QSize(32, 32); }
    // A menu button named by its tooltip, expanded while its menu is open.
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Menu;
    void select(int index);
    void announceExpanded();

    QList<LumoraActionMenuItem> _items;
    QString _icon = QStringLiteral("assets/svg/more.svg");
    QPointer<LumoraPopupOverlay> _popup;
    QPointer<Menu> _menu;
    LumoraTween *_hover;
};
