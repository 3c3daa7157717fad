/*
 * Checks which chat events a live workspace admits and which it keeps. A table of cases runs the
 * admission policy over an optional connection, the event's session, the projected session and a
 * debug flag. A separate test fills the event list past its limit of 300, then merges a stored
 * page into a list that already holds live events.
 */
#include "app/runtime/live_workspace_events.h"

#include "core/events/domain/payloads/chat_message_payload.h"

#include <gtest/gtest.h>

namespace {

// The sequence also gives the id and both times, so two calls with the same sequence make copies
// of one event that differ only in what the caller passes, such as the text.
UnifiedEvent event(qint64 sequence, std::optional<QString> session = std::nullopt, Json metadata = Json::object(),
                   const QString &text = QStringLiteral("m"))
{
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage, StreamPlatform::kick,
                        std::nullopt, std::nullopt, std::move(session), UtcTime::fromMicros(sequence),
                        UtcTime::fromMicros(sequence), sequence, PlatformUser(), std::make_shared<ChatMessagePayload>(text),
                        EventPolicyDecision{}, SharedJson(std::move(metadata)));
}

// One row of the policy table; an empty connection means the platform has none, and an empty
// projected means no session is on screen.
struct PolicyCase {
    const char *name;
    std::optional<PlatformConnectionStatus> connection;
    std::optional<QString> eventSession;
    std::optional<QString> projected;
    bool debug;
    bool allowed;
};

} // namespace

class LiveProjectionPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(LiveProjectionPolicy, AdmitsByDebugFlagSessionOrConnection)
{
    const PolicyCase &row = GetParam();
    const std::optional<PlatformConnection> connection =
        row.connection ? std::optional<PlatformConnection>(PlatformConnection(StreamPlatform::kick, *row.connection)) : std::nullopt;
    // The debug flag travels in the event's metadata; the debugEvent row is allowed by it although
    // it has no connection and its session s9 is not the projected s1.
    const UnifiedEvent e = event(1, row.eventSession, row.debug ? Json{{"lumoraDebug", true}} : Json::object());
    EXPECT_EQ(LiveWorkspaceEventProjectionPolicy::allows(connection, e, row.projected), row.allowed);
}

// Without a session on the event the connection's status decides: connecting admits, ready and
// disconnected do not. With one, it must equal the projected session, even when connected.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveProjectionPolicy,
    ::testing::Values(PolicyCase{"noSessionReady", PlatformConnectionStatus::ready, std::nullopt, QStringLiteral("s1"), false, false},
                      PolicyCase{"noSessionDisconnected", PlatformConnectionStatus::disconnected, std::nullopt, std::nullopt, false, false},
                      PolicyCase{"noSessionConnecting", PlatformConnectionStatus::connecting, std::nullopt, std::nullopt, false, true},
                      PolicyCase{"noConnection", std::nullopt, std::nullopt, std::nullopt, false, false},
                      PolicyCase{"projectedSession", std::nullopt, QStringLiteral("s1"), QStringLiteral("s1"), false, true},
                      PolicyCase{"otherSession", PlatformConnectionStatus::connected, QStringLiteral("s2"), QStringLiteral("s1"), false, false},
                      PolicyCase{"nothingProjected", PlatformConnectionStatus::connected, QStringLiteral("s2"), std::nullopt, false, false},
                      PolicyCase{"debugEvent", std::nullopt, QStringLiteral("s9"), QStringLiteral("s1"), true, true}),
    [](const ::testing::TestParamInfo<PolicyCase> &row) { return std::string(row.param.name); });

TEST(LiveWorkspaceEvents, KeepsTheNewest300AndMergesAStoredPageWithTheLiveCopyWinning)
{
    LiveWorkspaceEvents live;
    for (qint64 s = 1; s <= 301; ++s)
        live.append(event(s));
    // 301 appends overflow the list by one, so sequence 1 is dropped.
    ASSERT_EQ(live.events().size(), 300);
    EXPECT_EQ(live.events().first().sequence(), 2);

    LiveWorkspaceEvents reloading;
    reloading.append(event(501, std::nullopt, Json::object(), QStringLiteral("live copy")));
    reloading.append(event(502));
    QList<UnifiedEvent> stored;
    // Stored 201 to 501 overlaps the live 501 and 502 in one event, which leaves 302 distinct
    // events; the newest 300 are 203 to 502.
    for (qint64 s = 201; s <= 501; ++s)
        stored.append(event(s, std::nullopt, Json::object(), QStringLiteral("stored")));
    reloading.mergeStored(stored);
    ASSERT_EQ(reloading.events().size(), 300);
    EXPECT_EQ(reloading.events().first().sequence(), 203);
    EXPECT_EQ(reloading.events().last().sequence(), 502);
    // Index 298 is sequence 501 (203 + 298), the one event present on both sides.
    EXPECT_EQ(payloadAs<ChatMessagePayload>(reloading.events()[298].payload())->plainText(), QStringLiteral("live copy"));
}
