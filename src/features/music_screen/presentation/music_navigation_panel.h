#pragma once

#include "features/music_screen/presentation/music_section.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QList>
#include <QWidget>

#include <functional>

class LumoraThemeScope;
struct MusicViewContext;

// One section in the music navigation: a 40 px row of its icon (the brand
// icon in its own colours when it has one, else the icon tinted with the
// accent while selected) and its label; Spotify carries a "soon" chip.
// Assistive technology reads it as the rail's items are: a button named by
// its label, selected while its section is shown.
class MusicNavigationItem final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    MusicNavigationItem(const MusicViewContext &context, MusicSection section, bool selected,
                        std::function<void()> onTap, QWidget *parent = nullptr);

    MusicSection section() const { return _section; }
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }
    QColor backgroundColor() const;

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    MusicSection _section;
    bool _selected;
    bool _hovered = false;
    std::function<void()> _onTap;
    QString _label;
};

// The framed column of the music sections, by group, 224 px wide.
class MusicNavigationPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 224;

    MusicNavigationPanel(const MusicViewContext &context, MusicSection selected,
                         std::function<void(MusicSection)> onSelect, QWidget *parent = nullptr);

    const QList<MusicNavigationItem *> &items() const { return _items; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QList<MusicNavigationItem *> _items;
};

// The group label shown for a group text ("PLAYBACK", "SERVICES"; any other
// text unchanged), and a section's label or description (translated when it
// is a "ui." key).
QString musicGroupLabel(const MusicViewContext &context, const QString &group);
QString musicSectionText(const MusicViewContext &context, const QString &text);
