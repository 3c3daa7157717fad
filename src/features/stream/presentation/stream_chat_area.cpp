/*
 * Lays out the chat timeline and, while the split is on, the important panel and a divider to its
 * left. The workspace's change signal drives sync(), which creates or removes the two split
 * widgets, and relayout() then places everything by hand from _importantWidth. The divider doubles
 * as the record of the split's state: a null _divider means the timeline has the whole area.
 */
#include "features/stream/presentation/stream_chat_area.h"

#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/domain/stream_panel_layout.h"
#include "features/stream/presentation/stream_resize_divider.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_view_context.h"

double StreamChatArea::importantPanelWidth(double importantWidth, double availableWidth)
{
    // The timeline keeps chatMinimum as long as this leaves the important panel a limit of 248 or
    // more. In an area 1000 wide the limit is 500 less the divider; in one 700 wide it would be at
    // most 200, so 248 applies and the timeline gets less than its minimum.
    const double maximum = std::max(248.0, availableWidth - chatMinimum - StreamResizeDivider::thickness);
    return StreamPanelLayout::clampSidePanelWidth(importantWidth, maximum);
}

StreamChatArea::StreamChatArea(const StreamViewContext &context, StreamTimelinePanel *timeline, Options options,
                               QWidget *parent)
    : QWidget(parent), _context(context), _options(std::move(options)), _timeline(timeline)
{
    LumoraWorkspacePanel::Options frame;
    frame.padding = QMarginsF();
    _timelineFrame = new LumoraWorkspacePanel(context.theme, timeline, frame, this);
    _importantWidth = context.facade.streamImportantWidth();
    sync();
    // sync() lays out only when it opens the split, so the timeline alone still needs this call.
    relayout();
    // The split opens and closes with the controller's flag, whoever sets it
    // (the header's switch, a moderator, a layout reset).
    connect(&context.facade, &StreamWorkspaceFacade::changed, this, &StreamChatArea::sync);
}

StreamChatArea::~StreamChatArea() = default;

StreamResizeDivider *StreamChatArea::divider() const
{
    return _divider;
}

QWidget *StreamChatArea::importantPanel() const
{
    return _important;
}

void StreamChatArea::setImportantWidth(double width)
{
    _importantWidth = width;
    relayout();
}

void StreamChatArea::sync()
{
    const bool split = _context.facade.streamerImportantMessagesVisible();
    // Called with every change of the workspace (each chat frame): only
    // the split opening or closing lays the area out again.
    if (split == (_divider != nullptr))
        return;
    if (split) {
        if (_options.createImportantPanel) {
            _important = _options.createImportantPanel(this);
            _important->show();
        }
        _divider = new StreamResizeDivider(
            _context.theme, Qt::Vertical,
            [](const LumoraTheme &theme) { return LumoraWorkspacePalette::resolve(theme).panelSurface; }, this);
        _divider->onDragUpdate = [this](double delta) {
            // The step is added to the last clamped width, so a drag past the limit does not build
            // up a hidden surplus that must be dragged back.
            const double next = importantPanelWidth(_importantWidth + delta, width());
            _importantWidth = next;
            relayout();
            if (_options.onImportantWidthChanged)
                _options.onImportantWidthChanged(next);
        };
        _divider->onDragEnd = [this] {
            if (_options.onImportantWidthCommitted)
                _options.onImportantWidthCommitted();
        };
        _divider->show();
    } else {
        // Gone from the screen at once; deleted once the current event is done.
        if (_important) {
            _important->hide();
            _important->deleteLater();
        }
        _divider->hide();
        _divider->deleteLater();
        // Cleared by hand because deletion is deferred: a pointer still set would make the next
        // sync() believe the split is open.
        _important = nullptr;
        _divider = nullptr;
    }
    relayout();
}

void StreamChatArea::retranslate()
{
    _timeline->retranslate();
    // The important list is drawn from the controller: a new one reads the
    // new texts.
    if (_important && _options.createImportantPanel) {
        QWidget *fresh = _options.createImportantPanel(this);
        _important->hide();
        _important->deleteLater();
        _important = fresh;
        _important->show();
        relayout();
    }
}

void StreamChatArea::relayout()
{
    if (!_divider) {
        _timelineFrame->setGeometry(rect());
        return;
    }
    // Clamped for display only; _importantWidth keeps its value, so a wide panel returns when a
    // narrowed area grows again.
    const int importantWidth = static_cast<int>(std::round(importantPanelWidth(_importantWidth, width())));
    if (_important)
        _important->setGeometry(0, 0, importantWidth, height());
    _divider->setGeometry(importantWidth, 0, StreamResizeDivider::thickness, height());
    const int left = importantWidth + StreamResizeDivider::thickness;
    // Stops at 0 when the area is narrower than the panel and divider together.
    _timelineFrame->setGeometry(left, 0, std::max(0, width() - left), height());
}

void StreamChatArea::resizeEvent(QResizeEvent *)
{
    relayout();
}

#include "moc_stream_chat_area.cpp"
