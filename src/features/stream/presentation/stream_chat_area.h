#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class LumoraWorkspacePanel;
class StreamResizeDivider;
class StreamTimelinePanel;
struct StreamViewContext;

// The chat region of the workspace: the timeline alone, or, while the
// important split is on, the important messages panel, a resize divider and
// the timeline side by side. The timeline is one panel that stays (its
// scroll position, pages and kept rows survive the split being switched);
// the important panel comes from the workspace's factory.
class StreamChatArea final : public QWidget {
    Q_OBJECT

public:
    static constexpr double chatMinimum = 500;

    struct Options {
        std::function<QWidget *(QWidget *parent)> createImportantPanel;
        // During a divider drag, with the new clamped width.
        std::function<void(double width)> onImportantWidthChanged;
        // At the end of a divider drag (the workspace stores the width).
        std::function<void()> onImportantWidthCommitted;
    };

    // The important panel's width for the stored width and the area's width.
    static double importantPanelWidth(double importantWidth, double availableWidth);

    StreamChatArea(const StreamViewContext &context, StreamTimelinePanel *timeline, Options options,
                   QWidget *parent = nullptr);
    ~StreamChatArea() override;

    // The width the area shows (the workspace passes the live width during
    // a drag).
    void setImportantWidth(double width);

public Q_SLOTS:
    // Opens or closes the important split after the controller's flag; the
    // area calls it on every change of the controller.
    void sync();

    // Shows the chat and the important list in the current language; the
    // timeline keeps its rows and reading place.
    void retranslate();

public:
    StreamTimelinePanel *timeline() const { return _timeline; }
    QWidget *importantPanel() const;
    StreamResizeDivider *divider() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    const StreamViewContext &_context;
    Options _options;
    StreamTimelinePanel *_timeline;
    LumoraWorkspacePanel *_timelineFrame;
    QPointer<QWidget> _important;
    QPointer<StreamResizeDivider> _divider;
    double _importantWidth = 320;
};
