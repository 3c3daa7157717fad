#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "features/notes/domain/lumora_note.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <memory>

class LumoraText;
class LumoraThemeScope;
class QHBoxLayout;
class ScheduledTimer;

// One note in a list: its title and a two-line preview of its body, the
// whole row one button; an optional trailing control (the dialog's delete
// button) sits at the right. The pointer over it fades the fill and the
// stronger border in over 180 ms, on the theme's clock.
class LumoraNoteListRow final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds hoverFadeDuration{180};

    LumoraNoteListRow(LumoraThemeScope &theme, const LumoraNote &note, const QString &untitledLabel,
                      const QString &emptyLabel,
                      const QString &accessibleLabel, bool compact, QWidget *trailing = nullptr,
                      QWidget *parent = nullptr);
    ~LumoraNoteListRow() override;

    // The body trimmed, every run of white space one space.
    static QString preview(const QString &body);

    const QString &noteId() const { return _noteId; }
    LumoraText *titleText() const { return _title; }
    LumoraText *previewText() const { return _preview; }
    bool isHovered() const { return _hovered; }
    // How far the hover look is drawn now, 0 (at rest) .. 1 (hovered).
    qreal hoverProgress() const { return _hoverProgress; }
    QColor drawnFill() const;
    QColor drawnBorder() const;

    // One button named "open note <title>"; only the trailing control inside
    // is read on its own.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHovered(bool hovered);
    void stepHover();

    LumoraThemeScope &_theme;
    QString _noteId;
    QPointer<QWidget> _trailing;
    LumoraText *_title = nullptr;
    LumoraText *_preview = nullptr;
    bool _hovered = false;
    bool _compact = false;
    qreal _hoverProgress = 0;
    qreal _hoverFrom = 0;
    std::chrono::microseconds _hoverStartedAt{0};
    std::unique_ptr<ScheduledTimer> _hoverFade;
};
