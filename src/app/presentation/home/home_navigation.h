#pragma once

#include "app/design_system/images/lumora_network_image.h"
#include "app/presentation/home/home_section.h"
#include "app/presentation/shell_context.h"
#include "app/windowing/window_drag_area.h"

#include <QPointer>

#include <functional>
#include <optional>

class LumoraImageLoader;
class LumoraTween;

// One section of the rail: an icon square; selected it is tinted with the
// accent and the rail draws a glowing dot at its edge.
class HomeNavigationItem final : public QWidget {
    Q_OBJECT

public:
    HomeNavigationItem(LumoraThemeScope &theme, HomeSection section, QString icon, QString label,
                       QWidget *parent = nullptr);

    HomeSection section() const { return _section; }
    const QString &label() const { return _label; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // 0..1: how far the selection marker has come in.
    qreal markerValue() const;
    bool isHovered() const { return _hovered; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    HomeSection _section;
    QString _icon;
    QString _label;
    bool _selected = false;
    bool _hovered = false;
    LumoraTween *_select;
    LumoraTween *_hover;
    LumoraTween *_marker;
};

// The profile button at the bottom of the rail: the avatar's initial in an
// accent circle with a green presence dot.
class HomeNavigationProfileButton final : public QWidget {
    Q_OBJECT

public:
    HomeNavigationProfileButton(LumoraThemeScope &theme, const QString &displayName, const QString &accessibleLabel,
                                QWidget *parent = nullptr);

    // Shows the avatar over the initial once it has loaded.
    void setAvatar(LumoraImageLoader &images, const QString &url);
    LumoraNetworkImage *avatar() const { return _avatar; }

    const QString &initial() const { return _initial; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _initial;
    LumoraTween *_hover;
    QPointer<LumoraNetworkImage> _avatar;
};

// The first code point of the trimmed name in upper case; "?" when empty.
QString profileInitial(const QString &displayName);

// The navigation rail along the window's left edge. The whole rail drags
// the window; its items and the profile button take their own clicks.
class HomeNavigation final : public WindowDragArea {
    Q_OBJECT

public:
    HomeNavigation(const ShellContext &context, QString displayName, std::optional<QString> avatarUrl,
                   QWidget *parent = nullptr);

    void setSection(HomeSection section);
    HomeSection section() const { return _section; }
    QList<HomeNavigationItem *> items() const { return _items; }
    HomeNavigationItem *item(HomeSection section) const;
    HomeNavigationProfileButton *profileButton() const { return _profile; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void sectionSelected(HomeSection section);
    void profileRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    const ShellContext &_context;
    HomeSection _section = HomeSection::stream;
    QList<HomeNavigationItem *> _items;
    HomeNavigationProfileButton *_profile;
};
