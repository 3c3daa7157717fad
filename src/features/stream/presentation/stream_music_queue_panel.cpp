/*
 * Shows what a music source is playing, has queued and has played, under a bar with mute, volume,
 * pause and skip. refresh() is the centre: it reads the source into a state object, sizes the link
 * preview slot, updates the bar and rebuilds the rows only if a signature of their data has
 * changed. Input runs the other way: buttons, row callbacks and drops call the source directly,
 * and the rows follow at the next refresh(). Slider values pass through a throttle, whose held
 * value takes precedence over the stored volume while there is one.
 */
#include "features/stream/presentation/stream_music_queue_panel.h"

#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/auth/domain/system_browser.h"
#include "features/stream/domain/music_queue_panel_source.h"
#include "features/stream/domain/stream_music_queue_row_model.h"
#include "features/stream/domain/stream_music_volume_throttle.h"
#include "features/stream/presentation/stream_music_queue_row.h"
#include "features/stream/presentation/stream_side_by_side.h"
#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// These sizes are used both by the layouts and by minimumContentWidth(), so that the computed
// minimum matches what is drawn.
constexpr int sectionLabelMargin = 12;
constexpr int emptyStateMargin = 24;
constexpr int warningOuterMargin = 12;
constexpr int warningLeftMargin = 12;
constexpr int warningRightMargin = 10;
// The warning title's icon and the gap after it: 16 + 6 = 22.
constexpr int warningIconLine = 16 + 6;
// What the open button needs besides its label: left margin 10, icon 16, gap 6 and right margin
// 12, 44 in all. StreamSpotifyOpenButton writes the same numbers in its own layout, so both places
// must change together.
constexpr int openButtonFrame = 10 + 16 + 6 + 12;

// The queue rows as a drop target for their own drags: the insertion index
// follows the pointer (before the first row whose middle lies below it) and
// a line marks it.
class StreamMusicQueueDropList final : public QWidget {
public:
    // The callback receives the start index of the dragged row and the insertion index, the latter
    // counted with the dragged row still in its place.
    StreamMusicQueueDropList(LumoraThemeScope &theme, std::function<void(qsizetype, qsizetype)> onDrop)
        : _queueDropTheme(theme), _queueDropAction(std::move(onDrop))
    {
        setAcceptDrops(true);
        _queueDropLayout = new QVBoxLayout(this);
        _queueDropLayout->setContentsMargins(0, 0, 0, 0);
        _queueDropLayout->setSpacing(0);
    }

    // Rows have to be added in queue order, because a row's place in this list is the index that a
    // drop reports.
    void addRow(QWidget *row)
    {
        _queueDropRows.append(row);
        _queueDropLayout->addWidget(row);
    }

    // Returns 0 up to the number of rows, the latter meaning after the last one. With three rows
    // of height 60 the middles lie at 29, 89 and 149: y = 70 gives 1, and y = 200 gives 3. An
    // empty list gives 0.
    qsizetype insertionIndexAt(double y) const
    {
        for (qsizetype i = 0; i < _queueDropRows.size(); ++i) {
            const QRect box = _queueDropRows[i]->geometry();
            if (y < box.center().y())
                return i;
        }
        return _queueDropRows.size();
    }

protected:
    // Other kinds of drag are not accepted, and Qt then sends this widget no move or drop events
    // for them.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(streamMusicQueueRowMime)))
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (!event->mimeData()->hasFormat(QString::fromLatin1(streamMusicQueueRowMime)))
            return;
        event->acceptProposedAction();
        _queueDropMarker = insertionIndexAt(event->position().y());
        autoScroll(event->position());
        update();
    }

    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        _queueDropMarker = -1;
        update();
    }

    // The marker goes first, so the line disappears even when the data turns out to be unusable.
    // The data is the start index as decimal text; if it does not parse, the drop is not accepted
    // and the queue stays as it is.
    void dropEvent(QDropEvent *event) override
    {
        _queueDropMarker = -1;
        update();
        bool ok = false;
        const qsizetype start =
            event->mimeData()->data(QString::fromLatin1(streamMusicQueueRowMime)).toLongLong(&ok);
        if (!ok)
            return;
        event->acceptProposedAction();
        _queueDropAction(start, insertionIndexAt(event->position().y()));
    }

    void paintEvent(QPaintEvent *) override
    {
        if (_queueDropMarker < 0)
            return;
        QPainter painter(this);
        // The line sits on the top edge of the row it would push down, or on the bottom edge of
        // the last row when the index equals the row count. It is 2 px high, centred on that edge,
        // and inset by 8 px at both sides.
        const double y = _queueDropMarker < _queueDropRows.size()
                             ? _queueDropRows[_queueDropMarker]->geometry().top()
                             : (_queueDropRows.isEmpty() ? 0 : _queueDropRows.last()->geometry().bottom());
        painter.fillRect(QRectF(8, y - 1, width() - 16, 2), _queueDropTheme.accent());
    }

private:
    // Near the edges of the visible list the list scrolls towards the
    // pointer, faster the closer it gets (50 px per move at the very edge).
    void autoScroll(QPointF position)
    {
        // Takes the nearest scroll area among the ancestors, so the list needs no pointer to it;
        // outside a scroll area nothing scrolls.
        QScrollArea *area = nullptr;
        for (QWidget *parent = parentWidget(); parent && !area; parent = parent->parentWidget())
            area = qobject_cast<QScrollArea *>(parent);
        if (!area)
            return;
        // The distance is measured in the viewport, since the list's own coordinates move along
        // with the scrolling.
        const double y = mapTo(area->viewport(), position).y();
        const double band = 48;
        const double height = area->viewport()->height();
        double step = 0;
        // The step grows evenly over the 48 px band. In a viewport 400 high, y = 24 gives -(48 -
        // 24) / 48 * 50 = -25, and y = 388 gives (388 - 352) / 48 * 50 = 37.5, cut to 37. The
        // scroll bar keeps the result within its range.
        if (y < band)
            step = -(band - y) / band * 50;
        else if (y > height - band)
            step = (y - (height - band)) / band * 50;
        if (step != 0)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + static_cast<int>(step));
    }

    LumoraThemeScope &_queueDropTheme;
    std::function<void(qsizetype, qsizetype)> _queueDropAction;
    QVBoxLayout *_queueDropLayout = nullptr;
    QList<QWidget *> _queueDropRows;
    // -1 while no drag is over the list; otherwise an insertion index, which may equal the number
    // of rows.
    qsizetype _queueDropMarker = -1;
};

// The device warning's open button: fill and border strengthen while hovered.
// A button named by its label to assistive technology.
class StreamSpotifyOpenButton final : public QWidget, public LumoraAccessibleSubject {
public:
    // Keeps a reference to the context, not a copy, so the context must outlive the button.
    StreamSpotifyOpenButton(const StreamWorkspaceContext &context, std::function<void()> onTap)
        : _spotifyButtonContext(context), _spotifyButtonTap(std::move(onTap))
    {
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt send the hover events on which event() repaints.
        setAttribute(Qt::WA_Hover);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 12, 0);
        line->setSpacing(6);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/external-link.svg"), 16,
                                          context.theme.palette().danger));
        line->addWidget(new LumoraText(
            context.theme, context.text(QStringLiteral("ui.openSpotify_82e4cd")),
            [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); }, LumoraTextColor::danger));
    }

    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::Button;
        // Read from the label on show, so the spoken name follows the translated text.
        facts.name = lumoraShownText(*this);
        facts.leaf = true;
        return facts;
    }
    void accessiblePress(int item) override
    {
        // Only a negative item runs the tap; an index of zero or more does nothing.
        if (item < 0)
            _spotifyButtonTap();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap happens on release and only inside the button, so a press can be called off by
        // moving away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _spotifyButtonTap();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The hover state is read while painting and not stored; event() merely asks for the
        // repaint.
        const bool hovered = underMouse();
        QColor fill = _spotifyButtonContext.theme.palette().danger;
        fill.setAlphaF(hovered ? 0.24 : 0.12);
        QColor border = _spotifyButtonContext.theme.palette().danger;
        border.setAlphaF(hovered ? 0.56 : 0.4);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half-pixel inset centres the 1 px border on whole pixels, which keeps the
        // antialiased line sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    const StreamWorkspaceContext &_spotifyButtonContext;
    std::function<void()> _spotifyButtonTap;
};

// The warning box, tinted with the danger colour.
class StreamSpotifyDeviceWarningBox final : public QWidget {
public:
    explicit StreamSpotifyDeviceWarningBox(LumoraThemeScope &theme) : _warningTheme(theme) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Taken from the palette at each paint, so a repaint is enough to follow the theme. Fill
        // and border are the same colour at different strengths, 0.08 and 0.24.
        QColor fill = _warningTheme.palette().danger;
        fill.setAlphaF(0.08);
        QColor border = _warningTheme.palette().danger;
        border.setAlphaF(0.24);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    LumoraThemeScope &_warningTheme;
};

} // namespace

// Builds the fixed frame once: bar, link slot, scroll area and empty state. The song rows are not
// part of it; they come from refresh(), called at the end. The lambdas capture this and use the
// source, which must therefore live as long as the panel.
StreamMusicQueuePanel::StreamMusicQueuePanel(const StreamWorkspaceContext &context, MusicQueuePanelSource &source,
                                             QWidget *parent)
    : QWidget(parent), _context(context), _source(source)
{
    // A run of the slider that no drag holds ends after its quiet window,
    // whatever set the value (a click, assistive technology): the slider
    // then shows the stored volume again.
    _volumeThrottle = std::make_unique<StreamMusicVolumeThrottle>(
        context.clock, [this](double volume) { _source.setPlaybackVolume(volume); },
        [this] { return _volume->isDragging(); }, [this] { refreshTransport(); });

    auto *inner = new StreamThemedSurface(context.theme, StreamWorkspaceColor::panelSurface);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(54);
    auto *barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(10, 0, 10, 0);
    barLine->setSpacing(6);
    _mute = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/volume.svg"), QString());
    connect(_mute, &LumoraWorkspaceIconButton::pressed, this, [this] { _source.togglePlaybackMute(); });
    _volume = new LumoraSlider(context.theme);
    _volume->setRange(0, 1);
    // The bar has no room for a label: the slider is named as the music page names it.
    _volume->setAccessibleName(context.text(QStringLiteral("ui.musicVolume_0d49fc")));
    // The requested value goes to the throttle first, and the slider then shows what the throttle
    // holds, or the request itself if it holds nothing. The source is not written to from here;
    // that is left to the throttle's callback.
    connect(_volume, &LumoraSlider::changed, this, [this](qreal requested) {
        _volumeThrottle->request(requested);
        _volume->setValue(_volumeThrottle->shownValue().value_or(requested));
    });
    // Lets eventFilter() see the mouse release that ends a drag.
    _volume->installEventFilter(this);
    _playPause = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/pause.svg"), QString());
    // The trace and the reason passed to the source below both speak of pointer down, so they are
    // right only while the button fires on press.
    _playPause->setFireOnPress(true);
    connect(_playPause, &LumoraWorkspaceIconButton::pressed, this, [this] {
        // Asks the source at the moment of the press and not the icon, which shows the state of
        // the last refresh.
        const bool desired = !_source.playbackPaused();
        _source.trace(QStringLiteral("ui playback pointerDown surface=stream desired=")
                      + (desired ? QStringLiteral("pause") : QStringLiteral("resume")));
        _source.setPlaybackPaused(desired, QStringLiteral("stream-pointerDown"));
    });
    _skip = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/skip-next.svg"),
                                          context.text(QStringLiteral("ui.skipCurrentSong_15fd19")));
    connect(_skip, &LumoraWorkspaceIconButton::pressed, this, [this] { _source.skipCurrent(); });
    barLine->addWidget(_mute);
    barLine->addWidget(_volume, 1);
    barLine->addWidget(_playPause);
    barLine->addWidget(_skip);
    column->addWidget(bar);
    column->addWidget(new LumoraWorkspaceDivider(context.theme));

    // Only a reserved space: refresh() gives it its height and margins.
    _linkSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(_linkSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_linkSlot);

    _content = new QVBoxLayout;
    _content->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    // The sections take the width of the viewport. As there is no horizontal scroll bar, content
    // wider than that would be cut, which is why minimumContentWidth() exists.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar present at all times, the rows keep their width whether or not the list
    // overflows, and minimumContentWidth() can add the bar's extent as a constant.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(*_scroll, context.theme);
    _empty = buildEmptyState();
    // The scroll area and the empty state share this place; rebuildSections() shows one and hides
    // the other.
    _content->addWidget(_scroll, 1);
    _content->addWidget(_empty, 1);
    column->addLayout(_content, 1);

    LumoraWorkspacePanel::Options panelOptions;
    panelOptions.padding = QMarginsF();
    panelOptions.color = QColor(Qt::transparent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LumoraWorkspacePanel(context.theme, inner, panelOptions));

    // Has to come last, as it uses the throttle, the buttons, the link slot, the scroll area and
    // the empty state.
    refresh();
}

// Defined here, where the throttle's header is included: the unique_ptr needs the complete type to
// delete it.
StreamMusicQueuePanel::~StreamMusicQueuePanel() = default;

int StreamMusicQueuePanel::minimumContentWidth(const StreamWorkspaceContext &context)
{
    // The widest of what the panel shows in its own words, each whole: a
    // row, the section captions, the device warning (its button under its
    // texts when they do not fit side by side) and the empty state.
    const LumoraTextTheme &type = context.theme.textTheme();
    const QFontMetricsF caption(context.theme.font(type.labelSmall.withWeight(700)));
    const QFontMetricsF strong(context.theme.font(type.labelMedium.withWeight(700)));
    const QFontMetricsF small(context.theme.font(type.bodySmall));
    const QFontMetricsF title(context.theme.font(type.bodyMedium.withWeight(600)));
    // Collects the widest item inside the scroll area; the empty state is measured apart, because
    // it has no scroll bar beside it.
    int scrolled = StreamMusicQueueRow::minimumWidth(context);
    // Captions are measured in one piece, with a count of 999 to leave room for three digits.
    for (const QString &label :
         {context.text(QStringLiteral("ui.nowPLAYING_586fa7")),
          context.text(QStringLiteral("ui.queueNextCount"), {{QStringLiteral("count"), QString::number(999)}}),
          context.text(QStringLiteral("ui.recent_a3c0b9"))})
        scrolled = std::max(scrolled, 2 * sectionLabelMargin + static_cast<int>(std::ceil(caption.horizontalAdvance(label))));
    // The button's label is measured whole, while the warning texts wrap and only need room for
    // their widest word.
    const int openButton =
        openButtonFrame + static_cast<int>(std::ceil(strong.horizontalAdvance(context.text(QStringLiteral("ui.openSpotify_82e4cd")))));
    // The icon's 22 px count for the title only, since the message stands on a line without an
    // icon.
    const int warningTexts =
        std::max(warningIconLine + streamWidestWord(strong, context.text(QStringLiteral("ui.spotifyIsNotAvailable_0d8625"))),
                 streamWidestWord(small, context.text(QStringLiteral("ui.openSpotifyDesktopToContinueLumoraWill_5ba151"))));
    // The margins come to 24 + 12 + 10 = 46. With texts of 120 and a button of 44 + 90 = 134, the
    // warning needs 46 + 134 = 180. The larger of the two counts, not their sum, because the
    // button may stand under the texts.
    scrolled = std::max(scrolled, 2 * warningOuterMargin + warningLeftMargin + warningRightMargin
                                      + std::max(warningTexts, openButton));
    const int empty =
        2 * emptyStateMargin
        + std::max(streamWidestWord(title, context.text(QStringLiteral("ui.noMusicRequestsYet_e17b20"))),
                   streamWidestWord(small, context.text(QStringLiteral("ui.spotifySearchesAndSupportedPlayLinksWill_9d59e2"))));
    // Only the scrolled content loses width to the scroll bar, so its extent is added to that side
    // alone.
    return std::max(scrolled + LumoraScrollBarStyle::extent, empty);
}

bool StreamMusicQueuePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The drag on the slider ended: its last value is stored now, and the
    // slider shows the source's volume again rather than the dragged one.
    if (watched == _volume && event->type() == QEvent::MouseButtonRelease) {
        // finish() comes before the refresh, because refreshTransport() prefers a value still held
        // by the throttle to the stored volume.
        _volumeThrottle->finish();
        refreshTransport();
    }
    // The event is passed on and not consumed, so the slider still gets its own release.
    return QWidget::eventFilter(watched, event);
}

// Returns a widget without a parent; the caller has to put it into _content. The texts are
// translated at creation, so retranslate() builds a new one instead of changing this one.
QWidget *StreamMusicQueuePanel::buildEmptyState()
{
    auto *empty = new QWidget;
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(emptyStateMargin, emptyStateMargin, emptyStateMargin, emptyStateMargin);
    column->setSpacing(8);
    // Together with the stretch at the end, this centres the icon and texts vertically.
    column->addStretch(1);
    column->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/music-queue.svg"), 32,
                                        LumoraWorkspacePalette::resolve(_context.theme.theme()).mutedForeground),
                      0, Qt::AlignHCenter);
    auto *title = new LumoraText(
        _context.theme, _context.text(QStringLiteral("ui.noMusicRequestsYet_e17b20")),
        [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); }, LumoraTextColor::primary);
    // The panel keeps its own width at any window size: a longer title
    // (Japanese, Russian) takes a second line rather than an ellipsis.
    title->setWrap(true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *hint = new LumoraText(
        _context.theme, _context.text(QStringLiteral("ui.spotifySearchesAndSupportedPlayLinksWill_9d59e2")),
        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    hint->setWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return empty;
}

// Safe to call often: the bar is updated each time, while the rows are replaced only if their data
// has changed. The state is read first because both later steps, refreshTransport() and
// rebuildSections(), work from _state.
void StreamMusicQueuePanel::refresh()
{
    // The second argument grows with the queue: 12 queued songs pass 13, and an empty queue passes
    // 1.
    const Json raw = _source.widgetState(stateLimit, _source.queuedCount() + 1);
    _state = StreamMusicQueueState::fromWidgetState(raw);
    const std::optional<QString> linkProvider = _source.linkRequestNowPlayingProvider();
    // The slot opens only with a link player available, real data and a known provider. For "vk"
    // that is enough; "youtube" also needs the source's preview setting, and other providers leave
    // it closed.
    _linkPreviewVisible = _linkPlayerAvailable && !_context.facade.demoData() && linkProvider
                          && (*linkProvider == QStringLiteral("vk")
                              || (*linkProvider == QStringLiteral("youtube") && _source.showYouTubePreview()));
    // Open, the slot is 212 high, of which the layout's top margin takes 12, leaving 200 for the
    // content. Closed, it shrinks to 1 px and loses its margins instead of being hidden.
    _linkSlot->setFixedHeight(_linkPreviewVisible ? 200 + 12 : 1);
    _linkSlot->layout()->setContentsMargins(_linkPreviewVisible ? 12 : 0, _linkPreviewVisible ? 12 : 0,
                                            _linkPreviewVisible ? 12 : 0, 0);
    // Runs before the signature check, because volume and mute can change while the signature
    // stays the same.
    refreshTransport();
    // The rows are rebuilt only when what they show has changed.
    const QString signature = dumpJsonText(raw) + QString::number(_source.playbackPaused());
    // The signature is the raw state as text followed by 1 or 0 for paused. Skipping equal ones
    // keeps the row widgets alive between refreshes; the test of _sections makes sure that the
    // first call builds them.
    if (signature == _sectionsSignature && _sections)
        return;
    _sectionsSignature = signature;
    rebuildSections();
}

// Labels here hold text that was already translated, so they are replaced or set again. The mute
// and pause tooltips need no line of their own, as refresh() sets them through refreshTransport().
void StreamMusicQueuePanel::retranslate()
{
    QWidget *empty = buildEmptyState();
    // replaceWidget() returns the old layout item, which now belongs to the caller and is deleted
    // here. The old widget is not deleted with it, hence the hide() and deleteLater() that follow.
    delete _content->replaceWidget(_empty, empty);
    _empty->hide();
    _empty->deleteLater();
    _empty = empty;
    _skip->setToolTipText(_context.text(QStringLiteral("ui.skipCurrentSong_15fd19")));
    _volume->setAccessibleName(_context.text(QStringLiteral("ui.musicVolume_0d49fc")));
    // The signature knows nothing of the language, so it is cleared to force new rows and
    // captions. The rebuild also sets whether the new empty state is visible.
    _sectionsSignature.clear();
    refresh();
}

// Only a real change leads to a refresh, which then opens or closes the link slot.
void StreamMusicQueuePanel::setLinkPlayerAvailable(bool available)
{
    if (_linkPlayerAvailable == available)
        return;
    _linkPlayerAvailable = available;
    refresh();
}

// Brings the bar in line with the source. Volume and pause are read from the source right now,
// whereas the waiting status and skip come from _state and are as old as the last refresh().
void StreamMusicQueuePanel::refreshTransport()
{
    // The icon goes by the effective volume, the slider by the stored one. With a stored volume of
    // 0.6 and an effective volume of 0, the slider stays at 0.6 beside the volume-off icon.
    const bool audible = _source.effectivePlaybackVolume() > 0;
    _mute->setIcon(audible ? QStringLiteral("assets/svg/volume.svg") : QStringLiteral("assets/svg/volume-off.svg"));
    _mute->setToolTipText(_context.text(audible ? QStringLiteral("ui.muteMusic_155a1f")
                                            : QStringLiteral("ui.unmuteMusic_91872b")));
    _mute->setActive(!audible);
    // While the throttle holds a value, that one is shown, so a refresh in the middle of a drag
    // does not pull the slider back to the stored volume.
    _volume->setValue(_volumeThrottle->shownValue().value_or(_source.playbackVolume()));

    const bool paused = _source.playbackPaused();
    const bool canToggle = _source.canTogglePlayback();
    _playPause->setIcon(paused ? QStringLiteral("assets/svg/play.svg") : QStringLiteral("assets/svg/pause.svg"));
    _playPause->setActive(paused);
    _playPause->setEnabled(canToggle);
    QString tooltip;
    // Waiting for a device outranks the other tooltips, whether or not playback is paused. It
    // changes the words only; the button is enabled by canToggle alone.
    if (_state.nowPlaying && musicStateText(*_state.nowPlaying, "status") == QStringLiteral("waitingForDevice"))
        tooltip = QStringLiteral("ui.retrySpotifyDeviceConnection_9de03e");
    else if (canToggle)
        tooltip = paused ? QStringLiteral("ui.resumeMusic_c4a237") : QStringLiteral("ui.pauseMusic_4fdd04");
    else
        tooltip = QStringLiteral("ui.noActiveMusicToControl_38d31e");
    _playPause->setToolTipText(_context.text(tooltip));
    _skip->setEnabled(_state.canSkip());
}

QWidget *StreamMusicQueuePanel::sectionLabel(const QString &text)
{
    // The caption is also recorded, so _sectionLabels lists the captions in the order of their
    // sections. A call whose result is not added to the column would break that.
    _sectionLabels.append(text);
    auto *label = new LumoraText(
        _context.theme, text, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
        LumoraTextColor::muted);
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(sectionLabelMargin, 12, sectionLabelMargin, 4);
    line->addWidget(label);
    return holder;
}

// Builds the whole list anew from _state: device warning, playing song, queue, recent songs, each
// only if there is something to show. The scroll position is carried over. Callers go through
// refresh(), which keeps the signature in step with what is built here.
void StreamMusicQueuePanel::rebuildSections()
{
    // These all refer to the tree about to be replaced, so they are reset before the new one is
    // filled in.
    _rows.clear();
    _sectionLabels.clear();
    _deviceWarning = nullptr;
    _queueList = nullptr;
    // Read before the content is swapped, as the scroll bar's range changes with the new widget.
    const int scrollPosition = _scroll->verticalScrollBar()->value();
    if (_sections)
        _sections->deleteLater();
    _sections = new QWidget;
    _sections->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(_sections);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // Exactly one of the scroll area and the empty state is visible after this.
    const bool empty = _state.isEmpty();
    _scroll->setVisible(!empty);
    _empty->setVisible(empty);

    if (_state.deviceWarningShown()) {
        _deviceWarning = buildDeviceWarning();
        column->addWidget(_deviceWarning);
    }
    if (_state.nowPlaying) {
        column->addWidget(sectionLabel(_context.text(QStringLiteral("ui.nowPLAYING_586fa7"))));
        // A copy, because the callback lives as long as the row, while _state is replaced by each
        // refresh().
        const Json entry = *_state.nowPlaying;
        // The callbacks decide what a row can do: the playing song can be repeated and skipped, a
        // queued one repeated and removed, a recent one only repeated. Only queued rows are given
        // an index.
        auto *row = new StreamMusicQueueRow(
            _context, _source, entry, true, std::nullopt,
            {.repeat =
                 [this, entry] {
                     const QString id = musicStateTrimmedText(entry, "id");
                     const QString provider = musicStateTrimmedText(entry, "provider");
                     // An entry without an id or a provider cannot be named to the source, so the
                     // repeat does nothing.
                     if (!id.isEmpty() && !provider.isEmpty())
                         _source.repeatItem(id, provider);
                 },
             .remove = {},
             .skip = [this] { _source.skipCurrent(); }});
        _rows.append(row);
        column->addWidget(row);
    }
    if (!_state.queue.isEmpty()) {
        column->addWidget(sectionLabel(_context.text(QStringLiteral("ui.queueNextCount"),
                                                     {{QStringLiteral("count"),
                                                       QString::number(_state.queue.size())}})));
        auto *list = new StreamMusicQueueDropList(
            _context.theme, [this](qsizetype start, qsizetype insertion) { dropQueueRow(start, insertion); });
        // Index and row are added in step, so the index given to a row, its place in the drop list
        // and its place in _state.queue are the same number.
        for (qsizetype i = 0; i < _state.queue.size(); ++i) {
            const Json entry = _state.queue[i];
            // Removal goes by id and provider and not by index, so it still names the same song if
            // the queue has moved on since the row was built. If either is blank, nothing is
            // removed.
            const MusicQueueItemRef identity = streamMusicQueueRowIdentity(entry, i);
            auto *row = new StreamMusicQueueRow(
                _context, _source, entry, false, i,
                {.repeat =
                     [this, entry] {
                         const QString id = musicStateTrimmedText(entry, "id");
                         const QString provider = musicStateTrimmedText(entry, "provider");
                         if (!id.isEmpty() && !provider.isEmpty())
                             _source.repeatItem(id, provider);
                     },
                 .remove =
                     [this, identity] {
                         if (!identity.id.trimmed().isEmpty() && !identity.provider.trimmed().isEmpty())
                             _source.removeQueuedItem(identity.id.trimmed(), identity.provider.trimmed());
                     },
                 .skip = {}});
            row->setObjectName(streamMusicQueueRowKey(entry, i));
            _rows.append(row);
            list->addRow(row);
        }
        _queueList = list;
        column->addWidget(list);
    }
    if (!_state.history.isEmpty()) {
        column->addWidget(sectionLabel(_context.text(QStringLiteral("ui.recent_a3c0b9"))));
        for (const Json &entry : _state.history) {
            auto *row = new StreamMusicQueueRow(_context, _source, entry, false, std::nullopt,
                                                {.repeat =
                                                     [this, entry] {
                                                         const QString id = musicStateTrimmedText(entry, "id");
                                                         const QString provider =
                                                             musicStateTrimmedText(entry, "provider");
                                                         if (!id.isEmpty() && !provider.isEmpty())
                                                             _source.repeatItem(id, provider);
                                                     },
                                                 .remove = {},
                                                 .skip = {}});
            _rows.append(row);
            column->addWidget(row);
        }
    }
    // Takes the spare height, so that a short list stays at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the new widget and destroys the one it held, so nothing
    // may use the old sections from here on.
    _scroll->setWidget(_sections);
    // Set again because QScrollArea::setWidget() turns the background fill on; without this line
    // the sections would cover the panel's surface.
    _sections->setAutoFillBackground(false);
    // If the new list is shorter, the scroll bar limits the old position to its own range.
    _scroll->verticalScrollBar()->setValue(scrollPosition);
}

// Returns a holder whose margins keep the tinted box away from the panel's edges. The margins and
// the icon width come from the constants that minimumContentWidth() adds up, so a change to this
// layout must be made there too.
QWidget *StreamMusicQueuePanel::buildDeviceWarning()
{
    auto *box = new StreamSpotifyDeviceWarningBox(_context.theme);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(warningLeftMargin, 10, warningRightMargin, 10);
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/error.svg"), 16, _context.theme.palette().danger),
                         0, Qt::AlignTop);
    auto *title = new LumoraText(
        _context.theme, _context.text(QStringLiteral("ui.spotifyIsNotAvailable_0d8625")),
        [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); }, LumoraTextColor::primary);
    title->setWrap(true);
    titleLine->addWidget(title, 1);
    textColumn->addLayout(titleLine);
    auto *message = new LumoraText(
        _context.theme, _context.text(QStringLiteral("ui.openSpotifyDesktopToContinueLumoraWill_5ba151")),
        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    message->setWrap(true);
    textColumn->addWidget(message);
    // The button stands at the right of the texts while the title fits
    // beside it whole, else under them.
    auto *pair = new StreamSideBySide(texts, new StreamSpotifyOpenButton(_context, [this] { openSpotify(); }), 10, 10);
    // The first function gives the width at which the title stays on one line, the second the
    // narrowest one at which each word still fits. Both read the labels when called, so they use
    // the font and text of that moment.
    pair->setFirstWidths([title] { return warningIconLine + title->sizeHint().width(); },
                         [title, message] {
                             return std::max(warningIconLine + streamWidestWord(QFontMetricsF(title->textFont()), title->text()),
                                             streamWidestWord(QFontMetricsF(message->textFont()), message->text()));
                         });
    line->addWidget(pair);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(warningOuterMargin, warningOuterMargin, warningOuterMargin, 0);
    holderLayout->addWidget(box);
    return holder;
}

// Tries the launch links in order and stops at the first that opens. The warning is dismissed
// beforehand and brought back if none does, together with a message to the user.
void StreamMusicQueuePanel::openSpotify()
{
    if (!_state.nowPlaying)
        return;
    // A copy, so the links and the id below belong to the same song even if _state is replaced in
    // the meantime.
    const Json nowPlaying = *_state.nowPlaying;
    _source.dismissSpotifyDeviceWarning();
    const QList<QUrl> candidates = streamSpotifyLaunchCandidates(nowPlaying);
    // Adoption by the source is tied to the first of several candidates. A lone candidate, or a
    // later one used as a fallback, opens without it.
    const bool trackLink = candidates.size() > 1;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // Without a browser each attempt counts as failed, and the loop ends at the restore below.
        if (_context.browser && _context.browser->open(candidates[i])) {
            const QString id = musicStateTrimmedText(nowPlaying, "id");
            // The source can only adopt a song it can name, so an empty id still counts as opened
            // but skips this call.
            if (i == 0 && trackLink && !id.isEmpty())
                _source.adoptSpotifyPlaybackAfterExternalLaunch(id);
            return;
        }
    }
    _source.restoreSpotifyDeviceWarning();
    _context.showSnack(QStringLiteral("ui.couldNotOpenSpotifyDesktopPleaseOpen_7e1029"));
}

// Both indexes refer to the queue as shown, with the dragged row still in it: moving the first of
// four songs to just before the last arrives as 0 and 3, not 0 and 2. Without a resulting order
// the source is not called.
void StreamMusicQueuePanel::dropQueueRow(qsizetype startIndex, qsizetype insertionIndex)
{
    const std::optional<QList<MusicQueueItemRef>> order =
        streamMusicQueueReorder(_state.queue, startIndex, insertionIndex);
    if (order)
        _source.reorderQueuedItems(*order);
}

bool StreamMusicQueuePanel::isShowingEmptyState() const
{
    // Asks about visibility relative to the panel, so the answer is right even while the panel
    // itself is hidden.
    return _empty->isVisibleTo(const_cast<StreamMusicQueuePanel *>(this));
}

// Lists the rows from top to bottom as rebuildSections() added them: playing, queued, recent. Null
// entries are left out, so callers need not check for them.
QList<StreamMusicQueueRow *> StreamMusicQueuePanel::rows() const
{
    QList<StreamMusicQueueRow *> list;
    for (const auto &row : _rows) {
        if (row)
            list.append(row);
    }
    return list;
}

#include "moc_stream_music_queue_panel.cpp"
