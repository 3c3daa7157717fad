/*
 * Keeps a list of important messages in step with the facade. Each change signal fetches the
 * messages, and synchronize compares their ids with those shown to choose between feeding the
 * existing animated list and replacing it. showItems then hands over the items, the count and the
 * empty state. The list widget exists while there are messages to show: it is dropped when the
 * last one leaves and created again when one returns.
 */
#include "features/stream/presentation/stream_important_messages_panel.h"

#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "ui/localization/viewer_name_text.h"
#include "features/stream/domain/stream_important_messages_sync.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_timeline_item.h"
#include "features/stream/presentation/stream_view_context.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QVBoxLayout>

namespace {
using StreamImportantList = LumoraAnimatedList<StreamImportantMessageItem>;

// The ids in the order given; the comparison of old and new lists rests on them alone, not on
// message content.
QStringList streamImportantIds(const QList<UnifiedEvent> &events)
{
    QStringList ids;
    ids.reserve(events.size());
    for (const UnifiedEvent &event : events)
        ids.append(event.eventId());
    return ids;
}
} // namespace

StreamImportantMessagesPanel::RowBuilder StreamImportantMessagesPanel::timelineRows(const StreamViewContext &context)
{
    // The builder keeps a pointer to the context, not a copy, so the context must outlive every
    // panel that holds the builder.
    const StreamViewContext *shared = &context;
    return [shared](const UnifiedEvent &event) -> QWidget * {
        return StreamTimelineItem::create(*shared, event, shared->facade.resolveUser(event.user()), true);
    };
}

StreamImportantMessagesPanel::StreamImportantMessagesPanel(const StreamWorkspaceContext &context,
                                                           RowBuilder rowBuilder, QWidget *parent)
    : QWidget(parent), _context(context), _rowBuilder(std::move(rowBuilder))
{
    _frame = new StreamSidePanelFrame(context.theme, nullptr, QStringLiteral("assets/svg/star.svg"),
                                      [](const LumoraTheme &theme) { return theme.accent(); },
                                      context.text(QStringLiteral("ui.important_4b6d6a")), QString());
    _count = new LumoraWorkspaceCountBadge(context.theme, 0);
    _frame->addTrailing(_count);
    _frame->setEmptyText(context.text(QStringLiteral("ui.messagesMarkedImportantWillAppearHere_d1f984")));
    _listHost = new QWidget;
    auto *hostLayout = new QVBoxLayout(_listHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    _frame->setContent(_listHost);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    // The first fill skips the comparison, since there is nothing shown to compare with. With no
    // messages the list is not created at all.
    _shown = eventsFromFacade();
    if (!_shown.isEmpty())
        replaceList();
    showItems();
    // Connected last, when the frame, the count and the host that a synchronize touches all exist.
    // Naming the panel as receiver ends the connection with it.
    connect(&context.facade, &StreamWorkspaceFacade::changed, this, [this] { synchronize(eventsFromFacade()); });
}

StreamImportantMessagesPanel::~StreamImportantMessagesPanel() = default;

QList<UnifiedEvent> StreamImportantMessagesPanel::eventsFromFacade() const
{
    // The facade lists the latest marked first; the panel keeps the earliest first.
    QList<UnifiedEvent> events = _context.facade.importantMessagesForWorkspace();
    // The comparison and the drawing order both rely on this order, so every list that reaches
    // _shown goes through here.
    std::reverse(events.begin(), events.end());
    return events;
}

void StreamImportantMessagesPanel::synchronize(const QList<UnifiedEvent> &incoming)
{
    // Taken before _shown is overwritten, because the decision is about the list as it stands on
    // screen.
    const bool listPresent = _list && !_shown.isEmpty();
    const auto step = StreamImportantMessagesSync::decide(streamImportantIds(_shown), streamImportantIds(incoming),
                                                          listPresent);
    _shown = incoming;
    // Items compare by id and revision, so a new revision makes every item differ from its last
    // copy. Without it a message whose content changed under the same id would pass as unchanged.
    ++_revision;
    // The second case covers the return from empty: going from no messages to one finds no list
    // widget, whatever step was decided.
    if (step == StreamImportantMessagesSync::Step::rebuild || (!_list && !_shown.isEmpty()))
        replaceList();
    showItems();
}

void StreamImportantMessagesPanel::replaceList()
{
    // Deleted later rather than at once, since this can run from a signal handler; _list moves on
    // to the new widget below.
    if (_list)
        _list->deleteLater();
    ++_listGeneration;
    // The prefixed event id is the key by which a row is recognised from one set of items to the
    // next.
    auto *list = new StreamImportantList(
        _context.theme, [](const StreamImportantMessageItem &item) { return QStringLiteral("important:") + item.id; },
        [this](const StreamImportantMessageItem &item) { return buildRow(*item.event); });
    list->setInsertDuration(std::chrono::milliseconds(260));
    list->setRemoveDuration(std::chrono::milliseconds(180));
    list->setEstimatedRowHeight(56);
    // Returning false reports that the existing row was not updated in place; a changed message
    // needs a row built from its new copy.
    list->setItemUpdater([this](QWidget *, const StreamImportantMessageItem &) { return false; });
    _listHost->layout()->addWidget(list);
    _list = list;
}

void StreamImportantMessagesPanel::showItems()
{
    if (_shown.isEmpty() && _list) {
        // The last message left: the empty text shows at once, without the removal.
        _list->deleteLater();
        _list = nullptr;
    }
    // _list is held as a plain QWidget so that the header need not know the list type; replaceList
    // stores nothing else in it, which makes the cast valid.
    if (auto *list = static_cast<StreamImportantList *>(_list.data())) {
        QList<StreamImportantMessageItem> items;
        // The earliest marked sits at the bottom: later ones stack above it.
        for (auto it = _shown.crbegin(); it != _shown.crend(); ++it)
            items.append({it->eventId(), _revision, std::make_shared<const UnifiedEvent>(*it)});
        list->setItems(items);
    }
    _count->setCount(static_cast<int>(_shown.size()));
    _frame->showEmpty(_shown.isEmpty());
}

bool StreamImportantMessagesPanel::isShowingEmpty() const
{
    return _frame->isShowingEmpty();
}

QWidget *StreamImportantMessagesPanel::buildRow(const UnifiedEvent &event) const
{
    // A supplied builder takes over the whole row; the rest is the plain form, a name in the
    // platform's colour above a wrapped summary.
    if (_rowBuilder)
        return _rowBuilder(event);
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    const QColor accent = streamPlatformColor(event.platform());
    auto *name = new LumoraText(
        _context.theme, ensureWellFormedUnicode(viewerNameText(_context.facade.resolveUser(event.user()).displayName())),
        [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
        [accent](const LumoraTheme &) { return accent; });
    column->addWidget(name);
    auto *text = new LumoraText(
        _context.theme, ensureWellFormedUnicode(_context.facade.eventSummary(event)),
        [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::primary);
    text->setWrap(true);
    column->addWidget(text);
    return row;
}

#include "moc_stream_important_messages_panel.cpp"
