#include "features/widgets/application/local_widget_host.h"

#include "local_widget_host_fixture.h"

#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/widget_host_port_store.h"
#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "support/full_disk.h"

#include "raw_loopback_clients.h"
#include "widget_engine_fixture.h"
#include "widget_test_support.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "core/config/app_environment.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/widgets/domain/widget_runtime_protocol.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

TEST_F(LocalWidgetHostTest, ATakenPortFailsTheStartAndIsRetriedOnTheClock)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    EXPECT_THROW(awaitTask(host->start()), StateError);
    EXPECT_FALSE(host->boundPort().has_value());
    EXPECT_TRUE(host->isRetryArmed());
    const WidgetRuntimeStatus failed = host->status();
    EXPECT_FALSE(failed.running);
    EXPECT_EQ(failed.port, 17816);
    EXPECT_EQ(failed.error, QStringLiteral("portUnavailable"));
    EXPECT_EQ(host->mediaAddress(QStringLiteral("a b/c")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:17816/widget-media/a%20b%2Fc"));
    EXPECT_TRUE(hostLog.contains(
        QStringLiteral("Widget Host failed to start: no port is available in the configured range.")));

    squatter.close();
    clock.advance(std::chrono::seconds(LocalWidgetHost::retryDelaySeconds));
    EXPECT_EQ(host->boundPort(), port);
    EXPECT_TRUE(host->status().running);
    EXPECT_EQ(host->status().port, port);
    EXPECT_FALSE(host->status().error.has_value());
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
}

TEST_F(LocalWidgetHostTest, TakesTheNextPortOfTheRangeAndStopsForGood)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = squatter.serverPort();
    host = makeHost(taken, 2);
    try {
        awaitTask(host->start());
    } catch (const StateError &) {
        GTEST_SKIP() << "the port after the taken one is in use too";
    }
    EXPECT_EQ(host->boundPort(), taken + 1);
    EXPECT_TRUE(hostLog.contains(QStringLiteral("Widget Host port %1 is unavailable; using %2.").arg(taken).arg(taken + 1)));

    awaitTask(host->stop());
    EXPECT_FALSE(host->boundPort().has_value());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, taken + 1);
    EXPECT_TRUE(waitUntil([&] { return probe.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(host->isRetryArmed());
}

namespace {

// A run of consecutive loopback ports this test holds with listening
// sockets of its own: a port is let go only right before the host is to
// bind it, and a port the host let go is taken back at once. A port once
// closed may be taken by any program on a busy machine, so where the host
// did not land where it should, `takenByOthers` tells whether that is why.
class HeldLoopbackPorts {
public:
    // None when no run of `length` free ports turned up.
    static std::unique_ptr<HeldLoopbackPorts> find(int length)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto held = std::unique_ptr<HeldLoopbackPorts>(new HeldLoopbackPorts);
            held->_servers.push_back(std::make_unique<QTcpServer>());
            if (!held->_servers[0]->listen(QHostAddress::LocalHost, 0))
                return nullptr;
            held->_first = held->_servers[0]->serverPort();
            if (held->_first + length - 1 > 65535)
                continue;
            bool all = true;
            for (int i = 1; i < length && all; ++i) {
                held->_servers.push_back(std::make_unique<QTcpServer>());
                all = held->_servers.back()->listen(QHostAddress::LocalHost, held->port(i));
            }
            if (all)
                return held;
        }
        return nullptr;
    }

    quint16 first() const { return _first; }
    quint16 port(int offset) const { return static_cast<quint16>(_first + offset); }
    void release(int offset) { _servers[offset]->close(); }
    // Takes the port back; false when another program took it meanwhile.
    bool hold(int offset) { return _servers[offset]->isListening() || _servers[offset]->listen(QHostAddress::LocalHost, port(offset)); }
    // The port is taken by someone else than this test.
    bool takenByOthers(int offset) const
    {
        if (_servers[offset]->isListening())
            return false;
        QTcpServer probe;
        return !probe.listen(QHostAddress::LocalHost, port(offset));
    }

private:
    HeldLoopbackPorts() = default;

    quint16 _first = 0;
    std::vector<std::unique_ptr<QTcpServer>> _servers;
};

struct RememberedPortCase {
    const char *name;
    // The text of the port file, "%1" standing for the port `offset` places
    // past the range's first; null when there is no file.
    const char *file;
    int offset;
    // Another program holds that port.
    bool held;
    // Where the host lands, counted from the range's first port.
    int boundOffset;
    // The port the file names afterwards, counted from the range's first
    // (-1: none); while it is not the bound one, the status names it.
    int rememberedOffset;
    // The port the log says was unavailable, the one the start wanted,
    // counted from the range's first (-1: no such line).
    int unavailableOffset = -1;
};

class LocalWidgetHostPortTest : public LocalWidgetHostTest, public testing::WithParamInterface<RememberedPortCase> {
protected:
    WidgetHostPortStore memory{[this] { return folder.path(); }};
};

} // namespace

// Over a range of three ports: the remembered port goes first while it is
// free; anything else keeps the range's order. A start that finds the
// remembered port taken keeps remembering it; a start with none remembers
// the range's first once it binds it.
TEST_P(LocalWidgetHostPortTest, TakesTheRememberedPortWhileItIsFreeElseTheRangeOrder)
{
    const RememberedPortCase &row = GetParam();
    const std::unique_ptr<HeldLoopbackPorts> ports = HeldLoopbackPorts::find(3);
    if (!ports)
        GTEST_SKIP() << "no run of three free loopback ports";
    const quint16 named = static_cast<quint16>(ports->first() + row.offset);
    if (row.file) {
        QString text = QString::fromUtf8(row.file);
        if (text.contains(QStringLiteral("%1")))
            text = text.arg(named);
        QFile file(folder.filePath(WidgetHostPortStore::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // The held port stays with this test (another program to the host).
    for (int offset = 0; offset < 3; ++offset) {
        if (!(row.held && ports->port(offset) == named))
            ports->release(offset);
    }

    host = makeHost(ports->first(), 3, &memory);
    awaitTask(host->start());
    const quint16 expected = ports->port(row.boundOffset);
    if (host->boundPort() != expected && ports->takenByOthers(row.boundOffset))
        GTEST_SKIP() << "another program took port " << expected << " meanwhile";
    EXPECT_EQ(host->boundPort(), expected);
    const std::optional<quint16> remembered =
        row.rememberedOffset < 0 ? std::nullopt : std::optional<quint16>(ports->port(row.rememberedOffset));
    EXPECT_EQ(memory.read(), remembered) << "the next start tries this port first";
    EXPECT_EQ(host->pageAddress(QStringLiteral("w")).port(), expected);
    const WidgetRuntimeStatus status = host->status();
    EXPECT_EQ(status.port, expected);
    const int saved = ports->port(row.rememberedOffset < 0 ? 0 : row.rememberedOffset);
    EXPECT_EQ(status.savedAddressPort, saved == expected ? std::nullopt : std::optional<int>(saved));
    const QStringList unavailable = hostLog.filter(QStringLiteral(" is unavailable; using "));
    if (row.unavailableOffset < 0)
        EXPECT_TRUE(unavailable.isEmpty()) << unavailable.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(unavailable, QStringList{QStringLiteral("Widget Host port %1 is unavailable; using %2.")
                                               .arg(ports->port(row.unavailableOffset))
                                               .arg(expected)})
            << hostLog.join(QLatin1Char('\n')).toStdString();
    awaitTask(host->stop());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalWidgetHostPortTest,
    testing::Values(RememberedPortCase{"RememberedFree", R"({"port": %1})", 2, false, 2, 2},
                    RememberedPortCase{"RememberedHeld", R"({"port": %1})", 2, true, 0, 2, 2},
                    RememberedPortCase{"NothingRemembered", nullptr, 0, false, 0, 0},
                    RememberedPortCase{"NothingRememberedAndTheFirstHeld", nullptr, 0, true, 1, -1, 0},
                    RememberedPortCase{"DamagedFile", R"({"port": )", 0, false, 0, 0},
                    RememberedPortCase{"PastTheRange", R"({"port": %1})", 3, false, 0, 0},
                    RememberedPortCase{"NotAPort", R"({"port": 70000})", 0, false, 0, 0},
                    RememberedPortCase{"NotAWholeNumber", R"({"port": %1.5})", 2, false, 0, 0},
                    RememberedPortCase{"NotANumber", R"({"port": "%1"})", 2, false, 0, 0}),
    [](const testing::TestParamInfo<RememberedPortCase> &portRow) { return std::string(portRow.param.name); });

namespace {

struct PortRunsCase {
    const char *name;
    // Widgets made before the first start; each one's address is copied then.
    int widgetsBefore;
    // How many of them have their address copied again during the run on the fallback port.
    int copiedDuringFallback;
    // A widget made during the fallback run whose address is copied then.
    bool createdDuringFallback;
    // Where the third start lands, counted from the range's first port.
    int thirdOffset;
};

// Starts of the program over a range of ports: the host with the widgets
// screen's management facade over it, the remembered port and the port of
// each widget's last copied address kept in the folder across starts, and
// the widget service remembering its deletions there as the program's does.
class WidgetHostRunsFixture : public LocalWidgetHostTest {
protected:
    void SetUp() override
    {
        LocalWidgetHostTest::SetUp();
        host.reset();
        instances = std::make_unique<WidgetInstanceService>(keyStore, ids, registry, *instanceRepository, clock, &addresses);
    }

    void TearDown() override
    {
        endRun();
        LocalWidgetHostTest::TearDown();
    }

    // Starts a host over the range, as the program does, with the widgets
    // screen's management facade over it, and checks it landed on `offset`;
    // false (with `skipped`) when another program took that port meanwhile.
    bool startOn(HeldLoopbackPorts &ports, int offset)
    {
        host = makeHost(ports.first(), 3, &memory, &addresses);
        WidgetManagementCollaborators collaborators;
        collaborators.instances = instances.get();
        collaborators.mediaLibrary = mediaLibrary.get();
        collaborators.registry = &registry;
        LocalWidgetHost *bound = host.get();
        collaborators.runtimeStatus = [bound] { return bound->status(); };
        collaborators.addressCopied = [bound](const QString &id, int copiedPort) {
            bound->addressCopied(id, static_cast<quint16>(copiedPort));
        };
        collaborators.bootstrapAddress = QUrl(QStringLiteral("https://widgets.example/boot/"));
        management = std::make_unique<WidgetManagementController>(std::move(collaborators));
        awaitTask(host->start());
        awaitTask(management->initialize());
        if (host->boundPort() != ports.port(offset) && ports.takenByOthers(offset)) {
            skipped = true;
            return false;
        }
        EXPECT_EQ(host->boundPort(), ports.port(offset));
        return host->boundPort() == ports.port(offset);
    }

    void endRun()
    {
        if (management)
            awaitTask(management->shutdown());
        if (host)
            awaitTask(host->stop());
        management.reset();
        host.reset();
    }

    // Copies the widget's address as the widgets screen does; the port it carries.
    int copy(const QString &id)
    {
        const QUrl address = awaitTask(management->browserSourceUrl(id));
        return QUrlQuery(address.fragment()).queryItemValue(QStringLiteral("port")).toInt();
    }

    WidgetHostPortStore memory{[this] { return folder.path(); }};
    WidgetAddressStore addresses{[this] { return folder.path(); }};
    std::unique_ptr<WidgetManagementController> management;
    bool skipped = false;
};

class LocalWidgetHostPortRunsTest : public WidgetHostRunsFixture, public testing::WithParamInterface<PortRunsCase> {};

} // namespace

// Three starts as a streamer lives them: the first binds port P and the
// streamer pastes every widget's address; at the second another program
// holds P and the host serves on P+1; at the third P is free again. The
// remembered port moves to P+1 only once every widget that existed before
// had its address copied on it: until then the status names the ones still
// to copy, and no address pasted earlier is stranded by a copy.
TEST_P(LocalWidgetHostPortRunsTest, TheRememberedPortMovesOnlyWhenNoPastedAddressIsLeftOnIt)
{
    const PortRunsCase &row = GetParam();
    const std::unique_ptr<HeldLoopbackPorts> ports = HeldLoopbackPorts::find(3);
    if (!ports)
        GTEST_SKIP() << "no run of three free loopback ports";
    QStringList widgets;
    QStringList names;
    for (int i = 0; i < row.widgetsBefore; ++i) {
        clock.advance(std::chrono::seconds(1));
        const WidgetInstance made =
            awaitTask(instances->create(QStringLiteral("Overlay %1").arg(i + 1), QStringLiteral("chat")));
        widgets.append(made.id());
        names.append(made.name());
    }
    // The port each widget's pasted address carries.
    QHash<QString, int> pasted;

    // Start 1: nothing remembered, P free; every address is pasted.
    ports->release(0);
    if (!startOn(*ports, 0)) {
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";
        return;
    }
    for (const QString &id : std::as_const(widgets))
        pasted[id] = copy(id);
    EXPECT_EQ(memory.read(), ports->port(0));
    EXPECT_EQ(host->status().savedAddressPort, std::nullopt);
    endRun();
    if (!ports->hold(0))
        GTEST_SKIP() << "another program took port " << ports->port(0);

    // Start 2: P is taken. Once the host has read the widgets, the status names each.
    ports->release(1);
    if (!startOn(*ports, 1)) {
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";
        return;
    }
    EXPECT_EQ(memory.read(), ports->port(0)) << "a start that fell back replaces nothing";
    EXPECT_TRUE(hostLog.contains(QStringLiteral("Widget Host keeps port %1 remembered: the browser-source addresses "
                                                "copied with it do not reach this run on %2.")
                                     .arg(ports->port(0))
                                     .arg(ports->port(1))))
        << hostLog.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return management->runtimeStatus().widgetsOnSavedPort == names; }))
        << management->runtimeStatus().widgetsOnSavedPort.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(management->runtimeStatus().savedAddressPort, ports->port(0));
    host->addressCopied(widgets.value(0), ports->port(2)); // not the bound port: no address of this run
    EXPECT_EQ(management->runtimeStatus().widgetsOnSavedPort, names);
    if (row.createdDuringFallback) {
        const WidgetInstance made = awaitTask(management->create(QStringLiteral("Overlay new"), QStringLiteral("chat")));
        EXPECT_EQ(management->runtimeStatus().widgetsOnSavedPort, names) << "its address never carried port P";
        pasted[made.id()] = copy(made.id());
        EXPECT_EQ(pasted[made.id()], ports->port(1));
    }
    for (int i = 0; i < row.copiedDuringFallback; ++i) {
        pasted[widgets[i]] = copy(widgets[i]);
        EXPECT_EQ(pasted[widgets[i]], ports->port(1));
        const QStringList left = names.mid(i + 1);
        const WidgetRuntimeStatus status = management->runtimeStatus();
        EXPECT_EQ(status.widgetsOnSavedPort, left) << "after copy " << i + 1;
        if (!left.isEmpty()) {
            EXPECT_EQ(memory.read(), ports->port(0)) << "a pasted address still carries port P";
            EXPECT_EQ(status.savedAddressPort, ports->port(0));
        }
    }
    const bool moved = row.thirdOffset == 1;
    // (A move waits for the host's read of the widgets when none existed to name.)
    EXPECT_TRUE(waitUntil([&] { return memory.read() == ports->port(row.thirdOffset); }))
        << "the file names " << memory.read().value_or(0);
    EXPECT_EQ(management->runtimeStatus().savedAddressPort,
              moved ? std::nullopt : std::optional<int>(ports->port(0)));
    endRun();
    if (!ports->hold(1))
        GTEST_SKIP() << "another program took port " << ports->port(1);

    // Start 3: P is free again, and so is P+1.
    ports->release(0);
    ports->release(1);
    if (!startOn(*ports, row.thirdOffset)) {
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";
        return;
    }
    EXPECT_EQ(host->status().savedAddressPort, std::nullopt);
    EXPECT_EQ(memory.read(), ports->port(row.thirdOffset));
    // Every address pasted before the fallback run and not copied during it
    // reaches this run; after a move, every address does.
    for (auto it = pasted.cbegin(); it != pasted.cend(); ++it) {
        const bool copiedOnTheFallback = it.value() == ports->port(1);
        if (copiedOnTheFallback && !moved)
            continue; // copied again while others were left: the notice said so
        EXPECT_EQ(it.value(), ports->port(row.thirdOffset)) << it.key().toStdString();
        EXPECT_EQ(rawHttp(static_cast<quint16>(it.value()), "GET", "/widget-runtime/health").status, 200)
            << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalWidgetHostPortRunsTest,
    testing::Values(PortRunsCase{"NoAddressCopiedMeanwhile", 3, 0, false, 0},
                    PortRunsCase{"OneOfThreeCopiedMeanwhile", 3, 1, false, 0},
                    PortRunsCase{"AllThreeCopiedMeanwhile", 3, 3, false, 1},
                    PortRunsCase{"ANewWidgetCopiedWhileOthersAreLeft", 2, 0, true, 0},
                    PortRunsCase{"TheOnlyWidgetMadeAndCopiedMeanwhile", 0, 0, true, 1}),
    [](const testing::TestParamInfo<PortRunsCase> &runsRow) { return std::string(runsRow.param.name); });

namespace {

// One start of the program, counted in ports from the range's first.
struct AddressRun {
    // The ports another program holds during the run.
    std::vector<int> held;
    // Where the host lands.
    int boundOffset = 0;
    // The widgets, by the order they were made, whose address the streamer
    // copies and pastes into a browser source during the run.
    std::vector<int> copies;
    // A widget made during the run, its address copied and pasted.
    bool made = false;
    // A widget deleted during the run, after the copies (-1: none).
    int deleted = -1;
};

struct CopiedPortsCase {
    const char *name;
    std::vector<AddressRun> runs;
};

class LocalWidgetHostCopiedPortsTest : public WidgetHostRunsFixture,
                                       public testing::WithParamInterface<CopiedPortsCase> {
protected:
    struct Widget {
        QString id;
        QString name;
        bool deleted = false;
    };

    // Every address pasted into a browser source reaches the host, unless it
    // carries a port another program holds now; the widgets screen names
    // exactly the widgets of those, oldest first, and their ports. At a
    // start, the host serves no port that no pasted address carries.
    void expectEveryAddressReachesOrIsNamed(HeldLoopbackPorts &ports, const AddressRun &run, bool atStart,
                                            const char *when)
    {
        QSet<int> held;
        for (const int offset : run.held)
            held.insert(ports.port(offset));
        QStringList named;
        QList<int> unreached;
        QSet<quint16> carried{*host->boundPort()};
        const QList<quint16> served = host->servedPorts();
        for (const Widget &widget : std::as_const(widgets)) {
            if (widget.deleted || !pasted.contains(widget.id))
                continue;
            const int pastedPort = pasted.value(widget.id);
            if (held.contains(pastedPort)) {
                named << widget.name;
                if (!unreached.contains(pastedPort))
                    unreached << pastedPort;
                continue;
            }
            carried.insert(static_cast<quint16>(pastedPort));
            if (!served.contains(static_cast<quint16>(pastedPort)) && ports.takenByOthers(pastedPort - ports.first())) {
                skipped = true;
                return;
            }
            // (Asked only of a served port: nothing would answer on another.)
            EXPECT_TRUE(served.contains(static_cast<quint16>(pastedPort)))
                << when << ": " << widget.name.toStdString() << "'s pasted address carries port " << pastedPort;
            if (served.contains(static_cast<quint16>(pastedPort))) {
                // As a page the host served itself asks: its own origin on that port.
                const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(pastedPort);
                EXPECT_EQ(rawHttp(static_cast<quint16>(pastedPort), "GET", "/widget-runtime/health", origin).status, 200)
                    << when << ": " << widget.name.toStdString() << "'s pasted address carries port " << pastedPort;
            }
        }
        std::sort(unreached.begin(), unreached.end());
        const WidgetRuntimeStatus status = management->runtimeStatus();
        EXPECT_EQ(status.widgetsOnSavedPort, named) << when;
        EXPECT_EQ(status.unreachedAddressPorts, unreached) << when;
        if (atStart) {
            EXPECT_EQ(QSet<quint16>(served.cbegin(), served.cend()), carried) << when;
            // A port no address carries is no name of this host (P+2 is never pasted).
            EXPECT_EQ(rawHttp(*host->boundPort(), "GET", "/widget-runtime/health", QByteArray(),
                              "127.0.0.1:" + QByteArray::number(ports.port(2)))
                          .status,
                      421)
                << when;
        }
    }

    QList<Widget> widgets;
    // The port each widget's pasted address carries.
    QHash<QString, int> pasted;
};

} // namespace

// Starts as a streamer lives them, over three ports P, P+1, P+2, with the
// widgets Chat, Alerts and Chat 2 made before the first start, whose
// addresses are all pasted then. Later starts hold ports, copy, make and
// delete widgets; at each start and after each run's changes, every address
// the streamer pasted reaches the host or the widgets screen names its
// widget. Copies made during earlier runs count.
TEST_P(LocalWidgetHostCopiedPortsTest, EveryPastedAddressReachesTheHostOrItsWidgetIsNamed)
{
    const CopiedPortsCase &row = GetParam();
    const std::unique_ptr<HeldLoopbackPorts> ports = HeldLoopbackPorts::find(3);
    if (!ports)
        GTEST_SKIP() << "no run of three free loopback ports";
    for (const QString &name : {QStringLiteral("Chat"), QStringLiteral("Alerts"), QStringLiteral("Chat 2")}) {
        clock.advance(std::chrono::seconds(1));
        const WidgetInstance made = awaitTask(instances->create(name, QStringLiteral("chat")));
        widgets.append(Widget{made.id(), made.name()});
    }
    for (std::size_t index = 0; index < row.runs.size(); ++index) {
        const AddressRun &run = row.runs[index];
        const std::string start = "start " + std::to_string(index + 1);
        for (int offset = 0; offset < 3; ++offset)
            if (std::find(run.held.cbegin(), run.held.cend(), offset) == run.held.cend())
                ports->release(offset);
        if (!startOn(*ports, run.boundOffset)) {
            if (skipped)
                GTEST_SKIP() << "another program took a port of the range";
            return;
        }
        ASSERT_TRUE(waitUntil([&] { return host->knowsWidgetAddresses(); })) << start;
        expectEveryAddressReachesOrIsNamed(*ports, run, true, start.c_str());
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";

        if (run.made) {
            clock.advance(std::chrono::seconds(1));
            const WidgetInstance made =
                awaitTask(management->create(QStringLiteral("Overlay new"), QStringLiteral("chat")));
            widgets.append(Widget{made.id(), made.name()});
            pasted[made.id()] = copy(made.id());
        }
        for (const int copied : run.copies) {
            pasted[widgets[copied].id] = copy(widgets[copied].id);
            EXPECT_EQ(pasted[widgets[copied].id], host->boundPort()) << start;
        }
        if (run.deleted >= 0) {
            Widget &gone = widgets[run.deleted];
            awaitTask(management->remove(gone.id));
            gone.deleted = true;
        }
        const std::string changed = start + ", after its copies";
        expectEveryAddressReachesOrIsNamed(*ports, run, false, changed.c_str());
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";
        endRun();
        for (int offset = 0; offset < 3; ++offset)
            if (!ports->hold(offset))
                GTEST_SKIP() << "another program took port " << ports->port(offset);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalWidgetHostCopiedPortsTest,
    testing::Values(
        // P held for one run in which Chat alone is copied; then P is free
        // again (Chat's page on P+1 comes back too), then P+1 is held.
        CopiedPortsCase{"OneCopied", {{{}, 0, {0, 1, 2}}, {{0}, 1, {0}}, {{}, 0, {}}, {{1}, 0, {}}}},
        // Chat and Alerts copied in one run on P+1, Chat 2 in the next: that
        // run names only Chat 2, then remembers P+1 for good.
        CopiedPortsCase{"TwoRuns", {{{}, 0, {0, 1, 2}}, {{0}, 1, {0, 1}}, {{0}, 1, {2}}, {{}, 1, {}}}},
        // Every address copied again on P+1: the host stays there; when
        // another program holds P+1, all three are named.
        CopiedPortsCase{"AllCopied", {{{}, 0, {0, 1, 2}}, {{0}, 1, {0, 1, 2}}, {{}, 1, {}}, {{1}, 0, {}}}},
        // A widget made and copied on P+1 is never named for P.
        CopiedPortsCase{"MadeDuringAFallbackRun", {{{}, 0, {0, 1, 2}}, {{0}, 1, {}, true}, {{}, 0, {}}}},
        // The only widget copied on P+1 is deleted: P+1 is not served again.
        CopiedPortsCase{"TheCopiedWidgetDeleted", {{{}, 0, {0, 1, 2}}, {{0}, 1, {0}, false, 0}, {{}, 0, {}}}},
        // The last widget left on P is deleted: the run remembers P+1.
        CopiedPortsCase{"TheLastWidgetOnTheSavedPortDeleted",
                        {{{}, 0, {0, 1, 2}}, {{0}, 1, {0, 1}, false, 2}, {{}, 1, {}}}}),
    [](const testing::TestParamInfo<CopiedPortsCase> &copiedRow) { return std::string(copiedRow.param.name); });

namespace {

class LocalWidgetHostLiveWidgetPortsTest : public WidgetHostRunsFixture {};

} // namespace

// The kept copies name a port for a widget the account has and another for
// one it no longer has: only the first is served, and only until that
// widget is deleted.
TEST_F(LocalWidgetHostLiveWidgetPortsTest, OnlyThePortsOfTheAccountsWidgetsAreServed)
{
    const std::unique_ptr<HeldLoopbackPorts> ports = HeldLoopbackPorts::find(3);
    if (!ports)
        GTEST_SKIP() << "no run of three free loopback ports";
    const WidgetInstance chat = awaitTask(instances->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    addresses.addressCopied(chat.id(), ports->port(1));
    addresses.addressCopied(QStringLiteral("widget-of-another-account"), ports->port(2));
    for (int offset = 0; offset < 3; ++offset)
        ports->release(offset);
    if (!startOn(*ports, 0)) {
        if (skipped)
            GTEST_SKIP() << "another program took a port of the range";
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return host->knowsWidgetAddresses(); }));
    // Nothing listens there: the connection is refused.
    const auto refused = [](quint16 probed) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, probed);
        return waitUntil([&] { return probe.state() == QAbstractSocket::UnconnectedState; });
    };
    if (!host->servedPorts().contains(ports->port(1)) && ports->takenByOthers(1))
        GTEST_SKIP() << "another program took port " << ports->port(1);
    EXPECT_EQ(host->servedPorts(), (QList<quint16>{ports->port(0), ports->port(1)}));
    EXPECT_EQ(rawHttp(ports->port(1), "GET", "/widget-runtime/health").status, 200);
    EXPECT_TRUE(refused(ports->port(2))) << "no widget of the account carries it";
    EXPECT_TRUE(management->runtimeStatus().widgetsOnSavedPort.isEmpty());

    awaitTask(management->remove(chat.id()));
    EXPECT_EQ(host->servedPorts(), QList<quint16>{ports->port(0)});
    EXPECT_TRUE(refused(ports->port(1))) << "no address of a widget left carries it";
    EXPECT_EQ(rawHttp(ports->port(0), "GET", "/widget-runtime/health").status, 200);
}

TEST_F(LocalWidgetHostTest, AHostThatCannotKeepItsPortServesAnyway)
{
    // The folder of the port file is a plain file: nothing can be written there.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WidgetHostPortStore memory([this] { return folder.filePath(QStringLiteral("blocked/data")); });
    WidgetAddressStore addresses([this] { return folder.filePath(QStringLiteral("blocked/data")); });
    host = makeHost(port, 1, &memory, &addresses);
    awaitTask(host->start());
    EXPECT_EQ(host->boundPort(), port);
    EXPECT_EQ(rawHttp(port, "GET", "/widget-runtime/health").status, 200);
    const auto logged = [&](const QString &start) {
        return std::any_of(hostLog.cbegin(), hostLog.cend(), [&](const QString &line) { return line.startsWith(start); });
    };
    EXPECT_TRUE(logged(QStringLiteral("Widget Host could not remember port %1: ").arg(port)))
        << hostLog.join(QLatin1Char('\n')).toStdString();

    // A copy whose port cannot be kept is still this run's to count.
    host->addressCopied(QStringLiteral("w"), port);
    EXPECT_TRUE(logged(QStringLiteral("Widget Host could not keep the port of a copied address: ")))
        << hostLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(addresses.copiedPort(QStringLiteral("w")), port);
    host.reset(); // before the stores it was given
}

// Given the program's FileSaves, a port the full disk refused is told once
// and remembered once there is room, while the host serves on; a read
// meanwhile gives that port.
TEST_F(LocalWidgetHostTest, APortAFullDiskRefusedIsRememberedOnceThereIsRoom)
{
    FileSaves saves(clock);
    QStringList told;
    saves.setTell([&told](const QString &text) { told << text; });
    WidgetHostPortStore memory([this] { return folder.path(); }, &saves);
    host = makeHost(port, 1, &memory);
    const QString file = folder.filePath(WidgetHostPortStore::fileName());
    {
        const ScopedFullDisk full;
        awaitTask(host->start());
        EXPECT_EQ(host->boundPort(), port);
        ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
        EXPECT_EQ(told, QStringList{QStringLiteral("Could not write widget_host_port.json: No space left on device")});
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(memory.read(), port);
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        waitUntil([] { return false; }, 20);
        EXPECT_EQ(told.size(), 1);
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(file); }));
    EXPECT_EQ(WidgetHostPortStore([this] { return folder.path(); }).read(), port);
    EXPECT_TRUE(saves.waiting().isEmpty());
    host.reset();
}
