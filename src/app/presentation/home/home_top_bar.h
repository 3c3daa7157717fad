#pragma once

#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/shell_context.h"

#include <QWidget>

#include <memory>

class DesktopUpdateController;
class DesktopWindowController;
class HomeTwoWayTween;
class LumoraText;

// The pill that offers an optional update: shown only while the last check
// found one; a tap opens the update when this build can update.
class HomeUpdateBadge final : public QWidget {
    Q_OBJECT

public:
    HomeUpdateBadge(const ShellContext &context, DesktopUpdateController &updates, QWidget *parent = nullptr);
    ~HomeUpdateBadge() override;

    bool isOffered() const;
    // 0..1: how far the badge has come in (it grows from its right end).
    qreal appearance() const;
    // Whether it is on its way in (or in), else on its way out.
    bool isComingIn() const;
    bool isMoving() const;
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
    std::unique_ptr<HomeTwoWayTween> _appear;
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
