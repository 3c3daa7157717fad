#pragma once

#include "connector_fault_peer.h"

#include <QSet>
#include <QStringList>

#include <cstdint>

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
class ConnectorFaultHarness {
public:
    ConnectorFaultHarness(VirtualClock &clock, ConnectorRoad &road);

    // The road must run with peer.connector() among its connectors.
    FaultRunReport run(ConnectorFaultPeer &peer, const FaultMix &mix);

private:
    // Advances the clock until a channel newer than `brokenChannels` is open.
    bool awaitChannel(ConnectorFaultPeer &peer, int brokenChannels);
    bool awaitStored(ConnectorFaultPeer &peer, int count);

    VirtualClock &_clock;
    ConnectorRoad &_road;
};
