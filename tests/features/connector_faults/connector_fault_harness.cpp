/*
 * Runs a seeded series of sends and faults against one connector and gathers which messages should
 * be stored and which are. `run()` picks a step at random, lets the peer carry it out, and after a
 * break uses `awaitChannel()` to move virtual time until a newer channel is up. All waits on
 * conditions go through `waitFor()`, which shares one real-time deadline; once that has passed,
 * each further wait fails at once and the loops unwind. Peers that resume in order are expected to
 * deliver everything, others only what was sent whole.
 */
#include "connector_fault_harness.h"

#include "connector_road.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/runtime/lumora_core_runtime.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <random>

using namespace std::chrono_literals;

// The deadline starts counting here, not in `run()`, so setup between the two uses up part of it.
ConnectorFaultHarness::ConnectorFaultHarness(VirtualClock &clock, ConnectorRoad &road,
                                             std::chrono::milliseconds hangLimit)
    : _clock(clock), _road(road), _hangDeadline(hangLimit)
{
}

bool ConnectorFaultHarness::waitFor(const std::function<bool()> &condition)
{
    if (_hung)
        return false;
    const qint64 remainingMs = _hangDeadline.remainingTime();
    if (!waitUntil(condition, static_cast<int>(std::clamp<qint64>(remainingMs, 0, INT_MAX)))) {
        // Later calls return at the top, so the state recorded here stays that of the first wait
        // that timed out.
        _hung = true;
        if (_peer) {
            const PlatformConnection &connection = _peer->connector().connection();
            _hangState = QStringLiteral("status %1 (%2), channels %3, attempts %4, channel open %5, waiting %6, "
                                        "timers %7")
                             .arg(toName(connection.status()), connection.lastError().value_or(QString()))
                             .arg(_peer->channelsOpened())
                             .arg(_peer->connectionAttempts())
                             .arg(_peer->channelOpen())
                             .arg(_peer->connectorWaitingToReconnect())
                             .arg(_clock.pendingTimers());
        }
    }
    return !_hung;
}

bool ConnectorFaultHarness::channelReady(ConnectorFaultPeer &peer) const
{
    return peer.connectorChannelUp() && peer.channelOpen() && !peer.connectorWaitingToReconnect();
}

bool ConnectorFaultHarness::connectorSettled(ConnectorFaultPeer &peer) const
{
    return peer.connectorWaitingToReconnect() || channelReady(peer);
}

void ConnectorFaultHarness::advanceToNextTimer()
{
    const std::optional<Clock::Duration> due = _clock.nextDueIn();
    // With no timer pending, time still moves by one second, so the caller's loop makes progress.
    _clock.advance(due.value_or(Clock::Duration{1s}));
}

bool ConnectorFaultHarness::advanceSettled(ConnectorFaultPeer &peer, std::chrono::microseconds by)
{
    const Clock::Duration target = _clock.monotonicNow() + by;
    // For example, at 100 s with `by` 30 s and a timer due in 12 s, the clock goes to 112 s and
    // the connector settles. If the next timer is due in 25 s, past the target of 130 s, the last
    // step is 18 s. A timer exactly on the target still gets its own step.
    while (waitFor([&] { return connectorSettled(peer); })) {
        const Clock::Duration now = _clock.monotonicNow();
        const std::optional<Clock::Duration> due = _clock.nextDueIn();
        if (!due || now + *due > target) {
            _clock.advance(target - now);
            return true;
        }
        _clock.advance(*due);
    }
    return false;
}

bool ConnectorFaultHarness::awaitChannel(ConnectorFaultPeer &peer, int brokenChannels)
{
    // The count must have grown: just after a break the old channel may still look ready at both
    // ends.
    auto ready = [&] { return peer.channelsOpened() > brokenChannels && channelReady(peer); };
    while (waitFor([&] { return ready() || peer.connectorWaitingToReconnect(); })) {
        if (ready())
            return true;
        // Nothing is on the wire: only the reconnect timer moves it on.
        advanceToNextTimer();
    }
    return false;
}

bool ConnectorFaultHarness::awaitStored(ConnectorFaultPeer &peer, int count)
{
    // Counts distinct ids, so a resent message does not stand in for one that is still missing.
    auto published = [&] {
        QSet<QString> messages;
        for (const UnifiedEvent &event : _road.published) {
            const QString id = event.platformEventId().value_or(QString());
            if (event.platform() == peer.platform() && !peer.isConnectorOwnEvent(id))
                messages.insert(id);
        }
        return messages.size();
    };
    if (!waitFor([&] { return published() >= count; }))
        return false;
    _road.settle();
    return true;
}

FaultRunReport ConnectorFaultHarness::run(ConnectorFaultPeer &peer, const FaultMix &mix)
{
    FaultRunReport report;
    // Set before the first wait, because `waitFor()` describes this peer when it times out.
    _peer = &peer;
    // One generator feeds all random choices, so adding or removing a draw shifts the later ones
    // for the same seed.
    std::mt19937 random(mix.seed);
    std::uniform_real_distribution<double> roll(0.0, 1.0);

    awaitTask(_road.runtime().connectionManager().connect(peer.platform()),
              static_cast<int>(std::clamp<qint64>(_hangDeadline.remainingTime(), 0, INT_MAX)));
    if (!awaitChannel(peer, 0)) {
        report.hung = true;
        report.hangState = _hangState;
        return report;
    }

    QSet<int> deliveredWhole; // for peers that cannot resume
    int next = 0;
    int highest = -1;
    int channel = peer.channelsOpened();
    // A peer that cannot resume loses what is still on the wire when its
    // channel breaks or goes silent: first let the connector take every
    // message sent whole so far, however long a busy machine needs.
    auto drainWhole = [&] {
        if (!peer.resumesInOrder())
            awaitStored(peer, static_cast<int>(deliveredWhole.size()));
    };
    auto breakChannel = [&](auto action) {
        drainWhole();
        // Read before the action; a reconnect already counted here would leave `awaitChannel()`
        // waiting for yet another channel.
        const int broken = peer.channelsOpened();
        action();
        awaitChannel(peer, broken);
    };
    while (next < mix.messages && !_hung) {
        // If `next` is 40 and the peer resumes at 37, `highest` becomes 36 and messages 37 to 39
        // are sent again. A resume at 0 makes `highest` -1, which rules out resends.
        if (peer.channelsOpened() != channel) {
            channel = peer.channelsOpened();
            next = peer.resumeIndex(next);
            // Only what came before the resume point counts as delivered.
            highest = next - 1;
        }
        // The rates are stacked: by default below 0.02 tears, below 0.07 resends, below 0.09
        // stalls, below 0.11 closes, and the rest sends. While `highest` is -1, a roll of 0.05
        // falls through to a stall.
        const double r = roll(random);
        if (r < mix.drop) {
            ++report.torn;
            const int torn = next;
            // For a resuming peer `next` stays put and the resume point decides what follows.
            // Otherwise the index is skipped without entering `deliveredWhole`, so it is not
            // expected in the store.
            breakChannel([&] { peer.sendTorn(torn); });
            if (!peer.resumesInOrder())
                ++next; // gone for good
        } else if (r < mix.drop + mix.resend && highest >= 0) {
            ++report.resent;
            // Picks among the last 31 messages at most: 70 to 100 when `highest` is 100, 0 to 10
            // when it is 10.
            std::uniform_int_distribution<int> pick(std::max(0, highest - 30), highest);
            int index = pick(random);
            // Without a resume a torn message never arrived: it cannot be
            // delivered again, only an earlier one can.
            if (!peer.resumesInOrder()) {
                // Can stop at 0 even if message 0 was torn, so the index is checked again before
                // sending.
                while (index > 0 && !deliveredWhole.contains(index))
                    --index;
            }
            if (peer.resumesInOrder() || deliveredWhole.contains(index))
                peer.send(index);
        } else if (r < mix.drop + mix.resend + mix.stall) {
            ++report.stalls;
            // What was sent before the silence is read before the connector
            // may give the channel up as dead.
            drainWhole();
            const int before = peer.channelsOpened();
            std::uniform_int_distribution<int> seconds(5, 120);
            // The connector may drop its channel and be back on a new one within this call; then
            // no further wait is needed and the loop's start notices the new count.
            advanceSettled(peer, std::chrono::seconds(seconds(random)));
            // A connector that watches for silence (a keepalive timeout)
            // dropped the channel: nothing is sent until it is back.
            if (!channelReady(peer))
                awaitChannel(peer, before);
        } else if (r < mix.drop + mix.resend + mix.stall + mix.close) {
            ++report.closes;
            const bool graceful = random() % 2 == 0;
            breakChannel([&] { peer.close(graceful); });
        } else {
            // Counts sends, not distinct messages, so it can exceed `mix.messages` after a resume
            // moves `next` back.
            ++report.sent;
            peer.send(next);
            deliveredWhole.insert(next);
            highest = std::max(highest, next);
            ++next;
        }
        QCoreApplication::processEvents();
    }
    drainWhole();
    report.channels = peer.channelsOpened();

    // Built in index order. If message 12 of 20 was torn and the peer cannot resume, 19 ids are
    // expected.
    for (int index = 0; index < mix.messages; ++index) {
        if (peer.resumesInOrder() || deliveredWhole.contains(index))
            report.expected.append(peer.platformEventIdOf(index));
    }
    awaitStored(peer, static_cast<int>(report.expected.size()));
    // Copied after the last wait, which may itself be the one that reaches the limit; what was
    // stored by then is still reported.
    report.hung = _hung;
    report.hangState = _hangState;
    for (const QString &id : _road.storedPlatformEventIds(peer.platform()))
        (peer.isConnectorOwnEvent(id) ? report.connectorEvents : report.stored).append(id);

    return report;
}
