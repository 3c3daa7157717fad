#pragma once

#include "app/design_system/controls/lumora_control.h"

#include <QString>
#include <QWidget>

class LumoraTween;

// The thin separator between and inside workspace panels: 1 px of the
// divider colour (at alpha 0.24 under the separated look), starting after
// `indent` and running to the far end.
class LumoraWorkspaceDivider final : public QWidget {
    Q_OBJECT
public:
    LumoraWorkspaceDivider(LumoraThemeScope &theme, bool vertical = false, qreal indent = 0, QWidget *parent = nullptr);
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    bool _vertical;
    qreal _indent;
};

// The round 32 px icon button of panel headers. Active buttons wear the accent.
// With fireOnPress it acts on the pointer press itself (before release, also
// when the press turns into a drag) instead of on a completed tap.
class LumoraWorkspaceIconButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraWorkspaceIconButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                              QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }
    void setFireOnPress(bool fireOnPress) { _fireOnPress = fireOnPress; }
    void setIcon(const QString &icon);
    QColor fillColor() const;
    QColor iconColor() const;
    qreal drawnScale() const;
    QSize sizeHint() const override { return QSize(32, 32); }

signals:
    void pressed();

protected:
    void activate() override;
    void stateChanged() override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    bool _active = false;
    bool _fireOnPress = false;
    LumoraTween *_hover;
    LumoraTween *_press;
};

// A 32 px text button with an icon for panel headers.
class LumoraWorkspaceActionButton final : public LumoraControl {
    Q_OBJECT
public:
    LumoraWorkspaceActionButton(LumoraThemeScope &theme, const QString &label, const QString &icon,
                                QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }
    const QString &label() const { return _label; }
    QColor fillColor() const;
    QColor foregroundColor() const;
    QSize sizeHint() const override;

signals:
    void pressed();

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QString _icon;
    bool _active = false;
    LumoraTween *_hover;
    LumoraTween *_press;
};

// The small switch of panel headers: a 32 x 20 track with a 16 px knob.
// Always enabled; a tap asks for the other value through changed().
class LumoraWorkspaceToggle final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraWorkspaceToggle(LumoraThemeScope &theme, QWidget *parent = nullptr);

    bool value() const { return _value; }
    void setValue(bool value);
    QColor trackColor() const;
    qreal knobPosition() const;
    QSize sizeHint() const override { return QSize(32, 20); }

signals:
    void changed(bool requested);

protected:
    void activate() override;
    void stateChanged() override;
    bool showsClickCursor() const override { return true; }
    void paintEvent(QPaintEvent *event) override;

private:
    bool _value = false;
    LumoraTween *_knob;
    LumoraTween *_on;
    LumoraTween *_hover;
};

// A pill with a number (label small, weight 600, muted).
class LumoraWorkspaceCountBadge final : public QWidget {
    Q_OBJECT
public:
    LumoraWorkspaceCountBadge(LumoraThemeScope &theme, int count, QWidget *parent = nullptr);
    void setCount(int count);
    QString text() const { return QString::number(_count); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    int _count;
};
