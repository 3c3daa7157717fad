#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "core/platform/domain/stream_platform.h"
#include "core/sessions/domain/lumora_session.h"

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class LumoraThemeScope;
class QHBoxLayout;

// The small parts the history pages share.

// The distinct platforms of a session's streams, by display label (Kick,
// TikTok, Twitch, YouTube).
QList<StreamPlatform> historySessionPlatforms(const LumoraSession &session);

// A platform's logo in its colour.
QWidget *newHistoryPlatformIcon(StreamPlatform platform, qreal size, QWidget *parent = nullptr);

// A vertical bar 1 px wide and 20 px high between header texts.
class HistoryHeaderDivider final : public QWidget {
public:
    explicit HistoryHeaderDivider(LumoraThemeScope &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};

// A row of header parts that keeps each part at its own width and scrolls
// sideways (a trackpad or Shift and the wheel) when the row is wider than
// the strip; the strip takes the free width and the row's height. A
// vertical wheel passes through to the list around it; clicks reach the
// card behind it.
class HistoryHeaderStrip final : public QScrollArea {
public:
    explicit HistoryHeaderStrip(LumoraThemeScope &theme, QWidget *parent = nullptr);

    void add(QWidget *part);
    // Sizes the row to its parts once they are all added.
    void finish();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *_row;
    QHBoxLayout *_layout;
};

// A rounded panel on the workspace's panel surface, its border in the
// accent colour (an open session) or the divider colour. A clickable panel
// is a button to assistive technology, named by its owner
// (setAccessibleName), with what it holds read inside it.
class HistoryPanel final : public QWidget, public LumoraAccessibleSubject {
public:
    explicit HistoryPanel(LumoraThemeScope &theme, QWidget *parent = nullptr);
    void setAccentBorder(bool accent);
    void setClickable(bool clickable);
    bool hasAccentBorder() const { return _accent; }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    bool _accent = false;
    bool _clickable = false;
};
