/*
 * Lists the playground's events as cards under a header with a count, or shows an empty state when
 * there are none. Each refresh reads events, users and connections from the controller, throws the
 * old cards away and builds new ones, so no card has to be updated in place. Both views live in
 * one stacked layout and are switched, not recreated. The view does not subscribe to the
 * controller; its owner calls refresh after changes.
 */
#include "features/debug/presentation/widgets/stream_timeline.h"

#include "features/debug/application/stream_playground_controller.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "features/debug/presentation/widgets/stream_empty_timeline.h"
#include "features/debug/presentation/widgets/stream_event_card.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

// Context and controller are kept by reference and must outlive the widget; the controller is
// already read here, through the refresh at the end.
StreamTimeline::StreamTimeline(const StreamPlaygroundViewContext &context, StreamPlaygroundController &controller,
                               QWidget *parent)
    : QWidget(parent), _context(context), _controller(controller)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new LumoraText(theme, context.text("ui.unifiedTimeline_e8ed13"),
                                     [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary,
                                     this));
    titles->addWidget(new LumoraText(theme, context.text("ui.connectorCoreIdentityPolicyRepositoryBus_a2b067"),
                                     [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted,
                                     this));
    header->addLayout(titles, 1);
    _count = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium; },
                            LumoraTextColor::muted, this);
    header->addWidget(_count);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    // A palette holds fixed colours, so the divider is painted once now and again on every theme
    // change. The divider is the connection's context, which stops the calls once it is destroyed.
    auto paintDivider = [divider, &theme] {
        QPalette colors = divider->palette();
        colors.setColor(QPalette::Window, theme.palette().border);
        divider->setPalette(colors);
    };
    paintDivider();
    connect(&theme, &LumoraThemeScope::changed, divider, paintDivider);
    column->addWidget(divider);

    _stack = new QStackedLayout;
    _empty = new StreamEmptyTimeline(context, this);
    _stack->addWidget(_empty);
    auto *listBody = new QWidget;
    _list = new QVBoxLayout(listBody);
    _list->setContentsMargins(16, 16, 16, 16);
    _list->setSpacing(8);
    // This stretch stays the last item of the list and packs a few cards at the top; refresh
    // relies on its position.
    _list->addStretch(1);
    _scroll = newLumoraScrollArea(theme, listBody, true, this);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _stack->addWidget(_scroll);
    column->addLayout(_stack, 1);
    // Must come last, since refresh uses the count label, the stack, the list and the scroll area
    // created above.
    refresh();
}

void StreamTimeline::refresh()
{
    const QList<UnifiedEvent> events = _controller.events();
    _count->setText(_context.translator.text(QStringLiteral("ui.countEvents_0bb292"),
                                             {{QStringLiteral("count"), QString::number(events.size())}}));
    for (const QPointer<StreamEventCard> &card : std::as_const(_cards)) {
        if (card) {
            // deleteLater() removes the card only once control returns to the event loop. Hiding
            // it first takes it off the screen and out of the layout's space at once, so old and
            // new cards do not show together.
            card->hide();
            card->deleteLater();
        }
    }
    _cards.clear();
    for (const UnifiedEvent &event : events) {
        auto *card = new StreamEventCard(_context, event, _controller.resolveUser(event.user()));
        // Inserts just before the trailing stretch, which keeps the controller's order. With two
        // items and the stretch, count() is 3, so the card goes to index 2 and the stretch moves
        // to 3. Old cards still awaiting deletion sit earlier and do not disturb this.
        _list->insertWidget(_list->count() - 1, card);
        _cards.append(card);
    }
    const QList<PlatformConnection> connections = _controller.connections();
    // Only the connected status counts, so a platform that is connecting or reconnecting leaves
    // the hint on connecting one. With no connections at all the result is false.
    _empty->setAnyConnected(std::any_of(connections.cbegin(), connections.cend(), [](const PlatformConnection &c) {
        return c.status() == PlatformConnectionStatus::connected;
    }));
    _stack->setCurrentWidget(events.isEmpty() ? static_cast<QWidget *>(_empty) : static_cast<QWidget *>(_scroll));
    QScrollBar *bar = _scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// The guarded pointers turn null when a card is destroyed elsewhere, for instance with its parent,
// and such entries are skipped. The returned raw pointers are good until the next refresh.
QList<StreamEventCard *> StreamTimeline::cards() const
{
    QList<StreamEventCard *> shown;
    for (const QPointer<StreamEventCard> &card : _cards)
        if (card)
            shown.append(card);
    return shown;
}

bool StreamTimeline::showsEmptyTimeline() const { return _stack->currentWidget() == _empty; }

#include "moc_stream_timeline.cpp"
