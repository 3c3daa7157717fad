#include "connector_fault_harness.h"
#include "connector_road.h"
#include "kick_fault_peer.h"
#include "tiktok_fault_peer.h"
#include "twitch_fault_peer.h"
#include "youtube_fault_peer.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Every connector, through the whole event road, while its peer drops,
// repeats, stalls and cuts off: the store ends with every distinct platform
// message once, in the platform's order wherever its protocol resumes.
//
// One row per platform whose connector has landed. Order is checked for
// every platform that resumes: Kick asks for the events after the last id it
// took; YouTube asks again from the newest page token it kept, and the order
// judged is the order of the pages (one message each) in the chat, so the
// store must list the messages exactly as the pages first came, replays and
// resent pages dropped. A platform whose protocol cannot resume (its peer
// says resumesInOrder() false: Twitch's EventSub, TikTok's connector
// service) loses what was on the wire at a break for good; it is checked for
// "each message that reached the connector whole, exactly once, in the order
// it arrived", and its row says why in `note`.

namespace {

struct PeerRow {
    const char *name;
    std::function<std::unique_ptr<ConnectorFaultPeer>(VirtualClock &)> make;
    const char *note = "";
};

// The row's name in gtest's messages instead of its bytes.
void PrintTo(const PeerRow &row, std::ostream *os) { *os << row.name; }

class ConnectorFaultTest : public ::testing::TestWithParam<PeerRow> {};

QStringList duplicatesIn(const QStringList &ids)
{
    QSet<QString> seen;
    QStringList repeated;
    for (const QString &id : ids) {
        if (seen.contains(id))
            repeated.append(id);
        seen.insert(id);
    }
    return repeated;
}

} // namespace

TEST_P(ConnectorFaultTest, StoresEveryDistinctMessageOnceUnderDropsResendsStallsAndCloses)
{
    VirtualClock clock;
    std::unique_ptr<ConnectorFaultPeer> peer = GetParam().make(clock);
    peer->prepare();
    {
        ConnectorRoad road(clock);
        road.start({&peer->connector()});
        ConnectorFaultHarness harness(clock, road);
        FaultMix mix;
        mix.messages = 2000;
        const FaultRunReport report = harness.run(*peer, mix);

        EXPECT_FALSE(report.hung) << "the run stopped at its hang limit: " << report.hangState.toStdString();
        RecordProperty("channels", report.channels);
        RecordProperty("torn", report.torn);
        RecordProperty("resent", report.resent);
        RecordProperty("stalls", report.stalls);
        RecordProperty("closes", report.closes);
        EXPECT_GT(report.torn, 0);
        EXPECT_GT(report.resent, 0);
        EXPECT_GT(report.stalls, 0);
        EXPECT_GT(report.closes, 0);
        EXPECT_GT(report.channels, report.torn + report.closes / 2) << "the connector came back after the breaks";
        EXPECT_EQ(duplicatesIn(report.stored), QStringList()) << "no message stored twice";
        EXPECT_EQ(duplicatesIn(report.connectorEvents), QStringList()) << "no reconnect repeats the connector's own events";
        if (peer->resumesInOrder()) {
            ASSERT_EQ(report.stored.size(), report.expected.size());
            EXPECT_EQ(report.stored, report.expected) << "every message, in the platform's order";
        } else {
            const QSet<QString> stored(report.stored.begin(), report.stored.end());
            const QSet<QString> expected(report.expected.begin(), report.expected.end());
            EXPECT_EQ(QStringList(QSet<QString>(expected).subtract(stored).values()), QStringList())
                << "lost: " << GetParam().note;
            EXPECT_EQ(QStringList(QSet<QString>(stored).subtract(expected).values()), QStringList())
                << "never arrived whole, yet stored: " << GetParam().note;
            // What did arrive came over one channel at a time, in order.
            EXPECT_EQ(report.stored, report.expected) << "in the order the messages arrived";
        }
        EXPECT_TRUE(road.errors.isEmpty()) << road.errors.first().toString().toStdString();
        road.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, ConnectorFaultTest,
    ::testing::Values(PeerRow{"Kick", [](VirtualClock &clock) { return std::make_unique<KickFaultPeer>(clock); }},
                      PeerRow{"YouTube", [](VirtualClock &clock) { return std::make_unique<YouTubeFaultPeer>(clock); }},
                      PeerRow{"Twitch", [](VirtualClock &clock) { return std::make_unique<TwitchFaultPeer>(clock); },
                              "EventSub does not resume: a notification on a socket that broke is gone, so the store "
                              "must hold exactly the messages that arrived whole"},
                      PeerRow{"TikTok", [](VirtualClock &clock) { return std::make_unique<TikTokFaultPeer>(clock); },
                              "the connector service does not resume: a new connection relays what the room does "
                              "next, so the store must hold exactly the messages that arrived whole"}),
    [](const ::testing::TestParamInfo<PeerRow> &caseInfo) { return std::string(caseInfo.param.name); });
