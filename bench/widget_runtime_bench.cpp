// Overlay fan-out: chat events published on the bus at 200 per second,
// routed by the widget runtime core to ten connected renderer pages (real
// WebSockets through the loopback host) for 60 seconds. Prints the
// publish-to-socket time (the bus hands an event to the core, which writes
// its frame to all ten sockets before publish returns), the publish-to-page
// latency (the pages read it in this process), the resident memory over the
// run and the machine's load. It prints figures; it asserts nothing.
// "--quick" runs 10 seconds.

#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/application/identity_resolver.h"
#include "core/storage/database/lumora_database.h"
#include "features/widgets/application/local_widget_host.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"
#include "features/widgets/data/sqlite_widget_media_asset_repository.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/in_memory_user_override_repository.h"

#include "resident_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int benchPages = 10;
constexpr int benchEventsPerSecond = 200;

// The index is also the event's sequence number. The pages read it back from the frame to find the
// time at which this event was published, so it must count up from 0 without gaps.
UnifiedEvent benchChatEvent(qint64 index, UtcTime now)
{
    const QString id = QStringLiteral("bench-%1").arg(index);
    // 300 viewers in turn: index 0 and index 300 are both user 1000.
    const QString user = QStringLiteral("%1").arg(1000 + index % 300);
    return UnifiedEvent(id, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch, id, std::nullopt, std::nullopt, now,
                        now, index, PlatformUser(StreamPlatform::twitch, user, QStringLiteral("Viewer") + user),
                        std::make_shared<ChatMessagePayload>(
                            QStringLiteral("message number %1 with a link https://example.com/x and some text").arg(index)),
                        EventPolicyDecision{});
}

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints them.
QByteArray machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // On a system without this file the report shows "unknown" and the run goes on.
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    // A line such as "0.52 0.58 0.59 1/467 12345" becomes "0.52, 0.58, 0.59"; the fields after the
    // third are dropped.
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.mid(0, 3).join(", ");
}

// The values are taken by copy, so sorting leaves the caller's list in its order of arrival. An
// empty list gives 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The position is the fraction of the count, rounded down and held to the last element. For
    // 1,000 values, 0.5 picks index 500, while 1.0 would give 1,000 and is held to 999, the
    // maximum.
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The full run makes 60 * 200 = 12,000 events and, with ten pages, 120,000 frames; the quick
    // one 2,000 events and 20,000 frames.
    const int seconds = app.arguments().contains(QStringLiteral("--quick")) ? 10 : 60;
    QTemporaryDir folder;
    SystemClock clock;
    std::unique_ptr<LumoraDatabase> database =
        awaitTask(LumoraDatabase::openAt(folder.filePath(QStringLiteral("lumora.sqlite"))));
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    FakeCredentialStore credentials;
    SecureWidgetAccessKeyStore keys(credentials);
    MonotonicIdGenerator ids(clock);
    SqliteWidgetInstanceRepository repository(*database, registry, {});
    WidgetInstanceService instances(keys, ids, registry, repository, clock);
    SqliteWidgetMediaAssetRepository mediaRepository(*database);
    WidgetMediaLibraryService media(mediaRepository, ids, folder.filePath(QStringLiteral("widget_media")), clock);
    InMemoryUserOverrideRepository overrides;
    IdentityResolver identity({}, overrides);
    UnifiedEventBus bus;
    // Created as the studio creates one: default chat settings and a fresh access key.
    const WidgetInstance chat = awaitTask(instances.create(QStringLiteral("Chat"), QStringLiteral("chat")));
    const QString accessKey = awaitTask(instances.accessKeyFor(chat.id())).value_or(QString());
    // One greeting serves all ten pages: they connect as the same widget instance with the same
    // access key, so each event has to go out ten times.
    const QString hello = QString::fromUtf8(dumpJsonBytes(Json{{"type", "hello"},
                                                                {"protocolVersion", 1},
                                                                {"instanceId", chat.id()},
                                                                {"accessKey", accessKey}}));

    // The collaborators are passed as plain pointers to locals of main. They are declared above
    // the core and so outlive it.
    WidgetRuntimeCoreCollaborators collaborators;
    collaborators.bus = &bus;
    collaborators.identityResolver = &identity;
    collaborators.instances = &instances;
    collaborators.registry = &registry;
    collaborators.clock = &clock;
    WidgetRuntimeCore core(collaborators);
    HostedWidgetRendererAssetProvider assets(QUrl(QStringLiteral("http://127.0.0.1:9/widget")), {}, clock);
    LocalWidgetHost host({}, instances, media, {}, assets, core, clock, LocalWidgetHostPorts{0, 1});
    awaitTask(host.start());
    // The port is known only once the host has started, and the pages take it from here.
    const quint16 port = *host.boundPort();

    QElapsedTimer elapsed;
    elapsed.start();
    // Entry i is the publishing time of the event with sequence i, on the same stopwatch that the
    // pages read. This holds because events are published strictly in index order.
    std::vector<qint64> publishedAtNs;
    std::vector<double> latenciesMs;
    std::vector<double> publishMs;
    // Room for all the expected frames, 120,000 in a full run, so that the list does not have to
    // be moved while latencies are being taken.
    latenciesMs.reserve(static_cast<std::size_t>(seconds * benchEventsPerSecond * benchPages));
    std::vector<std::unique_ptr<QWebSocket>> pages;
    int welcomed = 0;
    QStringList refusals;
    for (int i = 0; i < benchPages; ++i) {
        auto page = std::make_unique<QWebSocket>();
        QWebSocket *raw = page.get();
        // The handlers are connected before the socket is opened, so no signal can be missed. The
        // greeting goes out as soon as the connection stands, and the host's "welcome" answers it.
        QObject::connect(raw, &QWebSocket::connected, raw, [raw, hello] { raw->sendTextMessage(hello); });
        QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [&](const QString &text) {
            const Json frame = parseJson(text);
            if (frame["type"] == "welcome") {
                ++welcomed;
                return;
            }
            if (frame["type"] != "event")
                return;
            const qint64 index = frame["event"]["sequence"].get<qint64>();
            // The check keeps an unexpected sequence from reading outside the list. A frame read
            // at 6,500,000 ns for an event published at 5,000,000 ns counts as 1.5 ms. Each event
            // yields one such value per page.
            if (index >= 0 && index < static_cast<qint64>(publishedAtNs.size()))
                latenciesMs.push_back(static_cast<double>(elapsed.nsecsElapsed() - publishedAtNs[static_cast<std::size_t>(index)]) / 1e6);
        });
        // Close codes and reasons are collected to explain a failed start; the message below
        // prints them when not all pages were welcomed.
        QObject::connect(raw, &QWebSocket::disconnected, raw, [raw, &refusals] {
            refusals.append(QStringLiteral("%1 %2").arg(static_cast<int>(raw->closeCode())).arg(raw->closeReason()));
        });
        page->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/widget-runtime").arg(port)));
        pages.push_back(std::move(page));
    }
    // Publishing waits until all the pages are welcomed. A page that joined later would miss the
    // first events, and the expected number of frames would never be reached.
    if (!waitUntil([&] { return welcomed == benchPages; }, 30000)) {
        std::fprintf(stderr, "only %d of %d pages connected; closes: %s\n", welcomed, benchPages,
                     qPrintable(refusals.join(QStringLiteral("; "))));
        return 1;
    }

    // Read with the ten sockets open, so the cost of connecting is not part of the growth.
    const double startMiB = residentMiB();
    const QByteArray loadBefore = machineLoad();
    double warmMiB = 0;
    qint64 next = 0;
    const qint64 total = static_cast<qint64>(seconds) * benchEventsPerSecond;
    publishedAtNs.reserve(static_cast<std::size_t>(total));
    QTimer publisher;
    // Qt's default coarse timer may be off by some percent of its interval; the precise type aims
    // at milliseconds, which a 5 ms tick needs.
    publisher.setTimerType(Qt::PreciseTimer);
    const qint64 runStartedNs = elapsed.nsecsElapsed();
    QObject::connect(&publisher, &QTimer::timeout, &publisher, [&] {
        // Keep to 200 per second even when a tick comes late.
        const qint64 due = (elapsed.nsecsElapsed() - runStartedNs) * benchEventsPerSecond / 1'000'000'000 + 1;
        while (next < std::min(due, total)) {
            const UnifiedEvent event = benchChatEvent(next, clock.now());
            // The event is built before this reading, so making its strings does not count as
            // publishing time.
            const qint64 startedNs = elapsed.nsecsElapsed();
            // Stored before publishing, since a page can look the time up only if the entry
            // already exists when its frame is read.
            publishedAtNs.push_back(startedNs);
            bus.publish(event);
            publishMs.push_back(static_cast<double>(elapsed.nsecsElapsed() - startedNs) / 1e6);
            ++next;
            // Reached once a sixth of the events is out: 2,000 of 12,000, about 10 s into a full
            // run. Growth is measured from here, so buffers that fill up at the start are left
            // out.
            if (next == total / 6)
                warmMiB = residentMiB();
        }
        if (next >= total)
            publisher.stop();
    });
    // A tick every 5 ms matches 200 events a second, one per tick when none is late.
    publisher.start(5);
    // Ends as soon as each page has read every event. If frames are missing, the wait gives up 30
    // s after the planned end, and the shortfall shows in the "frames received" line.
    waitUntil([&] { return next >= total && latenciesMs.size() >= static_cast<std::size_t>(total * benchPages); },
              (seconds + 30) * 1000);
    // Read before the figures are worked out, since percentile copies and sorts a whole list at
    // each call and would add to it.
    const double endMiB = residentMiB();

    std::printf("widget runtime fan-out: %lld chat events at %d/s to %d pages over %d s\n",
                static_cast<long long>(next), benchEventsPerSecond, benchPages, seconds);
    std::printf("  pages connected: %d of %d\n", welcomed, benchPages);
    std::printf("  publish-to-socket ms (all %d sockets written): p50 %.3f  p99 %.3f  max %.3f\n", benchPages,
                percentile(publishMs, 0.5), percentile(publishMs, 0.99), percentile(publishMs, 1.0));
    // The expected number comes from the events really published, so it stays right when the
    // publisher did not reach the total.
    std::printf("  frames received: %zu of %lld\n", latenciesMs.size(), static_cast<long long>(next * benchPages));
    std::printf("  publish-to-page latency ms: p50 %.3f  p90 %.3f  p99 %.3f  max %.3f\n", percentile(latenciesMs, 0.5),
                percentile(latenciesMs, 0.9), percentile(latenciesMs, 0.99), percentile(latenciesMs, 1.0));
    std::printf("  resident MiB: connected %.1f  after %ds warm-up %.1f  end %.1f  (growth after warm-up %.1f)\n", startMiB,
                seconds / 6, warmMiB, endMiB, endMiB - warmMiB);
    std::printf("  machine load (1, 5, 15 min): before %s  after %s\n", loadBefore.constData(), machineLoad().constData());

    // Taken down against the direction of use: first the pages, then the host that serves them,
    // then the core that feeds it, and last the database under the instance repository.
    for (const auto &page : pages)
        page->close();
    awaitTask(host.stop());
    awaitTask(core.dispose());
    awaitTask(database->close());
    return 0;
}
