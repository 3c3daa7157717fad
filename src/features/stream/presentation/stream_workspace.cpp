/*
 * Stacks header, body and footer, and places the chat area and up to four side elements in the
 * body by hand. rebuild() is the full pass, run on each change the facade announces: it measures
 * minimum widths, computes what fits, creates or drops the side widgets and places them. A drag,
 * or a resize that changes nothing about what is shown, goes through placeBody() instead. Dragged
 * widths live in members here and reach the facade when the drag ends.
 */
#include "features/stream/presentation/stream_workspace.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/clock.h"
#include "features/stream/domain/music_queue_panel_source.h"
#include "features/stream/domain/stream_panel_layout.h"
#include "features/stream/presentation/events_panel.h"
#include "features/stream/presentation/stream_live_viewers_panel.h"
#include "features/stream/presentation/stream_music_queue_panel.h"
#include "features/stream/presentation/stream_panel_drag_handle.h"
#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_top_donators_panel.h"
#include "features/stream/presentation/stream_top_likers_panel.h"
#include "features/stream/presentation/stream_workspace_panel_column.h"
#include "features/stream/presentation/stream_workspace_panel_drop_target.h"
#include "features/stream/presentation/stream_resize_divider.h"
#include "features/stream/presentation/stream_workspace_window.h"
#include "features/stream/presentation/workspace_header.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using SideElement = StreamWorkspaceSideElements::Element;

// A separator of the vertical stack: a blank gap with separated panels,
// else a 1-px line in the divider colour.
class StreamWorkspaceStackSeparator final : public QWidget {
public:
    explicit StreamWorkspaceStackSeparator(LumoraThemeScope &theme) : _stackSeparatorTheme(theme)
    {
        restyle();
        connect(&theme, &LumoraThemeScope::changed, this, [this] { restyle(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The gap is left unpainted, so the workspace's canvas colour shows through.
        if (_stackSeparatorTheme.workspaceTheme().separatedPanels)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), LumoraWorkspacePalette::resolve(_stackSeparatorTheme.theme()).divider);
    }

private:
    void restyle()
    {
        const LumoraWorkspaceTheme &workspace = _stackSeparatorTheme.workspaceTheme();
        setFixedHeight(workspace.separatedPanels ? static_cast<int>(workspace.panelGap) : 1);
        update();
    }

    LumoraThemeScope &_stackSeparatorTheme;
};

// The chat area's place when no chat widgets are given (tests, previews).
QWidget *streamWorkspaceChatPlaceholder(const StreamWorkspaceContext &context)
{
    auto *inner = new StreamThemedSurface(context.theme, StreamWorkspaceColor::panelSurface);
    auto *column = new QVBoxLayout(inner);
    column->addStretch(1);
    auto *label = new LumoraText(
        context.theme, context.text(QStringLiteral("ui.liveChat_842da2")),
        [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    // The inner surface paints the colour, so the panel around it stays transparent and adds no
    // padding.
    LumoraWorkspacePanel::Options options;
    options.padding = QMarginsF();
    options.color = QColor(Qt::transparent);
    return new LumoraWorkspacePanel(context.theme, inner, options);
}

// The number indexes both _strips and _minimumWidths. measureMinimumWidths() fills entries 0 and 1
// by column index, so rankings and live must keep those two values.
int streamSideElementIndex(SideElement element)
{
    return static_cast<int>(element);
}

} // namespace

StreamWorkspace::StreamWorkspace(StreamWorkspaceContext context, Config config, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _config(std::move(config))
{
    setObjectName(QStringLiteral("stream-workspace"));
    // The live widths have to be set before rebuild() at the end of the constructor computes a
    // layout from them.
    readLiveWidths();

    _stack = new QVBoxLayout(this);
    _stack->setSpacing(0);
    _header = new WorkspaceHeader(_context, _config.openConnections);
    _stack->addWidget(_header);
    _stack->addWidget(new StreamWorkspaceStackSeparator(_context.theme));
    _body = new QWidget;
    // No layout manages the body's children, so its resizes are caught in eventFilter(), which
    // places them again.
    _body->installEventFilter(this);
    _stack->addWidget(_body, 1);
    _stack->addWidget(new StreamWorkspaceStackSeparator(_context.theme));
    if (_config.buildFooter)
        _footer = _config.buildFooter();
    // A missing builder and a builder that returns null both end in a plain 48 px surface, so
    // later code can use _footer without a check.
    if (!_footer) {
        _footer = new StreamThemedSurface(_context.theme, StreamWorkspaceColor::panelSurface);
        _footer->setFixedHeight(48);
    }
    _stack->addWidget(_footer);
    // Holds the link player while there is no music panel, so the player has a visible parent
    // inside the window all the time.
    _hiddenPlayerBox = new QWidget;
    _hiddenPlayerBox->setFixedSize(1, 1);
    auto *hiddenLayout = new QVBoxLayout(_hiddenPlayerBox);
    hiddenLayout->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_hiddenPlayerBox);
    if (_config.musicLinkPlayer)
        hiddenLayout->addWidget(_config.musicLinkPlayer);

    ChatAreaHooks hooks;
    // The hooks capture this workspace. The chat area they are given to becomes a child of the
    // body and is destroyed with it.
    hooks.importantWidth = [this] { return _liveImportant; };
    hooks.importantWidthChanged = [this](double width) {
        _liveImportant = width;
        placeBody();
    };
    // While the divider moves, only the live width changes and the body is placed again; the
    // facade gets the final value once.
    hooks.importantWidthChangeEnded = [this] { _context.facade.setStreamImportantWidth(_liveImportant); };
    hooks.requestImportantSplit = [this](bool visible) { requestImportantSplit(visible); };
    hooks.openSpeechSettings = _config.openSpeechSettings;
    hooks.compactOverlayVisible = _config.compactOverlayVisible;
    hooks.toggleCompactOverlay = _config.toggleCompactOverlay;
    if (_config.buildChatArea)
        _chatArea = _config.buildChatArea(hooks);
    // placeBody() and retranslate() use the chat area without a null check, so a builder that
    // returns null must end in the placeholder too.
    if (!_chatArea)
        _chatArea = streamWorkspaceChatPlaceholder(_context);
    _chatArea->setParent(_body);

    // The strips are made once and start hidden; placeBody() shows a strip only together with its
    // element.
    for (SideElement element : {SideElement::rankings, SideElement::live, SideElement::notes, SideElement::music}) {
        // The strip before the music panel is in the panel colour, the others raised.
        auto color = element == SideElement::music ? StreamWorkspaceColor::panelSurface
                                                   : StreamWorkspaceColor::raisedSurface;
        auto *strip = new StreamResizeDivider(_context.theme, Qt::Vertical, color, _body);
        strip->onDragUpdate = [this, element](double dx) { dragElement(element, dx); };
        strip->onDragEnd = [this, element] { storeElement(element); };
        strip->setObjectName(QStringLiteral("strip-%1").arg(streamSideElementIndex(element)));
        strip->hide();
        _strips[static_cast<std::size_t>(streamSideElementIndex(element))] = strip;
    }

    // The facade announces every chat message, so rebuild() runs often. Its steps compare
    // signatures and flags in order to leave unchanged widgets standing.
    connect(&_context.facade, &StreamWorkspaceFacade::changed, this, &StreamWorkspace::rebuild);
    connect(&_context.theme, &LumoraThemeScope::changed, this, [this] {
        // The cached width was measured under the old theme; the next measureMinimumWidths() fills
        // it again.
        _musicMinimumWidth.reset();
        const bool separated = _context.theme.workspaceTheme().separatedPanels;
        // Separated panels stand 24 px from the sides and the bottom and 16 px from the top;
        // otherwise the stack runs to the edges.
        _stack->setContentsMargins(separated ? 24 : 0, separated ? 16 : 0, separated ? 24 : 0, separated ? 24 : 0);
        update();
    });
    const bool separated = _context.theme.workspaceTheme().separatedPanels;
    _stack->setContentsMargins(separated ? 24 : 0, separated ? 16 : 0, separated ? 24 : 0, separated ? 24 : 0);
    rebuild();
}

// Clearing the flag stops a waiting showImportantSplit() from touching this object. The timer and
// the child widgets then go while the members still exist; left to the QWidget destructor, the
// children would be deleted after the context they refer to.
StreamWorkspace::~StreamWorkspace()
{
    *_alive = false;
    // The panels hold the context kept here: they go first.
    _minimumTimer.reset();
    // Direct children only, since each one deletes its own descendants; a recursive list would
    // delete those twice.
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

// Copies the stored widths into working values that a drag can change without writing every step
// to the facade.
void StreamWorkspace::readLiveWidths()
{
    _liveRankings = _context.facade.streamRankingsWidth();
    _liveLive = _context.facade.streamLiveColumnWidth();
    _liveNotes = _context.facade.streamNotesWidth();
    _liveMusic = _context.facade.streamMusicWidth();
    _liveImportant = _context.facade.streamImportantWidth();
}

bool StreamWorkspace::isPanelVisible(StreamWorkspacePanel panel) const
{
    switch (panel) {
    case StreamWorkspacePanel::topLikers: return _context.facade.shouldShowTopLikersPanel();
    case StreamWorkspacePanel::topDonators: return _context.facade.shouldShowTopDonatorsPanel();
    case StreamWorkspacePanel::liveViewers: return _context.facade.shouldShowLiveViewersPanel();
    case StreamWorkspacePanel::events: return _context.facade.showEventsPanel();
    }
    return false;
}

// Gathers the layout calculation's input from the current state. Side widths are the live ones
// raised to the element's minimum: a live width of 200 with a minimum of 240 goes in as 240, while
// the member keeps 200.
StreamWorkspaceSideElements::Input StreamWorkspace::sideInput() const
{
    const StreamPanelOrder order = _context.facade.streamWorkspacePanelOrder();
    // A position past the end of a short order counts as not visible.
    auto visibleAt = [&](qsizetype position) { return position < order.size() && isPanelVisible(order[position]); };
    MusicQueuePanelSource *music = _context.facade.musicQueuePanelSource();
    StreamWorkspaceSideElements::Input input;
    input.availableWidth = _body->width();
    input.rankingsWidth = std::max(_liveRankings, minimumWidth(SideElement::rankings));
    input.liveColumnWidth = std::max(_liveLive, minimumWidth(SideElement::live));
    input.notesWidth = std::max(_liveNotes, minimumWidth(SideElement::notes));
    input.musicWidth = std::max(_liveMusic, minimumWidth(SideElement::music));
    input.importantWidth = _liveImportant;
    // The columns go by position, not by panel: positions 0 and 1 form the first column and 2 and
    // 3 the second, whichever panels have been moved there. One visible panel is enough to show
    // its column.
    input.rankingsColumnVisible = visibleAt(0) || visibleAt(1);
    input.liveColumnVisible = visibleAt(2) || visibleAt(3);
    input.importantSplitShown = _context.facade.streamerImportantMessagesVisible();
    input.notesEnabled = _context.facade.showNotesPanel() && _config.buildNotesPanel;
    input.musicEnabled = music && music->showWorkspacePanel();
    return input;
}

QWidget *StreamWorkspace::ensurePanelView(StreamWorkspacePanel panel)
{
    // A view is built at first need and then reused, so what it holds survives a new column
    // arrangement. A view destroyed in the meantime reads as null and is built again.
    if (QWidget *view = _panelViews.value(panel))
        return view;
    auto *handle = new StreamPanelDragHandle(_context, panel);
    QWidget *view = nullptr;
    switch (panel) {
    case StreamWorkspacePanel::topLikers: view = new StreamTopLikersPanel(_context, handle); break;
    case StreamWorkspacePanel::topDonators: view = new StreamTopDonatorsPanel(_context, handle); break;
    case StreamWorkspacePanel::liveViewers: view = new StreamLiveViewersPanel(_context, handle); break;
    case StreamWorkspacePanel::events: view = new EventsPanel(_context, handle); break;
    }
    view->setObjectName(QStringLiteral("panel-") + toName(panel));
    // Kept here, hidden, until a slot takes it (a view is measured before
    // the columns are built).
    view->hide();
    view->setParent(this);
    _panelViews.insert(panel, view);
    return view;
}

QWidget *StreamWorkspace::panelView(StreamWorkspacePanel panel) const
{
    return _panelViews.value(panel);
}

void StreamWorkspace::refreshPanelViews()
{
    for (auto it = _panelViews.cbegin(); it != _panelViews.cend(); ++it) {
        QWidget *view = it.value();
        // Views without a slot are skipped. They catch up once they get one, because rebuild()
        // arranges the columns before it calls this.
        if (!view || !_slots.value(it.key()))
            continue;
        if (auto *events = qobject_cast<EventsPanel *>(view))
            events->refresh();
        else if (auto *list = qobject_cast<StreamViewerListPanel *>(view))
            list->refresh();
    }
}

void StreamWorkspace::rebuildColumns()
{
    const StreamPanelOrder order = _context.facade.streamWorkspacePanelOrder();
    QString signature;
    // The signature joins each panel's name with a plus if it is to be shown and a minus if not.
    // With only the second panel hidden the marks run plus, minus, plus, plus; when the body isn't
    // wide enough all of them are minus.
    for (qsizetype i = 0; i < order.size(); ++i)
        signature += toName(order[i]) + (isPanelVisible(order[i]) && _side.wide ? QLatin1Char('+') : QLatin1Char('-'));
    const bool twoLeft = order.size() == 4 && isPanelVisible(order[0]) && isPanelVisible(order[1]);
    const bool twoRight = order.size() == 4 && isPanelVisible(order[2]) && isPanelVisible(order[3]);
    const std::optional<double> leftTop = _context.facade.streamLeftColumnTopHeight();
    const std::optional<double> rightTop = _context.facade.streamRightColumnTopHeight();
    // The arrangement is the same, so the columns stay and only take the stored heights, each its
    // own first and then the other column's. This keeps the frequent rebuilds from tearing the
    // panels down.
    if (signature == _columnSignature) {
        if (_columns[0])
            _columns[0]->setStoredHeights(leftTop, twoRight, rightTop);
        if (_columns[1])
            _columns[1]->setStoredHeights(rightTop, twoLeft, leftTop);
        return;
    }
    _columnSignature = signature;

    // The old columns go once control returns to the loop: a drop that
    // changed the order is still running inside one of their slots.
    for (auto &column : _columns) {
        if (column) {
            column->hide();
            column->deleteLater();
        }
        column = nullptr;
    }
    // The views are still children of the old slots and would be destroyed with them, so they move
    // back to the workspace before the deferred deletion runs.
    for (auto &slot : _slots) {
        if (slot && slot->view())
            slot->view()->setParent(this);
    }
    _slots.clear();
    // makeSlot() shows again just the views it places; the others must not appear on top of the
    // workspace.
    for (auto &view : _panelViews) {
        if (view)
            view->hide();
    }
    // The signature is already stored, so further changes in this state return early above instead
    // of clearing the columns again.
    if (order.size() != 4 || !_side.wide)
        return;

    auto makeSlot = [this](StreamWorkspacePanel panel) -> QWidget * {
        if (!isPanelVisible(panel))
            return nullptr;
        QWidget *view = ensurePanelView(panel);
        // A drop only changes the order in the facade. The columns follow through rebuild(), which
        // finds a different signature.
        auto *slot = new StreamWorkspacePanelDropTarget(
            _context.theme, panel, view, [this, panel](StreamWorkspacePanel dragged, StreamPanelDropZone zone) {
                _context.facade.moveStreamWorkspacePanel(dragged, panel, zone);
            });
        view->show();
        _slots.insert(panel, slot);
        return slot;
    };
    // Column 0 takes positions 0 and 1, column 1 takes 2 and 3. A column with one visible panel
    // gets a null slot for the other; with none it isn't created, and its entry in _columns stays
    // null.
    for (int index = 0; index < 2; ++index) {
        QWidget *top = makeSlot(order[index * 2]);
        QWidget *bottom = makeSlot(order[index * 2 + 1]);
        if (!top && !bottom)
            continue;
        StreamWorkspacePanelColumn::Config config;
        config.topSlot = top;
        config.bottomSlot = bottom;
        config.storedTopHeight = index == 0 ? leftTop : rightTop;
        config.otherHasTwoPanels = index == 0 ? twoRight : twoLeft;
        config.otherStoredTopHeight = index == 0 ? rightTop : leftTop;
        config.topHeightChanged = [this, index](double height) {
            if (index == 0)
                _context.facade.setStreamLeftColumnTopHeight(height);
            else
                _context.facade.setStreamRightColumnTopHeight(height);
        };
        auto *column = new StreamWorkspacePanelColumn(_context, config, _body);
        column->setObjectName(QStringLiteral("column-%1").arg(index));
        column->show();
        _columns[static_cast<std::size_t>(index)] = column;
    }
}

void StreamWorkspace::syncMusicPanel()
{
    MusicQueuePanelSource *source = _context.facade.musicQueuePanelSource();
    const bool shown = source && _side.musicShown;
    const bool demo = _context.facade.demoData() != nullptr;
    // The panel is created when it comes into view and dropped when it leaves. One that stays is
    // refreshed only if its source has changed or demo data was switched on or off since the last
    // call.
    if (shown && !_musicPanel) {
        _musicPanel = new StreamMusicQueuePanel(_context, *source, _body);
        // The signal only marks the panel as outdated, so several changes before the next
        // rebuild() cost one refresh. With the panel as the connection's context, the connection
        // ends when the panel is deleted.
        connect(source, &MusicQueuePanelSource::changed, _musicPanel, [this] { _musicPanelOutdated = true; });
        // Without a link player there is nothing to preview: no slot is kept free.
        _musicPanel->setLinkPlayerAvailable(_config.musicLinkPlayer != nullptr);
        _musicPanel->setObjectName(QStringLiteral("music-panel"));
        _musicPanel->show();
    } else if (!shown && _musicPanel) {
        _musicPanel->hide();
        _musicPanel->deleteLater();
        // Cleared at once, although the panel itself is deleted later: the code below then picks
        // the hidden box as host and takes the player out before the deletion could destroy it
        // too.
        _musicPanel = nullptr;
    } else if (_musicPanel && (_musicPanelOutdated || demo != _musicPanelShowsDemo)) {
        _musicPanel->refresh();
    }
    _musicPanelOutdated = false;
    _musicPanelShowsDemo = demo;
    // The one link player moves between the panel and the hidden box, so
    // link playback goes on when the panel comes or goes.
    if (QWidget *player = _config.musicLinkPlayer) {
        QWidget *host = _musicPanel ? _musicPanel->linkPlayerSlot() : _hiddenPlayerBox;
        // Adding the player to the host's layout gives it a new parent, which also hides it, hence
        // show(). Neither happens while the host stays the same.
        if (player->parentWidget() != host) {
            host->layout()->addWidget(player);
            player->show();
        }
        const bool preview = _musicPanel && _musicPanel->linkPreviewVisible();
        // Without a preview the player is kept at a height of 1 px rather than hidden.
        player->setFixedHeight(preview ? 200 : 1);
        if (_config.musicLinkPlayerLayout)
            _config.musicLinkPlayerLayout(preview, 200);
    }
    _hiddenPlayerBox->setVisible(!_musicPanel);
}

StreamMusicQueuePanel *StreamWorkspace::musicPanel() const
{
    return _musicPanel.data();
}

bool StreamWorkspace::isLinkPlayerHidden() const
{
    return _config.musicLinkPlayer && _config.musicLinkPlayer->parentWidget() == _hiddenPlayerBox;
}

void StreamWorkspace::measureMinimumWidths()
{
    // A column is as wide as the header of its widest panel at least, so the
    // program's own words in a header are never cut.
    const StreamPanelOrder order = _context.facade.streamWorkspacePanelOrder();
    for (int index = 0; index < 2; ++index) {
        double widest = 0;
        // Index 1 covers positions 2 and 3. Headers of 180 and 230 give the column a minimum of
        // 230; hidden panels don't count, and a column without visible panels gets 0.
        for (qsizetype position = index * 2; position < index * 2 + 2 && position < order.size(); ++position) {
            if (!isPanelVisible(order[position]))
                continue;
            QWidget *view = ensurePanelView(order[position]);
            if (auto *events = qobject_cast<EventsPanel *>(view))
                widest = std::max<double>(widest, events->minimumContentWidth());
            else if (auto *list = qobject_cast<StreamViewerListPanel *>(view))
                widest = std::max<double>(widest, list->minimumContentWidth());
        }
        _minimumWidths[static_cast<std::size_t>(index)] = widest;
    }
    // Measured once and then kept; a change of theme or language resets it.
    if (_context.facade.musicQueuePanelSource() && !_musicMinimumWidth)
        _musicMinimumWidth = StreamMusicQueuePanel::minimumContentWidth(_context);
    // Whenever there is a source the lines above have filled the cached value, so it can be read
    // here.
    _minimumWidths[static_cast<std::size_t>(streamSideElementIndex(SideElement::music))] =
        _context.facade.musicQueuePanelSource() ? *_musicMinimumWidth : 0;
}

double StreamWorkspace::minimumWidth(SideElement element) const
{
    return _minimumWidths[static_cast<std::size_t>(streamSideElementIndex(element))];
}

// The order matters: the minimum widths feed the side calculation, the columns, the notes and the
// music panel read the resulting _side, and placeBody() needs the widgets those steps have
// created.
void StreamWorkspace::rebuild()
{
    _header->refresh();
    measureMinimumWidths();
    _side = StreamWorkspaceSideElements::compute(sideInput());
    rebuildColumns();
    refreshPanelViews();
    const bool notesShown = _side.notesShown;
    // The notes panel is built the first time there is room for it. After that it is only shown or
    // hidden, so it keeps its contents.
    if (notesShown && !_notes && _config.buildNotesPanel) {
        _notes = _config.buildNotesPanel();
        if (_notes)
            _notes->setParent(_body);
    }
    if (_notes)
        _notes->setVisible(notesShown);
    syncMusicPanel();
    placeBody();
    requestMinimumWidth();
}

void StreamWorkspace::retranslate()
{
    // The cached width was measured with the words of the old language.
    _musicMinimumWidth.reset();
    // The old views may be inside the click that changed the language.
    auto *header = new WorkspaceHeader(_context, _config.openConnections);
    // replaceWidget() returns the old widget's layout item, which the caller has to delete. The
    // old header itself is only hidden and goes later.
    delete _stack->replaceWidget(_header, header);
    _header->hide();
    _header->deleteLater();
    _header = header;
    // If there is no builder or it returns null, the present footer stays in place.
    if (QWidget *footer = _config.buildFooter ? _config.buildFooter() : nullptr) {
        delete _stack->replaceWidget(_footer, footer);
        _footer->hide();
        _footer->deleteLater();
        _footer = footer;
    }
    // The chat area comes from the builder: it follows when it can.
    if (_chatArea->metaObject()->indexOfMethod("retranslate()") >= 0)
        QMetaObject::invokeMethod(_chatArea, "retranslate", Qt::DirectConnection);
    // The notes panel comes from the builder too, and keeps its page and note.
    if (_notes && _notes->metaObject()->indexOfMethod("retranslate()") >= 0)
        QMetaObject::invokeMethod(_notes, "retranslate", Qt::DirectConnection);
    if (_musicPanel)
        _musicPanel->retranslate();
    // The side panels keep what they list (the events panel keeps events
    // past the live list): they take the new texts in place.
    for (const QPointer<QWidget> &view : std::as_const(_panelViews)) {
        if (!view)
            continue;
        // The drag handles sit inside the panels, and the panels' own retranslate() calls are
        // separate, so they are looked up and updated here.
        for (StreamPanelDragHandle *handle : view->findChildren<StreamPanelDragHandle *>())
            handle->retranslate();
        if (auto *events = qobject_cast<EventsPanel *>(view.data()))
            events->retranslate();
        else if (auto *list = qobject_cast<StreamViewerListPanel *>(view.data()))
            list->retranslate();
    }
    // New words can change the header widths, so everything is measured and placed again.
    rebuild();
}

void StreamWorkspace::placeBody()
{
    const StreamWorkspaceSideElements::Input input = sideInput();
    // Computed again here because a drag changes the live widths without going through rebuild().
    _side = StreamWorkspaceSideElements::compute(input);
    const int height = _body->height();
    // The side elements start where the chat area ends: a body of 1400 with a side width of 500
    // leaves 900 for the chat. If the sides need more than the body has, the chat width stops at
    // 0.
    double x = _body->width() - _side.sideWidth;
    _chatArea->setGeometry(0, 0, std::max(0, static_cast<int>(std::round(x))), height);
    auto placeElement = [&](SideElement element, QWidget *widget, bool shown, double width) {
        StreamResizeDivider *strip = _strips[static_cast<std::size_t>(streamSideElementIndex(element))];
        strip->setVisible(shown && widget);
        // An element that isn't shown moves x by nothing, so the next one takes its place. Only
        // its strip is hidden here; the widget itself is left to rebuild().
        if (!shown || !widget)
            return;
        strip->setGeometry(static_cast<int>(std::round(x)), 0, StreamResizeDivider::thickness, height);
        x += StreamPanelLayout::divider;
        // The width is the distance between the two rounded edges, so neighbours meet without a
        // gap. With x at 100.4 and a width of 50.3 the edges are 100 and 151, giving 51, and the
        // next strip starts at 151; rounding the width alone would give 50.
        widget->setGeometry(static_cast<int>(std::round(x)), 0, static_cast<int>(std::round(x + width)) -
                                                                     static_cast<int>(std::round(x)),
                            height);
        widget->show();
        x += width;
    };
    // The calls share x and run from left to right, so their order is the order on screen:
    // rankings, live, notes, music at the right edge.
    placeElement(SideElement::rankings, _columns[0], _side.rankingsColumn && _columns[0], input.rankingsWidth);
    placeElement(SideElement::live, _columns[1], _side.liveColumn && _columns[1], input.liveColumnWidth);
    placeElement(SideElement::notes, _notes, _side.notesShown, input.notesWidth);
    placeElement(SideElement::music, _musicPanel, _side.musicShown && _musicPanel, input.musicWidth);
    // The footer learns how much of the width the side elements take, or 0 when the body isn't
    // wide.
    if (_config.footerSideLayout)
        _config.footerSideLayout(_footer, _side.wide ? _side.sideWidth : 0, _side.sideGap);
}

// Works out the narrowest workspace that has room for all enabled elements, including those that
// don't fit at present. It reads the stored widths rather than the live ones, so a drag counts
// only once it has ended.
void StreamWorkspace::requestMinimumWidth()
{
    const StreamPanelOrder order = _context.facade.streamWorkspacePanelOrder();
    auto visibleAt = [&](qsizetype position) { return position < order.size() && isPanelVisible(order[position]); };
    MusicQueuePanelSource *music = _context.facade.musicQueuePanelSource();
    StreamPanelLayout::Needs needs;
    needs.importantSplitShown = _context.facade.streamerImportantMessagesVisible();
    needs.rankingsColumnVisible = visibleAt(0) || visibleAt(1);
    needs.musicPanelEnabled = music && music->showWorkspacePanel();
    needs.notesPanelEnabled = _context.facade.showNotesPanel() && _config.buildNotesPanel;
    needs.liveColumnVisible = visibleAt(2) || visibleAt(3);
    needs.importantWidth = _context.facade.streamImportantWidth();
    needs.liveColumnWidth = std::max(_context.facade.streamLiveColumnWidth(), minimumWidth(SideElement::live));
    needs.musicWidth = std::max(_context.facade.streamMusicWidth(), minimumWidth(SideElement::music));
    needs.notesWidth = std::max(_context.facade.streamNotesWidth(), minimumWidth(SideElement::notes));
    needs.rankingsWidth = std::max(_context.facade.streamRankingsWidth(), minimumWidth(SideElement::rankings));
    // Written before the early return, so a request that is already waiting sends these newer
    // values.
    _lastAvailable = _body->width();
    _lastRequired = StreamPanelLayout::minimumWorkspaceWidth(needs);
    if (_minimumPending || !_config.window)
        return;
    _minimumPending = true;
    // One request per drawn frame at most, carrying the latest values.
    _minimumTimer = _context.clock.singleShot(std::chrono::milliseconds(0), [this] {
        _minimumPending = false;
        _config.window->setMinimumContentWidth(_lastAvailable, _lastRequired);
    });
}

// Null for an index other than 0 or 1, and also for a column with no visible panel.
StreamWorkspacePanelColumn *StreamWorkspace::column(int index) const
{
    return index == 0 || index == 1 ? _columns[static_cast<std::size_t>(index)].data() : nullptr;
}

StreamWorkspacePanelDropTarget *StreamWorkspace::slotFor(StreamWorkspacePanel panel) const
{
    return _slots.value(panel);
}

StreamResizeDivider *StreamWorkspace::strip(SideElement element) const
{
    return _strips[static_cast<std::size_t>(streamSideElementIndex(element))];
}

double StreamWorkspace::liveWidth(SideElement element) const
{
    switch (element) {
    case SideElement::rankings: return _liveRankings;
    case SideElement::live: return _liveLive;
    case SideElement::notes: return _liveNotes;
    case SideElement::music: return _liveMusic;
    }
    return 0;
}

void StreamWorkspace::dragElement(SideElement element, double dx)
{
    // The divider sits on the element's left edge: moving it right narrows
    // the element, never below what its own words need.
    const double maximum = _side.maximumFor(element, sideInput());
    // A reference to the member, so the assignment below changes the live width itself.
    double &live = element == SideElement::rankings ? _liveRankings
                   : element == SideElement::live   ? _liveLive
                   : element == SideElement::notes  ? _liveNotes
                                                    : _liveMusic;
    const double floor = minimumWidth(element);
    // The drag starts from the width as shown: a live width of 200 under a floor of 240 counts as
    // 240, so the first pixel already has an effect. With 300, a floor of 240 and a dx of 100 the
    // clamp gets 200, and the outer max() lifts any result under 240 back to 240.
    live = std::max(floor, StreamPanelLayout::clampSidePanelWidth(std::max(live, floor) - dx, maximum));
    placeBody();
}

// Runs when a drag ends, so the facade gets one write per drag instead of one for each mouse move.
void StreamWorkspace::storeElement(SideElement element)
{
    switch (element) {
    case SideElement::rankings: _context.facade.setStreamRankingsWidth(_liveRankings); break;
    case SideElement::live: _context.facade.setStreamLiveColumnWidth(_liveLive); break;
    case SideElement::notes: _context.facade.setStreamNotesWidth(_liveNotes); break;
    case SideElement::music: _context.facade.setStreamMusicWidth(_liveMusic); break;
    }
}

void StreamWorkspace::requestImportantSplit(bool visible)
{
    // Each request takes a new number, which makes an earlier one still waiting for the window out
    // of date. Show followed quickly by hide therefore ends hidden.
    const int generation = ++_splitGeneration;
    if (!visible) {
        _context.facade.setStreamerImportantMessagesVisible(false);
        return;
    }
    // The task isn't awaited: it starts at once and runs on by itself after this method returns.
    showImportantSplit(generation);
}

QCoro::Task<void> StreamWorkspace::showImportantSplit(int generation)
{
    // This copy keeps the flag readable even if the workspace is destroyed during the wait below.
    const std::shared_ptr<bool> alive = _alive;
    // The window is widened before the split appears, so the width is calculated while the split
    // is still off. Without a window the split is shown right away.
    const double needed = _side.widthForImportantSplit(sideInput());
    if (_config.window) {
        try {
            co_await _config.window->ensureContentWidth(_body->width(), needed);
        } catch (...) {
            // The window records its own failures; the split opens in the unchanged window.
        }
    }
    // The flag comes first: if the workspace is gone, _splitGeneration must not be read. If
    // request 1 waited while request 2 came in, 1 no longer equals 2 and nothing is shown.
    if (!*alive || generation != _splitGeneration)
        co_return;
    _context.facade.setStreamerImportantMessagesVisible(true);
}

void StreamWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

bool StreamWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::Resize) {
        const bool wasWide = _side.wide;
        // Replaces the old result, which is why wasWide is read first. If the new width changes
        // what is shown, the widgets must be built or dropped through rebuild(); otherwise placing
        // them again is enough.
        _side = StreamWorkspaceSideElements::compute(sideInput());
        // A body grown enough for the notes panel builds it (it may never
        // have been built yet).
        if (wasWide != _side.wide || _side.musicShown != static_cast<bool>(_musicPanel)
            || _side.notesShown != (_notes && _notes->isVisible()))
            rebuild();
        else {
            placeBody();
            requestMinimumWidth();
        }
    }
    // The event is only observed here; the base class returns false, so the body still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

// The canvas colour shows in the outer margins and in the gaps that the child widgets leave
// unpainted.
void StreamWorkspace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), LumoraWorkspacePalette::resolve(_context.theme.theme()).canvas);
}

#include "moc_stream_workspace.cpp"
