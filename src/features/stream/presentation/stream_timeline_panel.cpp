/*
 * Shows the live chat as a scrolling list under a header, with a pinned banner, an empty note and
 * a jump button floating over it. A change in the facade updates the model at once and schedules
 * one rebuild, which asks the model for its rows, brings _items into line with them and hands them
 * to the list. Scrolling feeds back the other way: leaving or reaching the live edge and nearing
 * the oldest row change the model and rebuild. The floating widgets have no layout;
 * layoutFloatingLayer places them, so whatever changes their size or existence must lead there.
 */
#include "features/stream/presentation/stream_timeline_panel.h"

#include "ui/design_system/controls/lumora_workspace_panel.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/stream/presentation/stream_pinned_message_banner.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_summary_chat_item.h"
#include "features/stream/presentation/stream_timeline_item.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_view_context.h"

#include <utility>

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Used only while the reader follows the live edge; away from it both are replaced by zero.
constexpr std::chrono::milliseconds timelineInsertDuration{260};
constexpr std::chrono::milliseconds timelineRemoveDuration{180};

// The centred note shown while the timeline has no rows.
QWidget *newStreamTimelineEmptyState(const StreamViewContext &context, QWidget *parent)
{
    LumoraThemeScope &theme = context.theme;
    auto *box = new QWidget(parent);
    // layoutFloatingLayer caps the note at the same 360 px when it works out its height, so the
    // two numbers belong together.
    box->setMaximumWidth(360);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/chat.svg"), 32,
                                        streamWithAlpha(theme.accent(), 0.84), box),
                      0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new LumoraText(theme, context.tr(QStringLiteral("ui.yourLiveChatWillAppearHere_89c476")),
                                 [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary, box);
    title->setWrap(true);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto *body = new LumoraText(theme,
                                context.tr(QStringLiteral("ui.connectAPlatformToReceiveNormalizedMessages_ac8ec2")),
                                [](const LumoraTextTheme &t) { return t.bodySmall; },
                                [](const LumoraTheme &t) { return LumoraWorkspacePalette::resolve(t).mutedForeground; },
                                box);
    body->setWrap(true);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The box is exactly as high as its wrapped lines: a fixed height would
    // cap the text at its one-line hint and cut the second line.
    QSizePolicy bodyPolicy = body->sizePolicy();
    bodyPolicy.setVerticalPolicy(QSizePolicy::Minimum);
    body->setSizePolicy(bodyPolicy);
    column->addWidget(body);
    return box;
}

} // namespace

StreamTimelinePanel::StreamTimelinePanel(const StreamViewContext &context, Options options, QWidget *parent)
    : QWidget(parent), _context(context), _options(std::move(options)), _scroll(new LumoraLiveScrollController(this))
{
    _scroll->setObjectName(QStringLiteral("stream-timeline"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = buildHeader();
    column->addWidget(_header);
    column->addWidget(new LumoraWorkspaceDivider(context.theme, false, 0, this));
    _floating = new QWidget(this);
    _floating->installEventFilter(this);
    column->addWidget(_floating, 1);

    // The note and the button must exist before createList, which ends in layoutFloatingLayer, and
    // that uses both without a null check.
    _empty = newStreamTimelineEmptyState(context, _floating);
    _jump = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/chevron.svg"),
                                          context.tr(QStringLiteral("ui.jumpToLatestMessages_e308ce")), _floating);
    connect(_jump, &LumoraWorkspaceIconButton::pressed, this, &StreamTimelinePanel::jumpToLatest);
    connect(_scroll, &LumoraLiveScrollController::scrolled, this, &StreamTimelinePanel::handleScroll);

    StreamWorkspaceFacade &facade = context.facade;
    _live = facade.events();
    _seenTwitchMediaRevision = facade.twitchMediaRevision();
    const bool demo = facade.demoData() != nullptr;
    const auto session = facade.workspaceSession();
    // Demo mode and a missing session both give an empty key. The result is ignored here because a
    // list is created next in any case.
    _model.setSession(demo || !session ? std::nullopt : std::optional<QString>(session->sessionId()), demo, _live);
    createList();
    connect(&facade, &StreamWorkspaceFacade::changed, this, &StreamTimelinePanel::controllerChanged);
    // Called directly and not scheduled, so the panel has its rows and header state as soon as it
    // is constructed.
    rebuild();
}

// By the time Qt deletes the children, members such as _model are already gone, so a late scroll
// signal would otherwise run handleScroll on a destroyed model.
StreamTimelinePanel::~StreamTimelinePanel()
{
    // The list and the scroll controller go with the children, after this
    // destructor: nothing they report may reach the panel any more.
    if (_list)
        _list->disconnect(this);
    _scroll->disconnect(this);
}

StreamPinnedMessageBanner *StreamTimelinePanel::pinnedBanner() const
{
    return _banner;
}

// Runs at construction and again on a change of language, and each time points the header members
// at new widgets. The new header has no pin tooltip and no toggle state yet; syncHeader fills them
// in, so a rebuild has to follow.
QWidget *StreamTimelinePanel::buildHeader()
{
    LumoraThemeScope &theme = _context.theme;
    auto *header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    header->installEventFilter(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    row->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/chat.svg"), 16,
                                     LumoraWorkspacePalette::resolve(theme.theme()).mutedForeground, header));
    row->addSpacing(8);
    row->addWidget(new LumoraText(theme, _context.tr(QStringLiteral("ui.liveChat_842da2")),
                                  [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(600); },
                                  LumoraTextColor::primary, header));
    row->addSpacing(8);
    _count = new LumoraWorkspaceCountBadge(theme, 0, header);
    // Given as a function and not a colour, so the surface can be read from the theme in force.
    _count->setBackground([&scope = _context.theme] { return LumoraWorkspacePalette::resolve(scope.theme()).panelSurface; });
    row->addWidget(_count);
    row->addStretch(1);
    _star = new LumoraSvgIcon(QStringLiteral("assets/svg/star.svg"), 16, std::nullopt, header);
    row->addWidget(_star);
    row->addSpacing(4);
    _importantLabel = new LumoraText(theme, _context.tr(QStringLiteral("ui.important_4b6d6a")),
                                     [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
                                     LumoraTextColor::muted, header);
    row->addWidget(_importantLabel);
    row->addSpacing(8);
    _importantToggle = new LumoraWorkspaceToggle(theme, header);
    // Named by the label beside it, also while a narrow header hides the label.
    _importantToggle->setLabelledBy(_importantLabel);
    // Only reports the wish to the owner. The value shown comes from the facade, through
    // syncHeader.
    connect(_importantToggle, &LumoraWorkspaceToggle::changed, this, [this](bool visible) {
        if (_options.onImportantSplitChanged)
            _options.onImportantSplitChanged(visible);
    });
    row->addWidget(_importantToggle);
    row->addSpacing(12);
    _pin = new LumoraWorkspaceIconButton(theme, QStringLiteral("assets/svg/pin.svg"), QString(), header);
    connect(_pin, &LumoraWorkspaceIconButton::pressed, this, [this] {
        // Read at the click, so the dialog opens with the text pinned at that moment, or empty if
        // there is none.
        const auto pinned = _context.facade.pinnedMessage();
        StreamPinMessageDialog::open(this, _context, pinned ? pinned->text() : QString());
    });
    row->addWidget(_pin);
    row->addSpacing(8);
    _tts = new StreamTtsControl(_context, _options.openSpeechSettings, false, header);
    row->addWidget(_tts);
    // Without a callback there is nothing to toggle and no button is made, which is why syncHeader
    // tests _overlayButton before using it.
    if (_options.toggleCompactOverlay) {
        row->addSpacing(8);
        _overlayButton = new LumoraWorkspaceIconButton(theme, QStringLiteral("assets/svg/layers.svg"), QString(), header);
        connect(_overlayButton, &LumoraWorkspaceIconButton::pressed, this, [this] {
            if (_options.toggleCompactOverlay)
                _options.toggleCompactOverlay();
        });
        row->addWidget(_overlayButton);
    }
    return header;
}

// Starts an empty list, at construction and for each new session, on the scroll controller that
// all lists share in turn. It leaves the list unfilled: the caller has to see to a rebuild.
void StreamTimelinePanel::createList()
{
    if (_list) {
        // The old list lets go of the shared scroll position before it goes.
        _list->disconnect(this);
        _list->setController(nullptr);
        _list->hide();
        _list->deleteLater();
    }
    const auto session = _model.sessionKey();
    // Without a session key the list is named "timeline:none".
    _listKey = QStringLiteral("timeline:") + session.value_or(QStringLiteral("none"));
    auto *list = new LumoraAnimatedList<StreamTimelineListItem>(
        _context.theme, [](const StreamTimelineListItem &item) { return item.row.key; },
        [this](const StreamTimelineListItem &item) { return buildRow(item); }, _floating);
    list->setController(_scroll);
    // A chat message's row shows the next message that comes into view, or
    // a changed look of its own, without building its widgets again.
    list->setItemUpdater([this](QWidget *row, const StreamTimelineListItem &item) { return showInRow(row, item); });
    list->setReusesRows(true);
    list->setGrowInPlace(true);
    list->setEstimatedRowHeight(72);
    // The list lies on the chat panel's surface: painting it opaquely keeps
    // the panel and its shadow out of every frame of a row's entry.
    list->setBackground([&theme = _context.theme] { return LumoraWorkspacePalette::resolve(theme.theme()).panelSurface; });
    // The list is the context object, so this handler ends with it and a replaced list leaves none
    // behind. The layout is redone as well because the clearance at the sides and foot comes from
    // the theme's panel radius.
    connect(&_context.theme, &LumoraThemeScope::changed, list, [this, list] {
        list->update();
        list->viewport()->update();
        layoutFloatingLayer();
    });
    // A reader who has scrolled back gets zero durations, so rows arriving or leaving are not
    // animated. liveEdgeChanged sets the same pair when the state changes.
    const bool following = _model.followingLiveEdge();
    list->setInsertDuration(following ? timelineInsertDuration : std::chrono::milliseconds(0));
    list->setRemoveDuration(following ? timelineRemoveDuration : std::chrono::milliseconds(0));
    connect(list, &LumoraAnimatedListView::liveEdgeChanged, this, &StreamTimelinePanel::liveEdgeChanged);
    _list = list;
    // The note, banner and jump button are siblings of the list, so it has to lie at the bottom of
    // the stack.
    _list->lower();
    _list->show();
    // Patches assume that _items matches what was handed to the list, so the mirror starts empty
    // along with it.
    _items.clear();
    layoutFloatingLayer();
}

// A summary row has no event to read, so it is handled before the event is dereferenced. The
// viewer is resolved at this moment, so a row built late shows the name and avatar as they are
// then.
QWidget *StreamTimelinePanel::buildRow(const StreamTimelineListItem &item)
{
    if (item.row.isSummary())
        return new StreamSummaryChatItem(_context.theme, item.row.assistantName, item.row.text);
    const UnifiedEvent &event = *item.row.event;
    return StreamTimelineItem::create(_context, event, _context.facade.resolveUser(event.user()), false);
}

bool StreamTimelinePanel::showInRow(QWidget *row, const StreamTimelineListItem &item)
{
    // False means this widget cannot show the item: it is not a chat row, or the item is not a
    // chat message. The summary test has to come before kindOf, which dereferences the event.
    auto *message = qobject_cast<StreamChatMessageItem *>(row);
    if (!message || item.row.isSummary() ||
        StreamTimelineItem::kindOf(*item.row.event) != StreamTimelineItem::Kind::chatMessage)
        return false;
    const UnifiedEvent &event = *item.row.event;
    return message->showMessage(event, _context.facade.resolveUser(event.user()));
}

// Condenses the changeable things a row's appearance depends on into one number stored beside the
// row. A new setting that alters how rows look has to be mixed in here too. viewerLooks remembers
// viewers within one pass, so fifty messages from one person resolve that person once; it has no
// invalidation and must not be kept for the next pass.
quint64 StreamTimelinePanel::lookOf(const StreamTimelineRow &row, QHash<size_t, size_t> &viewerLooks) const
{
    if (row.isSummary())
        return qHashMulti(_textsRevision, row.assistantName, row.text);
    const StreamWorkspaceFacade &facade = _context.facade;
    const UnifiedEvent &event = *row.event;
    // Hashed rather than spelled out: this runs for every row of every rebuild.
    const size_t userKey = qHashMulti(0, static_cast<int>(event.user().platform()), event.user().platformUserId());
    auto viewerLook = viewerLooks.constFind(userKey);
    if (viewerLook == viewerLooks.constEnd()) {
        const PlatformUser viewer = facade.resolveUser(event.user());
        size_t look = qHashMulti(0, facade.isTtsEnabledFor(event.user()), facade.isWidgetMessagesEnabledFor(event.user()),
                                 facade.isMusicRequestsEnabledFor(event.user()), viewer.displayName(),
                                 viewer.avatarUrl().value_or(QString()), viewer.badges().size());
        viewerLook = viewerLooks.insert(userKey, look);
    }
    size_t look = qHashMulti(*viewerLook, static_cast<int>(facade.messageModerationFor(event)),
                             facade.isMessageImportant(event), facade.isSpoilerRevealedForStreamer(event),
                             facade.showPlatformBadgesInChat());
    // Mixed in for Twitch rows only, so new Twitch media leaves the looks of other platforms' rows
    // unchanged.
    if (event.platform() == StreamPlatform::twitch)
        look = qHashMulti(look, facade.twitchMediaRevision());
    return qHashMulti(look, _textsRevision);
}

// Edits _items in place where a full rebuild would hash every row again. On false _items may be
// half edited, so the caller must replace it, as rebuild does. Example: before is 100, 2 rows are
// removed and 3 appended, so 101 items must remain and match the rows.
bool StreamTimelinePanel::patchItems(const QList<StreamTimelineRow> &rows)
{
    // The items mirror the rows one to one: apply the model's patch to them.
    const StreamTimelineModel::RowsPatch &patch = _model.lastRowsPatch();
    // Without a scroll position there is no view to find the visible rows by, and with another
    // item count the patch does not fit.
    if (!_list || !_scroll->hasPosition() || _items.size() != patch.before)
        return false;
    // When all removed rows were the oldest ones, cutting them off by number is enough; otherwise
    // the keys have to be looked for throughout the list.
    if (patch.removedFromStart == patch.removedKeys.size())
        _items.remove(0, patch.removedFromStart);
    else
        _items.removeIf([&](const StreamTimelineListItem &item) { return patch.removedKeys.contains(item.row.key); });
    QHash<size_t, size_t> viewerLooks;
    // With 101 rows and 3 appended this runs over the indexes 98 to 100.
    for (qsizetype i = rows.size() - patch.appended; i < rows.size(); ++i)
        _items.append(StreamTimelineListItem{rows[i], lookOf(rows[i], viewerLooks)});
    // A cheap check in place of comparing every row: the count and the keys at both ends.
    if (_items.size() != rows.size() || (!rows.isEmpty() && (_items.first().row.key != rows.first().key ||
                                                             _items.last().row.key != rows.last().key)))
        return false;
    // Only a row with a widget needs its look now (a row built later reads
    // the controller then): the rows in view and around it, which the list
    // builds a quarter of its height beyond the view.
    const double top = _scroll->pixels();
    const double height = _list->viewport()->height();
    // For a view 600 px high scrolled to 1000 this covers 400 to 2200. The placements still come
    // from the items the list was last given, so a row removed above may turn up here; the search
    // below then finds no match and passes over it.
    for (const auto &placement : _list->model().placements(top - height, top + 2 * height)) {
        const auto *shown = static_cast<const StreamTimelineListItem *>(placement.payload.get());
        if (!shown)
            continue;
        // The binary search relies on _items being sorted by sequence. Several rows can share a
        // sequence, so the loop after it walks on until the key matches too.
        auto it = std::lower_bound(_items.begin(), _items.end(), shown->row.sequence,
                                   [](const StreamTimelineListItem &item, qint64 sequence) {
                                       return item.row.sequence < sequence;
                                   });
        for (; it != _items.end() && it->row.sequence == shown->row.sequence; ++it) {
            if (it->row.key == placement.key) {
                it->look = lookOf(it->row, viewerLooks);
                break;
            }
        }
    }
    return true;
}

// The model learns of the new session or events straight away, while the costly part, the rebuild,
// is put off to the event loop.
void StreamTimelinePanel::controllerChanged()
{
    StreamWorkspaceFacade &facade = _context.facade;
    _live = facade.events();
    const bool demo = facade.demoData() != nullptr;
    const auto session = facade.workspaceSession();
    const std::optional<QString> key = demo || !session ? std::nullopt : std::optional<QString>(session->sessionId());
    if (_model.setSession(key, demo, _live)) {
        // Another session: a fresh list that shows its newest rows.
        _scroll->setFollowTail(true);
        createList();
        // Posted so that the jump happens after this handler has returned; the guarded pointer
        // covers a panel deleted in between.
        QPointer<StreamTimelinePanel> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->_scroll->jumpToTail();
            },
            Qt::QueuedConnection);
    } else {
        _model.liveEventsChanged(_live);
    }
    _seenTwitchMediaRevision = facade.twitchMediaRevision();
    scheduleRebuild();
}

// Folds a burst of changes into one rebuild: ten signals before the event loop gets its turn post
// a single call.
void StreamTimelinePanel::scheduleRebuild()
{
    if (_rebuildPending)
        return;
    _rebuildPending = true;
    QPointer<StreamTimelinePanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // A direct rebuild in the meantime clears the flag, and this call then has nothing
            // left to do.
            if (self && self->_rebuildPending)
                self->rebuild();
        },
        Qt::QueuedConnection);
}

// Brings the whole panel into step with the facade and the model. Clearing the flag first lets a
// change that arrives during the rebuild schedule another.
void StreamTimelinePanel::rebuild()
{
    _rebuildPending = false;
    StreamWorkspaceFacade &facade = _context.facade;
    const StreamTimelineVisibilityPolicy policy(facade.showModerationEventsInChat());
    StreamWorkspaceFacade *facadePtr = &facade;
    const auto inWorkspace = [facadePtr](const UnifiedEvent &event) {
        return facadePtr->shouldShowEventInStreamWorkspace(event);
    };
    // Whether an event shows in the workspace depends on it and the chat
    // options alone; every change of the options moves their revision.
    const quint64 filterRevision = qHashMulti(0, facade.workspaceSettingsRevision(),
                                              facade.showTwitchSharedChatMessages());
    const QList<StreamTimelineRow> &rows =
        _model.rows(_live, facade.summaryChatEntries(), policy, inWorkspace, filterRevision);
    // Reads and clears the flag in one go. After a change of language every stored look is out of
    // date, so patching is skipped once.
    const bool allLooksStale = std::exchange(_allLooksStale, false);
    // The order matters: lastRowsPatched describes the rows() call just above, and patchItems
    // comes last because it already changes _items.
    if (allLooksStale || !_model.lastRowsPatched() || !patchItems(rows)) {
        QList<StreamTimelineListItem> items;
        items.reserve(rows.size());
        QHash<size_t, size_t> viewerLooks;
        for (const StreamTimelineRow &row : rows)
            items.append(StreamTimelineListItem{row, lookOf(row, viewerLooks)});
        _items = std::move(items);
    }
    if (_list)
        _list->setItems(_items);
    // Counts the rows of the list, so summary rows are included.
    _count->setCount(static_cast<int>(_items.size()));
    _empty->setVisible(_items.isEmpty());
    if (_list)
        _list->setVisible(!_items.isEmpty());
    // Offered only when there are rows and the reader has left the live edge.
    _jump->setVisible(!_items.isEmpty() && !_model.followingLiveEdge());
    syncHeader();
    syncBanner();
    // Comes after syncBanner, since a banner that has appeared or gone moves the top of the list.
    layoutFloatingLayer();
}

// Replaces the header and the empty note, gives the jump button new texts and raises the texts
// revision, which is part of every look, so each row's look changes.
void StreamTimelinePanel::retranslate()
{
    ++_textsRevision;
    _allLooksStale = true;
    // The old views may be inside the click that changed the language.
    QWidget *header = buildHeader();
    // replaceWidget hands back the old layout item, which the caller then owns; deleting it does
    // not delete the old header widget, which is dealt with next.
    delete layout()->replaceWidget(_header, header);
    _header->hide();
    _header->deleteLater();
    _header = header;
    QWidget *empty = newStreamTimelineEmptyState(_context, _floating);
    _empty->hide();
    _empty->deleteLater();
    _empty = empty;
    // The new note would lie on top of its siblings. Lowering the note first and the list second
    // keeps the list at the very bottom.
    _empty->lower();
    if (_list)
        _list->lower();
    const QString jump = _context.tr(QStringLiteral("ui.jumpToLatestMessages_e308ce"));
    _jump->setToolTipText(jump);
    _jump->setAccessibleName(jump);
    _jump->raise();
    // Run at once because the new header is still without its count, toggle value and pin state.
    rebuild();
}

// Sets every changeable part of the header from the facade, the options and the compact flag. It
// keeps no state of its own, so it can be called after any change to one of them.
void StreamTimelinePanel::syncHeader()
{
    StreamWorkspaceFacade &facade = _context.facade;
    LumoraThemeScope &theme = _context.theme;
    const bool split = facade.streamerImportantMessagesVisible();
    _star->setColor(split ? theme.accent() : LumoraWorkspacePalette::resolve(theme.theme()).mutedForeground);
    _importantLabel->setColor(split ? LumoraText::Color(LumoraTextColor::primary)
                                    : LumoraText::Color(LumoraTextColor::muted));
    _importantLabel->setVisible(!_compactHeader);
    _importantToggle->setValue(split);
    const bool pinned = facade.pinnedMessage().has_value();
    _pin->setToolTipText(_context.tr(pinned ? QStringLiteral("ui.editPinnedTextAboveChat_06ba9a")
                                            : QStringLiteral("ui.pinCustomTextAboveChat_e45980")));
    _pin->setActive(pinned);
    _tts->setCompact(_compactHeader);
    if (_overlayButton) {
        const bool visible = _options.compactOverlayVisible;
        _overlayButton->setToolTipText(_context.tr(visible ? QStringLiteral("ui.hideCompactOverlay_59c431")
                                                           : QStringLiteral("ui.showCompactOverlay_e4644b")));
        _overlayButton->setActive(visible);
    }
}

void StreamTimelinePanel::syncBanner()
{
    const bool pinned = _context.facade.pinnedMessage().has_value();
    if (!pinned) {
        // The banner exists only while something is pinned.
        if (_banner)
            _banner->deleteLater();
        _banner = nullptr;
        return;
    }
    if (!_banner) {
        _banner = new StreamPinnedMessageBanner(_context, _floating);
        // A child created after its parent is on screen stays hidden until it is shown.
        _banner->show();
    } else {
        _banner->sync();
    }
    // Raised in this order, the banner covers the list and the jump button stays above the banner.
    _banner->raise();
    _jump->raise();
}

// The owner reports the overlay's state here. Pressing the button only calls the owner's callback
// and does not change the state by itself.
void StreamTimelinePanel::setCompactOverlayVisible(bool visible)
{
    _options.compactOverlayVisible = visible;
    syncHeader();
}

void StreamTimelinePanel::layoutFloatingLayer()
{
    const QRect area = _floating->rect();
    int bannerHeight = 0;
    if (_banner) {
        // The banner is at least 48 px high: a computed height of 36 becomes 48, while 70 stays
        // 70.
        bannerHeight = std::max(_banner->hasHeightForWidth() ? _banner->heightForWidth(area.width())
                                                             : _banner->sizeHint().height(),
                                48);
        _banner->setGeometry(0, 0, area.width(), bannerHeight);
    }
    // The rows start below the pinned message, so it never hides the first
    // one. The list keeps clear of the chat panel's rounded clip: by the
    // clip's edge along the sides, by the depth of its curved corners at the
    // foot. The list moves its pixels in every frame of a row's entry, and
    // pixels moved up out of a corner the clip cuts off would carry the
    // panel's own corner up into the chat; below the list lies the panel's
    // plain surface. The newest row stays as far from the foot as ever.
    if (_list) {
        const auto clearance = LumoraWorkspacePanel::clipClearance(_context.theme.workspaceTheme().panelRadius);
        // With an edge of 2 and a corner of 6 the foot is 6 and the bottom padding 8 + 2 - 6 = 4,
        // so the newest row still ends 10 px above the area's foot. With a corner of 14 the
        // padding would be -4 and is held at 0.
        const int foot = std::max(clearance.edge, clearance.corner);
        _list->setGeometry(area.adjusted(clearance.edge, bannerHeight, -clearance.edge, -foot));
        _list->setPadding(QMarginsF(0, 8, 0, std::max(0, 8 + clearance.edge - foot)));
    }
    const int emptyWidth = std::min(360, area.width());
    // The height depends on how the text wraps, so it is asked for at the width the note will
    // really get.
    const int emptyHeight = _empty->layout()->hasHeightForWidth() ? _empty->layout()->heightForWidth(emptyWidth)
                                                                   : _empty->sizeHint().height();
    _empty->setGeometry(area.center().x() - emptyWidth / 2, area.center().y() - emptyHeight / 2, emptyWidth,
                        emptyHeight);
    // Sized before it is moved, because its place, 16 px from the right and bottom edges, is
    // worked out from its own size.
    _jump->resize(_jump->sizeHint());
    _jump->move(area.width() - 16 - _jump->width(), area.height() - 16 - _jump->height());
    _jump->raise();
}

void StreamTimelinePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncCompactHeader();
}

// Acts only when the width crosses the limit, so the many resize events of a window drag do not
// refresh the header each time.
void StreamTimelinePanel::syncCompactHeader()
{
    const bool compact = _header->width() < compactHeaderBelow;
    if (compact != _compactHeader) {
        _compactHeader = compact;
        syncHeader();
    }
}

bool StreamTimelinePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The floating area has no layout, so its resize has to be passed on by hand. The event is
    // only observed: the base class's answer is returned and the widget still receives it.
    if (watched == _floating && event->type() == QEvent::Resize)
        layoutFloatingLayer();
    // A header built anew (a change of language) is laid out after the
    // panel was: its own width decides.
    if (watched == _header && event->type() == QEvent::Resize)
        syncCompactHeader();
    return QWidget::eventFilter(watched, event);
}

void StreamTimelinePanel::jumpToLatest()
{
    _scroll->jumpToTail();
}

// The model answers false when nothing changed, so a repeated signal costs no rebuild. The
// durations are set before the rebuild, so its changes already run with the timing of the new
// state.
void StreamTimelinePanel::liveEdgeChanged(bool following)
{
    if (!_model.setFollowingLiveEdge(following, _context.facade.events()))
        return;
    if (_list) {
        _list->setInsertDuration(following ? timelineInsertDuration : std::chrono::milliseconds(0));
        _list->setRemoveDuration(following ? timelineRemoveDuration : std::chrono::milliseconds(0));
    }
    _live = _context.facade.events();
    rebuild();
}

// Tells the model which row lies at the top of the view, by its sequence number. A range one pixel
// high is enough to find it; with no row there, the position is cleared.
void StreamTimelinePanel::updateReadingPosition()
{
    if (!_list || !_scroll->hasPosition())
        return;
    const double top = _scroll->pixels();
    const auto placements = _list->model().placements(top, top + 1);
    if (placements.empty()) {
        _model.setReadingPosition(std::nullopt);
        return;
    }
    const auto *item = static_cast<const StreamTimelineListItem *>(placements.front().payload.get());
    _model.setReadingPosition(item ? std::optional<qint64>(item->row.sequence) : std::nullopt);
}

// The reading position is updated before older rows are asked for, so the model already knows
// where the reader is when rows are added above.
void StreamTimelinePanel::handleScroll()
{
    updateReadingPosition();
    if (!_scroll->hasPosition())
        return;
    // The load is started without waiting for it, so scrolling goes on while older events are
    // fetched.
    if (_model.shouldLoadOlder(_scroll->pixels(), _scroll->minScrollExtent()))
        loadOlder();
}

// The filters capture the facade and not the panel, and the policy lives in the coroutine's frame,
// so both last through the wait. The panel may be deleted meanwhile, so self is tested before the
// rebuild that brings the older rows into the list.
QCoro::Task<void> StreamTimelinePanel::loadOlder()
{
    QPointer<StreamTimelinePanel> self(this);
    StreamWorkspaceFacade *facade = &_context.facade;
    const StreamTimelineVisibilityPolicy policy(facade->showModerationEventsInChat());
    StreamTimelineModel::FetchOlder fetch = [facade](qint64 before) { return facade->olderLiveEvents(before); };
    StreamTimelineModel::WorkspaceFilter inWorkspace = [facade](const UnifiedEvent &event) {
        return facade->shouldShowEventInStreamWorkspace(event);
    };
    co_await _model.loadOlder(std::move(fetch), _live, policy, std::move(inWorkspace));
    if (!self)
        co_return;
    self->rebuild();
}

#include "moc_stream_timeline_panel.cpp"
