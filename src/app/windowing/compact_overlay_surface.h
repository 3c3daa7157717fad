#pragma once

#include "app/windowing/compact_overlay_view_context.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class CompactOverlayClient;
class CompactOverlaySections;
class LumoraIconButton;
class QGraphicsOpacityEffect;
class ScheduledTimer;

// Shown until the first snapshot: a small box in the middle of the
// see-through window with "Connecting..." or the link's error text.
class CompactOverlayConnectingSurface final : public QWidget {
    Q_OBJECT

public:
    CompactOverlayConnectingSurface(const CompactOverlayViewContext &context, std::optional<QString> error,
                                    QWidget *parent = nullptr);
    const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const CompactOverlayViewContext &_context;
    QString _text;
};

// One line of the edit bar's title. The bar leaves the title little room on
// a narrow overlay: a text too wide is drawn smaller, down to
// `smallestScale` of its size, and cut with an ellipsis only past that.
// Assistive technology reads it as a label of its whole text.
class CompactOverlayTitleLine final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr qreal smallestScale = 0.85;

    CompactOverlayTitleLine(QString text, QFont font, QColor color, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    void setText(const QString &text);
    // Whether the whole text is drawn at the current width.
    bool drawsWhole() const;
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The largest size, down to the smallest scale, the text fits in.
    QFont fittedFont() const;

    QString _text;
    QFont _font;
    QColor _color;
};

// The edit mode's bar: a drag area with the overlay's name, then reset
// placement, lock and hide. Every button asks the main window; the overlay
// acts on its answer.
class CompactOverlayEditToolbar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 52;

    CompactOverlayEditToolbar(const CompactOverlayViewContext &context, CompactOverlayClient &client,
                              QWidget *parent = nullptr);

    // Takes the title, the mode and the buttons' tips in the current language.
    void retranslate();

    QWidget *dragArea() const { return _dragArea; }
    QList<CompactOverlayTitleLine *> titleLines() const { return _dragArea->findChildren<CompactOverlayTitleLine *>(); }
    LumoraIconButton *resetButton() const { return _reset; }
    LumoraIconButton *lockButton() const { return _lock; }
    LumoraIconButton *hideButton() const { return _hide; }

private:
    const CompactOverlayViewContext &_context;
    QWidget *_dragArea;
    CompactOverlayTitleLine *_title;
    CompactOverlayTitleLine *_mode;
    LumoraIconButton *_reset;
    LumoraIconButton *_lock;
    LumoraIconButton *_hide;
};

// Eight invisible grips along the edit mode's edges and corners; a press in
// one starts the window manager's resize from that edge.
class CompactOverlayResizeBorder final : public QWidget {
    Q_OBJECT

public:
    static constexpr int edgeThickness = 8;
    static constexpr int cornerSize = 16;

    explicit CompactOverlayResizeBorder(CompactOverlayClient &client, QWidget *parent = nullptr);

    // The grip of each edge (one or two of Qt::Edges), in zone order.
    QList<QWidget *> zones() const { return _zones; }
    static Qt::Edges edgesOf(const QWidget *zone);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> _zones;
};

// The locked mode's only control: a round lock at the top right. Hold it to
// ask for edit mode; drag it to move the window. Assistive technology reads
// it as a button named by its tip, whose press asks for edit mode.
class CompactOverlayUnlockHandle final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr int diameter = 38;
    static constexpr std::chrono::milliseconds longPressDelay{500};
    static constexpr int dragThreshold = 4;

    CompactOverlayUnlockHandle(const CompactOverlayViewContext &context, CompactOverlayClient &client,
                               QWidget *parent = nullptr);
    ~CompactOverlayUnlockHandle() override;

    void retranslate();
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cancelPress();

    const CompactOverlayViewContext &_context;
    QPointer<CompactOverlayClient> _client;
    std::unique_ptr<ScheduledTimer> _longPress;
    std::optional<QPointF> _pressedAt;
};

// The overlay window's whole content, rebuilt from the client's state on
// every change: the connecting box before the first snapshot, then the
// panel with its blocks (and the toolbar and grips in edit mode, the
// unlock handle in locked mode). The blocks stay, so the chat list keeps
// its scroll position from snapshot to snapshot.
class CompactOverlaySurface final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelRadius = 16;
    static constexpr int panelPadding = 12;
    static constexpr int handleInset = 8;

    CompactOverlaySurface(const CompactOverlayViewContext &context, CompactOverlayClient &client,
                          QWidget *parent = nullptr);

    // Shows every text of the views in the translator's current language;
    // the views stay (the chat list keeps its place).
    void retranslate();

    CompactOverlayConnectingSurface *connecting() const { return _connecting; }
    CompactOverlayEditToolbar *toolbar() const { return _toolbar; }
    CompactOverlaySections *sections() const { return _sections; }
    CompactOverlayResizeBorder *resizeBorder() const { return _resizeBorder; }
    CompactOverlayUnlockHandle *unlockHandle() const { return _unlockHandle; }
    QWidget *content() const { return _content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void place();

    const CompactOverlayViewContext &_context;
    QPointer<CompactOverlayClient> _client;
    QPointer<CompactOverlayConnectingSurface> _connecting;
    QWidget *_content;
    QGraphicsOpacityEffect *_opacity;
    QPointer<CompactOverlayEditToolbar> _toolbar;
    CompactOverlaySections *_sections;
    QPointer<CompactOverlayResizeBorder> _resizeBorder;
    QPointer<CompactOverlayUnlockHandle> _unlockHandle;
};
