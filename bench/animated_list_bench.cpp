// The live list as the chat timeline drives it: 10,000 rows, 100 new messages
// a second (one old message trimmed for each), the list following the newest.
// Reports the time of one insert (the owner's update and the layout pass), the
// time of one 16 ms frame (animations, layout and painting the viewport) and
// how many row widgets are alive.
#include "ui/design_system/controls/lumora_animated_list.h"
#include "support/virtual_clock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int listSize = 10'000;
constexpr int insertsPerSecond = 100;

// Rows are shared immutable values, compared by identity: the shape the
// list's owners pass.
struct MessageData {
    QString id;
    QString author;
    QString text;
};
using Message = std::shared_ptr<const MessageData>;

Message message(int id)
{
    static const QStringList texts{
        QStringLiteral("gg"),
        QStringLiteral("that was a clean play, how did you even see him coming around the corner"),
        QStringLiteral("hello from the other stream!"),
        QStringLiteral("can you play the song from yesterday again? it was stuck in my head all day long and "
                       "my roommate is already tired of me humming it"),
    };
    return std::make_shared<const MessageData>(
        MessageData{QString::number(id), QStringLiteral("viewer%1").arg(id % 97), texts[id % texts.size()]});
}

QWidget *chatRow(const Message &message)
{
    const MessageData &m = *message;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    auto *author = new QLabel(m.author);
    author->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(m.text);
    text->setWordWrap(true);
    layout->addWidget(author, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

struct LiveList {
    VirtualClock clock;
    LumoraAnimatedList<Message> list{clock, [](const Message &m) { return m->id; }, chatRow};
    QList<Message> items;
    int next = 0;

    LiveList()
    {
        list.setInsertDuration(260ms);
        list.setRemoveDuration(180ms);
        list.resize(420, 720);
        for (; next < listSize; ++next)
            items.append(message(next));
        list.setItems(items);
        list.show();
        list.layoutRows();
        list.layoutRows();
    }

    void insertOne()
    {
        items.removeFirst();
        items.append(message(next++));
        list.setItems(items);
    }
};

// The owner's update alone: working out what changed in 10,000 rows.
void liveListUpdate(benchmark::State &state)
{
    LiveList live;
    for (auto _ : state) {
        live.insertOne();
        state.PauseTiming();
        live.clock.advance(std::chrono::milliseconds(1000 / insertsPerSecond));
        live.list.layoutRows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(liveListUpdate)->Unit(benchmark::kMicrosecond);

// One insert: the owner's update and the layout pass that follows.
void liveListInsert(benchmark::State &state)
{
    LiveList live;
    int maxRows = 0;
    for (auto _ : state) {
        live.insertOne();
        live.list.layoutRows();
        state.PauseTiming();
        // Time passes between messages: animations run out as they would live.
        live.clock.advance(std::chrono::milliseconds(1000 / insertsPerSecond));
        live.list.layoutRows();
        maxRows = std::max(maxRows, live.list.builtRowCount());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rowsAlive"] = live.list.builtRowCount();
    state.counters["rowsAliveMax"] = maxRows;
}
BENCHMARK(liveListInsert)->Unit(benchmark::kMicrosecond);

// One 16 ms frame at 100 messages a second (1.6 inserts on average): the
// owner's updates, the list's animation step and layout pass, and painting
// the window (the event loop turns while the clock advances; most of the
// painting is the rows' own: word-wrapped labels here).
void liveListFrame(benchmark::State &state)
{
    LiveList live;
    int maxRows = 0;
    double owed = 0;
    for (auto _ : state) {
        owed += insertsPerSecond * 0.016;
        for (; owed >= 1; owed -= 1)
            live.insertOne();
        live.clock.advance(16ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        maxRows = std::max(maxRows, live.list.builtRowCount());
    }
    state.counters["rowsAlive"] = live.list.builtRowCount();
    state.counters["rowsAliveMax"] = maxRows;
    state.counters["entries"] = static_cast<double>(live.list.model().entryCount());
}
BENCHMARK(liveListFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
