#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QWidget>

#include <functional>

class LumoraProgressBar;
class LumoraSvgIcon;
class LumoraText;
class LumoraTween;
struct StreamViewContext;

// The AI-summary strip of the status footer: whether summaries are on, how
// far the next one is, and a way into the summary settings (a tap). A button
// named by what it shows ("AI summary, 7 / 20"), with the progress as its value.
class StreamSummaryProgress final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr int compactBelowWidth = 340;

    // "Generating…", "7 / 20" (message mode) or "7 · 5 min" (interval mode).
    static QString statusText(bool generating, bool messageMode, int collected, int threshold, int intervalMinutes);

    StreamSummaryProgress(const StreamViewContext &context, std::function<void()> onTap, QWidget *parent = nullptr);

    void sync();
    bool isCompact() const;
    bool showsProgressBar() const;
    QString shownStatusText() const;
    bool showsStatusText() const;
    QColor backgroundColor() const;

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();

    const StreamViewContext &_context;
    std::function<void()> _onTap;
    bool _hovered = false;
    LumoraTween *_hover;
    LumoraSvgIcon *_icon;
    LumoraText *_title;
    LumoraText *_notEnabled;
    LumoraText *_intervalNote;
    LumoraProgressBar *_bar;
    LumoraText *_status;
    LumoraSvgIcon *_chevron;
};
