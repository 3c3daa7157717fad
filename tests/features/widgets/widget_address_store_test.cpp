/*
 * The tests write through one store object and then read through a second one opened on the same
 * folder, so what they check has gone through the file and not merely through memory. The first
 * test puts a widget service between the two, so that removing a widget is what reports the
 * deletion. The later ones report deletions directly or write the file by hand, to reach the
 * limits and the damaged entries that normal use would not produce. A store must be built after
 * the file is in place for these checks to mean anything.
 */
#include "features/widgets/data/widget_address_store.h"

#include "features/widgets/application/widget_instance_service.h"

#include "widget_test_support.h"

#include <QFile>

namespace {

class WidgetAddressStoreTest : public WidgetStoreFixture {
protected:
    WidgetAddressStore reopened() const { return WidgetAddressStore([this] { return folder.path(); }); }

    // The QFile closes as it leaves scope, so the text is complete on disk before a test opens a
    // store on it. A failed ASSERT leaves only this helper, not the test that called it.
    void writeFile(const QByteArray &text) const
    {
        QFile file(folder.filePath(WidgetAddressStore::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

} // namespace

// What one start keeps is what the next one reads: each widget's last
// copied port, and the widgets the account deleted, through the widget
// service of the next start too.
TEST_F(WidgetAddressStoreTest, KeepsEachWidgetsLastCopiedPortAndItsDeletionsAcrossStarts)
{
    WidgetAddressStore addresses([this] { return folder.path(); });
    // Replaces the fixture's service with one that holds a pointer to this store. Without that
    // pointer remove() below would have no way to reach the store under test.
    instances = std::make_unique<WidgetInstanceService>(keyStore, ids, registry, *instanceRepository, clock, &addresses);
    const WidgetInstance chat = awaitTask(instances->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    const WidgetInstance alerts = awaitTask(instances->create(QStringLiteral("Alerts"), QStringLiteral("alerts")));
    addresses.addressCopied(chat.id(), 17817);
    addresses.addressCopied(alerts.id(), 17816);
    // The copy for the other widget lies in between, so a store that kept one last port for all
    // widgets would fail here.
    addresses.addressCopied(chat.id(), 17818);
    awaitTask(instances->remove(alerts.id()));
    EXPECT_TRUE(instances->wasDeleted(alerts.id()));
    EXPECT_FALSE(instances->wasDeleted(chat.id()));

    const WidgetAddressStore next = reopened();
    EXPECT_EQ(next.copiedPort(chat.id()), 17818) << "the last copy counts";
    EXPECT_EQ(next.copiedPort(alerts.id()), std::nullopt) << "a deleted widget's port is let go";
    EXPECT_EQ(next.copiedPorts().size(), 1);
    EXPECT_TRUE(next.wasDeleted(alerts.id()));
    EXPECT_FALSE(next.wasDeleted(chat.id()));

    WidgetAddressStore nextStart([this] { return folder.path(); });
    // This service has removed nothing itself, so its answer for the deleted widget has to come
    // from what the store read back.
    const WidgetInstanceService later(keyStore, ids, registry, *instanceRepository, clock, &nextStart);
    EXPECT_TRUE(later.wasDeleted(alerts.id()));
    EXPECT_FALSE(later.wasDeleted(QStringLiteral("never-made")));
}

TEST_F(WidgetAddressStoreTest, RemembersOnlyTheNewestDeletions)
{
    WidgetAddressStore addresses([this] { return folder.path(); });
    // With a limit of N the loop reports w0 to w(N+2), three more than fit, so w0, w1 and w2 must
    // be gone.
    const int extra = 3;
    const auto id = [](int i) { return QStringLiteral("w%1").arg(i); };
    for (int i = 0; i < WidgetAddressStore::maxDeletedWidgets + extra; ++i)
        addresses.widgetDeleted(id(i));
    // The probes sit on both sides of the edge: 0 and 2 are forgotten, 3 and the very last are
    // kept.
    for (const int i : {0, extra - 1, extra, WidgetAddressStore::maxDeletedWidgets + extra - 1})
        EXPECT_EQ(reopened().wasDeleted(id(i)), i >= extra) << i;
    // One more report on a full list pushes out w3, which leaves w4 as the oldest entry still
    // known.
    addresses.widgetDeleted(QStringLiteral("newest"));
    const WidgetAddressStore next = reopened();
    EXPECT_TRUE(next.wasDeleted(QStringLiteral("newest")));
    EXPECT_FALSE(next.wasDeleted(id(extra))) << "the oldest goes for a newcomer";
    EXPECT_TRUE(next.wasDeleted(id(extra + 1)));
}

// A damaged file costs only what is damaged; the next change writes a whole one.
TEST_F(WidgetAddressStoreTest, ADamagedEntryCostsOnlyItself)
{
    // Only "b" is a usable port: "a" is a string, "c" is above 65535, "d" has a fraction and the
    // last has an empty id. Among the deletions the number and the empty id are no widget ids, and
    // "x" stands there twice.
    writeFile(R"({"ports": {"a": "17817", "b": 17817, "c": 70000, "d": 17816.5, "": 17816},
                  "deleted": [1, "x", "", "x"]})");
    WidgetAddressStore addresses([this] { return folder.path(); });
    EXPECT_EQ(addresses.copiedPorts(), (QHash<QString, quint16>{{QStringLiteral("b"), 17817}}));
    EXPECT_TRUE(addresses.wasDeleted(QStringLiteral("x")));
    addresses.addressCopied(QStringLiteral("e"), 17818);
    // The whole set is compared, so the surviving "b" must be written again beside the new "e",
    // and none of the bad entries may come back with them.
    EXPECT_EQ(reopened().copiedPorts(),
              (QHash<QString, quint16>{{QStringLiteral("b"), 17817}, {QStringLiteral("e"), 17818}}));

    writeFile(R"({"ports": )");
    EXPECT_TRUE(reopened().copiedPorts().isEmpty()) << "a broken file reads as nothing kept";
}

// A forged file of 100,000 ports and 30,000 deletions (each named twice) is
// read whole, keeping at most the store's bounds: the first ports, and the
// newest deletions in their order.
TEST_F(WidgetAddressStoreTest, AForgedFileIsReadWithinTheStoresBounds)
{
    const int ports = 100000;
    const int deletions = 30000;
    QByteArray text = R"({"ports": {)";
    for (int i = 0; i < ports; ++i)
        text += (i ? "," : "") + QByteArray(R"("p)") + QByteArray::number(i) + R"(": 17817)";
    text += R"(}, "deleted": [)";
    // The second round names the same ids again; the comma is left out only before the very first
    // entry, where both counters are zero.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < deletions; ++i)
            text += (round || i ? "," : "") + QByteArray(R"("d)") + QByteArray::number(i) + '"';
    text += "]}";
    writeFile(text);

    WidgetAddressStore addresses([this] { return folder.path(); });
    const QHash<QString, quint16> kept = addresses.copiedPorts();
    EXPECT_EQ(kept.size(), WidgetAddressStore::maxCopiedPorts);
    EXPECT_EQ(addresses.copiedPort(QStringLiteral("p0")), 17817);
    // This probe depends on ports being taken in file order. Sorted by name, p10 would come before
    // p2 and a different set would fill the store.
    EXPECT_EQ(addresses.copiedPort(QStringLiteral("p%1").arg(WidgetAddressStore::maxCopiedPorts - 1)), 17817);
    EXPECT_EQ(addresses.copiedPort(QStringLiteral("p%1").arg(ports - 1)), std::nullopt);
    // A repeated id keeps its first place: the newest thousand are the last of the first round.
    const int oldestKept = deletions - WidgetAddressStore::maxDeletedWidgets;
    EXPECT_TRUE(addresses.wasDeleted(QStringLiteral("d%1").arg(deletions - 1)));
    EXPECT_TRUE(addresses.wasDeleted(QStringLiteral("d%1").arg(oldestKept)));
    EXPECT_FALSE(addresses.wasDeleted(QStringLiteral("d%1").arg(oldestKept - 1)));

    // The next change writes the store as it holds it: within its bounds.
    addresses.addressCopied(QStringLiteral("new"), 17818);
    const WidgetAddressStore next = reopened();
    // The store was full already, so an unchanged size together with the presence of "new" means
    // that an older port made room for it.
    EXPECT_EQ(next.copiedPorts().size(), WidgetAddressStore::maxCopiedPorts);
    EXPECT_EQ(next.copiedPort(QStringLiteral("new")), 17818) << "a copy made now outlasts the forged entries";
    EXPECT_FALSE(next.wasDeleted(QStringLiteral("d%1").arg(oldestKept - 1)));
    EXPECT_TRUE(next.wasDeleted(QStringLiteral("d%1").arg(oldestKept)));
}
