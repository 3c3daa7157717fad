#pragma once

#include "connector_fault_peer.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>

class ConnectorRoad;
class VirtualClock;

// How often each fault happens, per step of the run.
struct FaultMix {
    int messages = 2000;
    double drop = 0.02;   // a message torn on the wire, the channel broken
    double resend = 0.05; // an already delivered message sent again
    double stall = 0.02;  // the channel goes quiet for 5–120 s of virtual time
    double close = 0.02;  // the channel breaks (or ends) between messages
    std::uint32_t seed = 17;
};

// What a run did, for the test's messages.
struct FaultRunReport {
    int sent = 0;
    int torn = 0;
    int resent = 0;
    int stalls = 0;
    int closes = 0;
    int channels = 0;
    // The run stopped at the real-time limit meant only for a hang, and
    // where things stood then.
    bool hung = false;
    QString hangState;
    // The platform event ids the store must end with, in order when the
    // peer resumes in order.
    QStringList expected;
    // What the store holds of the peer's messages, in sequence order.
    QStringList stored;
    // What the store holds of the connector's own events, in sequence order.
    QStringList connectorEvents;
};

// Drives one connector through the core runtime while its peer misbehaves:
// delivers the messages with random drops, resends of delivered messages,
// stalls and abrupt closes, lets the connector reconnect on the virtual
// clock, and reads back what the store holds.
//
// Nothing here depends on how fast the machine is: every wait is for a
// condition (a channel open on both ends, the messages published), and the
// virtual clock moves only while the connector waits on a timer or its
// channel is up, never while an attempt is on the wire. The one real-time
// bound is the overall limit against a hang.
class ConnectorFaultHarness {
public:
    ConnectorFaultHarness(VirtualClock &clock, ConnectorRoad &road,
                          std::chrono::milliseconds hangLimit = std::chrono::seconds(200));

    // The road must run with peer.connector() among its connectors.
    FaultRunReport run(ConnectorFaultPeer &peer, const FaultMix &mix);

private:
    // Runs the event loop until `condition` holds; false once the hang
    // limit is reached (and from then on).
    bool waitFor(const std::function<bool()> &condition);
    // A channel open at the peer that the connector also counts as up.
    bool channelReady(ConnectorFaultPeer &peer) const;
    // The connector is where time may move: waiting on a timer, or up.
    bool connectorSettled(ConnectorFaultPeer &peer) const;
    // Moves the clock to the next timer that falls due.
    void advanceToNextTimer();
    // Moves the clock on by `by`, timer by timer, each step only once the
    // connector has settled.
    bool advanceSettled(ConnectorFaultPeer &peer, std::chrono::microseconds by);
    // Until a channel newer than `brokenChannels` is ready, moving the clock
    // on whenever the connector waits to reconnect.
    bool awaitChannel(ConnectorFaultPeer &peer, int brokenChannels);
    // Until `count` distinct messages of the peer are published, then until
    // the road has stored them.
    bool awaitStored(ConnectorFaultPeer &peer, int count);

    VirtualClock &_clock;
    ConnectorRoad &_road;
    QDeadlineTimer _hangDeadline;
    bool _hung = false;
    QString _hangState;
    ConnectorFaultPeer *_peer = nullptr;
};
