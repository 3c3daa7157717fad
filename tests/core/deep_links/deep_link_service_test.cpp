/*
 * Follows links from a receiver, a direct call or the program's arguments into the service. It
 * keeps one pending address, which a newer one replaces, and also announces links by signal on a
 * later turn of the event loop. Taking or consuming the address empties that place.
 */
#include "core/deep_links/application/deep_link_service.h"
#include "core/deep_links/domain/deep_link_receiver.h"

#include "support/qt_printers.h"
#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(DeepLinkService, KeepsOnlyTheLatestAddressUntilTakenOrConsumed)
{
    DeepLinkService service;
    const QUrl first("lumora://auth/callback?code=1");
    const QUrl second("lumora://auth/callback?code=2");
    service.acceptExternalUri(first);
    EXPECT_EQ(service.takeLatestUri(), first);
    EXPECT_EQ(service.takeLatestUri(), std::nullopt);

    service.acceptExternalUri(first);
    service.acceptExternalUri(second);
    service.consume(first); // no longer the latest: nothing happens
    EXPECT_EQ(service.takeLatestUri(), second);

    service.acceptExternalUri(first);
    // The address matches the pending one this time, so it is cleared and can't be handled twice.
    service.consume(first);
    EXPECT_EQ(service.takeLatestUri(), std::nullopt);
}

TEST(DeepLinkService, BroadcastsOnALaterTurnAndForwardsTheReceiver)
{
    DeepLinkReceiver receiver;
    DeepLinkService service(&receiver);
    awaitTask(service.initialize());
    QSignalSpy links(&service, &DeepLinkService::linkReceived);
    QSignalSpy failures(&service, &DeepLinkService::linkFailed);

    emit receiver.linkReceived(QUrl("lumora://auth/callback?code=1"));
    EXPECT_EQ(links.count(), 0) << "not delivered inside the accepting call";
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links.first().first().toUrl(), QUrl("lumora://auth/callback?code=1"));
    // A failure is passed on within the emitting call, so no waiting is needed, unlike for a link.
    emit receiver.failed("broken");
    EXPECT_EQ(failures.count(), 1);

    service.dispose();
    emit receiver.linkReceived(QUrl("lumora://late"));
    service.acceptExternalUri(QUrl("lumora://later"));
    // Gives a queued announcement the chance to arrive; without this turn the unchanged count
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(service.takeLatestUri(), QUrl("lumora://later")) << "still kept for takeLatestUri";
}

TEST(DeepLinkService, TakesOnlyLumoraAddressesFromArguments)
{
    DeepLinkService service;
    // The scheme matches in any letter case, and QUrl stores it in lower case. "lumora-desk" is a
    // different scheme although it begins alike.
    const int accepted = service.acceptArguments(
        {"/opt/lumora/lumora_desk", "--minimized", "https://x.test", "LUMORA://auth/callback?code=9", "lumora-desk://x"});
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(service.takeLatestUri(), QUrl("lumora://auth/callback?code=9"));
}
