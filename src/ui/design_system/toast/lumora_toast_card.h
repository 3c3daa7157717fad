#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QWidget>

#include <memory>

class LumoraIconButton;
class LumoraTextBlock;
class LumoraThemeScope;
class LumoraTween;
class QGraphicsOpacityEffect;

// One toast: a raised card 280 to 360 px wide with a tone stripe, the tone
// icon in a tinted circle, the wrapped message and a close button. It fades
// and slides in when first shown, fades and slides right while leaving, and
// can be swiped away sideways (past 24 % of its width it flies out, its space
// closes, then swipedAway() asks for its removal). Assistive technology
// reads it as an alert named by its message, told when it appears and when
// its message changes, so a refusal, an error or a success is heard.
class LumoraToastCard final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    static constexpr int minWidth = 280;
    static constexpr int maxWidth = 360;

    LumoraToastCard(LumoraThemeScope &theme, const LumoraToastEntry &entry, const QString &dismissLabel,
                    QWidget *parent = nullptr);
    ~LumoraToastCard() override;

    const LumoraToastEntry &entry() const { return _entry; }
    void setEntry(const LumoraToastEntry &entry);
    bool isLeaving() const { return _leaving; }
    void setLeaving(bool leaving);
    // Starts the enter animation (call once the card is shown).
    void enter();

    // The card's width for a column of at most `available` pixels, and its height at that width.
    int widthFor(int available) const;
    int heightFor(int width) const;
    // Drawn state: opacity, horizontal offset from its place, and how much of
    // its height (and the gap after it) it still takes (1 full, 0 none).
    qreal drawnOpacity() const;
    qreal drawnOffset() const;
    qreal collapse() const;
    LumoraIconButton *closeButton() const { return _close; }

    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void dismissRequested(const QString &id);
    void swipedAway(const QString &id);
    // Any drawn value changed: the host re-places the cards.
    void animated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildText();
    void step();

    LumoraThemeScope &_theme;
    LumoraToastEntry _entry;
    bool _leaving = false;
    std::unique_ptr<LumoraTextBlock> _text;
    LumoraIconButton *_close;
    QGraphicsOpacityEffect *_opacity;
    LumoraTween *_enter;
    LumoraTween *_leave;
    LumoraTween *_drag;     // horizontal drag offset in pixels
    LumoraTween *_collapse; // 1 -> 0 after a swipe
    bool _dragging = false;
    bool _swiped = false;
    qreal _dragStartX = 0;
    qreal _dragStartOffset = 0;
};
