#pragma once

#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/shell_context.h"

#include <QWidget>

class DesktopUpdateController;
class DesktopWindowController;
class LumoraText;
class LumoraTween;

// The pill that offers an optional update: shown only while the last check
// found one; a tap opens the update when this build can update.
class HomeUpdateBadge final : public QWidget {
    Q_OBJECT

public:
    HomeUpdateBadge(const ShellContext &context, DesktopUpdateController &updates, QWidget *parent = nullptr);

    bool isOffered() const;
    // 0..1: how far the badge has come in (it grows from its right end).
    qreal appearance() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void sync();

    void applyAppearance();

    const ShellContext &_context;
    DesktopUpdateController &_updates;
    LumoraTween *_appear;
};

// The bar across the top of the home screen: the desktop menu, the section
// title inside the window's drag area, the update badge and the caption
// buttons.
class HomeTopBar final : public QWidget {
    Q_OBJECT

public:
    HomeTopBar(const ShellContext &context, DesktopWindowController &window, DesktopUpdateController &updates,
               HomeDesktopMenu::Actions actions, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    HomeDesktopMenu *menu() const { return _menu; }
    HomeUpdateBadge *badge() const { return _badge; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ShellContext &_context;
    HomeDesktopMenu *_menu;
    LumoraText *_title;
    HomeUpdateBadge *_badge;
};
