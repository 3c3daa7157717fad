#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "app/presentation/home/home_section.h"
#include "app/presentation/shell_context.h"
#include "app/windowing/window_drag_area.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class HomeTwoWayTween;
class LumoraImageLoader;
class LumoraTween;

// One section of the rail: an icon square; selected it is tinted with the
// accent and the rail draws a glowing dot at its edge. `metrics` are the
// rail's metrics as drawn now (they glide on the rail's own clock).
class HomeNavigationItem final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    HomeNavigationItem(LumoraThemeScope &theme, const LumoraNavigationTheme &metrics, HomeSection section,
                       QString icon, QString label, QWidget *parent = nullptr);
    ~HomeNavigationItem() override;

    HomeSection section() const { return _section; }
    const QString &label() const { return _label; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // 0..1 (a little beyond while it overshoots): how far the selection
    // marker has come in.
    qreal markerValue() const;
    // Whether the marker is on its way in (or in), else on its way out.
    bool isMarkerComingIn() const;
    bool isMarkerMoving() const;
    bool isHovered() const { return _hovered; }

    // A button named by the section, with its selection as a state.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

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
    const LumoraNavigationTheme &_metrics;
    HomeSection _section;
    QString _icon;
    QString _label;
    bool _selected = false;
    bool _hovered = false;
    LumoraTween *_select;
    LumoraTween *_hover;
    std::unique_ptr<HomeTwoWayTween> _marker;
};

// The profile button at the bottom of the rail: the avatar's initial in an
// accent circle with a green presence dot.
class HomeNavigationProfileButton final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    HomeNavigationProfileButton(LumoraThemeScope &theme, const LumoraNavigationTheme &metrics,
                                const QString &displayName, const QString &accessibleLabel, QWidget *parent = nullptr);

    // Shows the avatar over the initial once it has loaded.
    void setAvatar(LumoraImageLoader &images, const QString &url);
    LumoraNetworkImage *avatar() const { return _avatar; }

    const QString &initial() const { return _initial; }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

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
    const LumoraNavigationTheme &_metrics;
    QString _initial;
    LumoraTween *_hover;
    QPointer<LumoraNetworkImage> _avatar;
};

// The first code point of the trimmed name in upper case; "?" when empty.
QString profileInitial(const QString &displayName);

// The navigation rail along the window's left edge. The whole rail drags
// the window; its items and the profile button take their own clicks.
//
// Its metrics (width, item size, padding, gaps) glide to a new theme's over
// 180 ms with an ease-out cubic curve, on their own rather than with the
// theme's 200 ms change, and jump when animations are off. Colours follow
// the theme.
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

    // The metrics drawn now, and those the rail is gliding to.
    const LumoraNavigationTheme &metrics() const { return _metrics; }
    const LumoraNavigationTheme &targetMetrics() const { return _toMetrics; }
    bool isGliding() const;

Q_SIGNALS:
    void sectionSelected(HomeSection section);
    void profileRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void followTheme();

    const ShellContext &_context;
    // Declared before the children that keep a reference to _metrics.
    LumoraNavigationTheme _fromMetrics;
    LumoraNavigationTheme _toMetrics;
    LumoraNavigationTheme _metrics;
    LumoraTween *_glide;
    HomeSection _section = HomeSection::stream;
    QList<HomeNavigationItem *> _items;
    HomeNavigationProfileButton *_profile;
};
