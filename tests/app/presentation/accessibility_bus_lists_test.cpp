// The stream page's live lists as a screen reader reads them over the
// accessibility bus while events flow in: the chat keeps the rows that
// leave its view and shows newer messages in them.

#include "accessibility_bus_fixture.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "features/stream/presentation/events_panel.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An event of viewer "<prefix><sequence>" (each event its own viewer).
UnifiedEvent numberedEvent(qint64 sequence, UnifiedEventType type, const QString &prefix)
{
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("n%1").arg(sequence), prefix + QString::number(sequence));
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000);
    EventPayloadPtr payload;
    if (type == UnifiedEventType::follow)
        payload = std::make_shared<FollowPayload>();
    else
        payload = std::make_shared<ChatMessagePayload>(QStringLiteral("сообщение %1").arg(sequence));
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, StreamPlatform::twitch, std::nullopt,
                        std::nullopt, QStringLiteral("session-1"), at, at, sequence, user, payload, {});
}

// Where Qt's bridge puts a widget's accessible object on the bus.
QString busPathOf(QWidget *widget)
{
    return QStringLiteral("/org/a11y/atspi/accessible/") +
           QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

// One live list of the stream page: the events it is fed and how it keys
// and names them.
struct LiveListCase {
    const char *name;
    UnifiedEventType type;
    QString viewerPrefix;
    // The list on the stream page.
    std::function<LumoraAnimatedListView *(QWidget *)> find;
    QString keyPrefix;
    bool keepsRows;
};

} // namespace

// More events flow in than a live list has rows, and then the streamer
// reads back: the bus reads only the rows the list draws, top to bottom, and
// none of the rows it keeps hidden for newer entries, which hold older ones.
TEST_F(AccessibilityBusTest, EachLiveListReadsOnlyTheRowsItDrawsInTheOrderItDrawsThem)
{
    const QList<LiveListCase> cases{
        {"the chat", UnifiedEventType::chatMessage, QStringLiteral("Зритель"),
         [](QWidget *root) {
             auto *panel = root->findChild<StreamTimelinePanel *>();
             return panel ? static_cast<LumoraAnimatedListView *>(panel->list()) : nullptr;
         },
         QStringLiteral("event:"), true},
        {"the events panel", UnifiedEventType::follow, QStringLiteral("Подписчик"),
         [](QWidget *root) {
             auto *panel = root->findChild<EventsPanel *>();
             return panel ? qobject_cast<LumoraAnimatedListView *>(panel->listView()) : nullptr;
         },
         QString(), false},
    };
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    auto &core = *static_cast<FakeDesktopCore *>(gate->home()->core());
    gate->home()->selectSection(HomeSection::stream);
    settle();
    qint64 sequence = 0;
    for (const LiveListCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = [&](QString name) -> qint64 {
            // The viewers' names come isolated from the text around them.
            name.remove(QChar(0x2068)).remove(QChar(0x2069));
            if (!name.startsWith(c.viewerPrefix))
                return 0;
            return name.mid(c.viewerPrefix.size()).toLongLong();
        };
        QList<UnifiedEvent> events;
        const auto feed = [&](int count) {
            for (int i = 0; i < count; ++i)
                events.append(numberedEvent(++sequence, c.type, c.viewerPrefix));
            core.liveEvents = events;
            core.notify();
        };
        feed(40);
        settle();
        LumoraAnimatedListView *list = c.find(gate.get());
        ASSERT_NE(list, nullptr);
        // Three a frame for a second and a half.
        for (int frame = 0; frame < 90; ++frame) {
            feed(3);
            clock.advance(16ms);
            settle();
        }
        clock.advance(1s);
        settle();
        const auto expectReadAsDrawn = [&](const QString &where) {
            std::vector<std::pair<int, qint64>> drawnByTop;
            // Only what lies in the view: the rows built ready beyond it are not read.
            for (const UnifiedEvent &event : events)
                if (QWidget *row = list->rowForKey(c.keyPrefix + event.eventId());
                    row && QRect(row->mapTo(list->viewport(), QPoint(0, 0)), row->size())
                               .intersects(list->viewport()->rect()))
                    drawnByTop.emplace_back(row->mapTo(list->viewport(), QPoint(0, 0)).y(), event.sequence());
            std::sort(drawnByTop.begin(), drawnByTop.end());
            QList<qint64> drawn;
            for (const auto &[top, shown] : drawnByTop)
                drawn.append(shown);
            ASSERT_GE(drawn.size(), 4) << where.toStdString();
            expectReadable(where);
            // What is read under the list's viewport, in the order it is read.
            QList<qint64> heard;
            const QString viewport = busPathOf(list->viewport());
            int depth = -1;
            for (const AccessibleBusNode &node : read) {
                if (depth >= 0 && node.depth <= depth)
                    break;
                if (depth >= 0) {
                    if (const qint64 shown = named(node.name); shown > 0 && !heard.contains(shown))
                        heard.append(shown);
                }
                if (node.objectPath == viewport)
                    depth = node.depth;
            }
            ASSERT_GE(depth, 0) << where.toStdString() << ": the list's viewport is not read";
            EXPECT_EQ(heard, drawn) << where.toStdString();
        };
        expectReadAsDrawn(QStringLiteral("%1 after a burst").arg(QString::fromLatin1(c.name)));
        if (c.keepsRows) {
            int kept = 0;
            for (QObject *child : list->viewport()->children())
                kept += child->isWidgetType() && static_cast<QWidget *>(child)->isHidden();
            EXPECT_GT(kept, 0) << "no row was kept";
        }
        // Reading back: older entries come into view at the top.
        for (int notch = 0; notch < 6; ++notch) {
            QWheelEvent wheel(QPointF(10, 10), list->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
            clock.advance(16ms);
            settle();
        }
        expectReadAsDrawn(QStringLiteral("%1 read back").arg(QString::fromLatin1(c.name)));
    }
}
