/*
 * Checks the controller that stands between the widget screens and the services for instances and
 * media. It reads the list once on initialize and then follows the service's announcements,
 * signalling its own change after the list has been updated. The tests count those signals to show
 * that nothing is told before initialization or after shutdown, and once per change in between.
 * Runtime status reaches the controller through a callback, so a test changes the fixture's status
 * and the next address reflects it.
 */
#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_management_controller.h"

#include "widget_test_support.h"

namespace {

// The length is given explicitly because the bytes contain zeros, at which a plain C string would
// end.
const QByteArray managementPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class WidgetManagementControllerTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        WidgetStoreFixture::SetUp();
        WidgetManagementCollaborators collaborators;
        collaborators.instances = instances.get();
        collaborators.mediaLibrary = mediaLibrary.get();
        collaborators.registry = &registry;
        // The status is fetched through the callback when needed, so a test can assign a new one
        // without rebuilding the controller.
        collaborators.runtimeStatus = [this] { return status; };
        collaborators.bootstrapAddress = QUrl(QStringLiteral("https://widgets.example/boot/"));
        controller = std::make_unique<WidgetManagementController>(std::move(collaborators));
        // Counts the controller's own signals, not those of the service beneath it.
        QObject::connect(controller.get(), &WidgetManagementController::changed, controller.get(),
                         [this] { ++notifications; });
    }

    QStringList names() const
    {
        QStringList list;
        for (const WidgetInstance &instance : controller->instances())
            list.append(instance.name());
        return list;
    }

    // Returns the message of the refusal, or an empty string when an address was produced after
    // all.
    QString failure(QCoro::Task<QUrl> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    }

    // The port differs from 17816, the one a default status carries, so an address shows which of
    // the two was used.
    WidgetRuntimeStatus status{.running = true, .host = QStringLiteral("127.0.0.1"), .port = 17900, .error = {}, .savedAddressPort = {}, .widgetsOnSavedPort = {}, .triedPorts = {}, .unreachedAddressPorts = {}};
    std::unique_ptr<WidgetManagementController> controller;
    int notifications = 0;
};

} // namespace

TEST_F(WidgetManagementControllerTest, KeepsTheListCurrentAndNotifiesOncePerChange)
{
    // The younger row is inserted first, so the order expected below must come from the creation
    // times 500 and 100, not from the order of insertion.
    insertInstance(QStringLiteral("later"), QStringLiteral("ticker"), R"({"text":"b"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 500);
    insertInstance(QStringLiteral("earlier"), QStringLiteral("ticker"), R"({"text":"a"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 100);
    // Copying before initialize is refused with a StateError.
    EXPECT_THROW(awaitTask(controller->duplicate(QStringLiteral("earlier"), QStringLiteral("copy"))), StateError);
    awaitTask(controller->initialize());
    // Reading the list counts as a single change, however many rows it brings.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Widget earlier"), QStringLiteral("Widget later")}));

    const WidgetInstance chat = awaitTask(controller->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    // The change arrives before the caller's task completes.
    EXPECT_TRUE(controller->findById(chat.id()).has_value());
    // Gives the instances distinct creation times, so that their order in the list is settled.
    clock.advance(std::chrono::seconds(1));
    // The name is already taken, so the controller asks for the next free one and "Chat" becomes
    // "Chat 2" instead of being refused.
    awaitTask(controller->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    clock.advance(std::chrono::seconds(1));
    awaitTask(controller->duplicate(chat.id(), QStringLiteral("copy")));
    clock.advance(std::chrono::seconds(1));
    // The second argument is a suffix to the source's name. The first copy is "Chat copy", and the
    // same request again has to become "Chat copy 2".
    awaitTask(controller->duplicate(chat.id(), QStringLiteral("copy")));
    EXPECT_EQ(names().mid(2), (QStringList{QStringLiteral("Chat"), QStringLiteral("Chat 2"), QStringLiteral("Chat copy"),
                                           QStringLiteral("Chat copy 2")}));
    // One for the initial read and one for each of the two creations and two copies: 1 + 4 = 5.
    EXPECT_EQ(notifications, 5);

    awaitTask(controller->rename(QStringLiteral("later"), QStringLiteral("Ticker")));
    EXPECT_EQ(controller->findById(QStringLiteral("later"))->name(), QStringLiteral("Ticker"));
    awaitTask(controller->remove(chat.id()));
    EXPECT_FALSE(controller->findById(chat.id()).has_value());
    // Two inserted rows plus four made here, less the one removed, leaves five.
    EXPECT_EQ(controller->instances().size(), 5);
    EXPECT_EQ(notifications, 7);

    awaitTask(controller->shutdown());
    // Goes to the service directly: the row changes, but a controller that was shut down must no
    // longer react.
    awaitTask(instances->rename(QStringLiteral("later"), QStringLiteral("After shutdown")));
    EXPECT_EQ(notifications, 7);
    // Shutdown is final, so a later initialize completes without bringing the controller back.
    awaitTask(controller->initialize());
    EXPECT_FALSE(controller->isInitialized());
}

TEST_F(WidgetManagementControllerTest, BrowserSourceAddressNeedsTheInstanceAndItsKey)
{
    awaitTask(controller->initialize());
    const WidgetInstance chat = awaitTask(controller->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    const QString key = *credentials.value(SecureWidgetAccessKeyStore::storageKey(chat.id()));
    // The key can be compared unescaped, because its alphabet of letters, digits, hyphen and
    // underscore passes through percent-encoding unchanged.
    EXPECT_EQ(awaitTask(controller->browserSourceUrl(chat.id())).fragment(),
              QStringLiteral("instance=%1&key=%2&port=17900").arg(chat.id(), key));

    // Plays a host that could not start. The default port then goes into the address, which can
    // still be copied.
    status = WidgetRuntimeStatus{};
    status.error = QStringLiteral("portUnavailable");
    EXPECT_EQ(controller->runtimeStatus().port, 17816);
    EXPECT_TRUE(awaitTask(controller->browserSourceUrl(chat.id())).fragment().endsWith(QStringLiteral("&port=17816")));

    credentials.clearValues();
    // The row still exists and only the key is gone, so the message names the key.
    EXPECT_EQ(failure(controller->browserSourceUrl(chat.id())), QStringLiteral("Widget access key is unavailable."));
    // This widget has neither row nor key, and the message shows that the instance is looked up
    // first.
    EXPECT_EQ(failure(controller->browserSourceUrl(QStringLiteral("widget-x"))), QStringLiteral("Widget instance not found."));
}

// Copying an address tells the host the widget and its port; when that changes the
// runtime status (the saved addresses' port becomes this run's), the screen
// is told.
TEST_F(WidgetManagementControllerTest, ACopiedAddressTellsItsPortAndNotifiesWhenTheStatusChanges)
{
    QList<QPair<QString, int>> copied;
    WidgetManagementCollaborators collaborators;
    collaborators.instances = instances.get();
    collaborators.mediaLibrary = mediaLibrary.get();
    collaborators.registry = &registry;
    collaborators.runtimeStatus = [this] { return status; };
    // Plays the host's part: it notes the call and changes the status while the address is being
    // made, which is what the controller has to notice.
    collaborators.addressCopied = [this, &copied](const QString &instanceId, int port) {
        copied.append(qMakePair(instanceId, port));
        status.savedAddressPort.reset();
    };
    collaborators.bootstrapAddress = QUrl(QStringLiteral("https://widgets.example/boot/"));
    // Replaces the controller from SetUp, which has no such callback. Its connection goes with it,
    // so the counter now follows the new one alone.
    controller = std::make_unique<WidgetManagementController>(std::move(collaborators));
    QObject::connect(controller.get(), &WidgetManagementController::changed, controller.get(), [this] { ++notifications; });
    awaitTask(controller->initialize());
    const WidgetInstance chat = awaitTask(controller->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    const int before = notifications;

    // Set after the baseline was taken, and to another port than the running 17900, so that the
    // callback has something to clear.
    status.savedAddressPort = 17816;
    EXPECT_TRUE(awaitTask(controller->browserSourceUrl(chat.id())).fragment().endsWith(QStringLiteral("&port=17900")));
    EXPECT_EQ(copied, (QList<QPair<QString, int>>{{chat.id(), 17900}}));
    EXPECT_EQ(notifications, before + 1);
    // The callback is told again, but the saved port is already cleared, so the status is the same
    // before and after and no signal follows.
    awaitTask(controller->browserSourceUrl(chat.id()));
    EXPECT_EQ(copied, (QList<QPair<QString, int>>{{chat.id(), 17900}, {chat.id(), 17900}}));
    EXPECT_EQ(notifications, before + 1) << "the status did not change again";
}

namespace {

// The instance service whose first read of every instance completes only
// when the test lets it, so changes can be made while it runs.
class HeldReadInstanceService final : public WidgetInstanceService {
public:
    using WidgetInstanceService::WidgetInstanceService;

    QCoro::Task<QList<WidgetInstance>> all() override
    {
        if (held) {
            // Cleared before waiting, so that only the first read is held and later ones go
            // straight through.
            held = false;
            co_await release.wait();
        }
        // The database is read after the release, so the rows returned already include what was
        // changed during the wait.
        co_return co_await WidgetInstanceService::all();
    }

    bool held = true;
    Completion release;
};

} // namespace

// A change made while the controller's first read runs (a widget created
// right after start on a busy machine) is listed, with its address, and the
// read's own view of the changed rows does not undo a later change.
TEST_F(WidgetManagementControllerTest, KeepsEveryChangeMadeWhileTheListIsRead)
{
    insertInstance(QStringLiteral("kept"), QStringLiteral("ticker"), R"({"text":"a"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 100);
    insertInstance(QStringLiteral("removed"), QStringLiteral("ticker"), R"({"text":"b"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 200);
    // Shares the fixture's key store and repository, so it sees the two rows inserted above.
    HeldReadInstanceService held(keyStore, ids, registry, *instanceRepository, clock);
    WidgetManagementCollaborators collaborators;
    collaborators.instances = &held;
    collaborators.mediaLibrary = mediaLibrary.get();
    collaborators.registry = &registry;
    collaborators.runtimeStatus = [this] { return status; };
    collaborators.bootstrapAddress = QUrl(QStringLiteral("https://widgets.example/boot/"));
    controller = std::make_unique<WidgetManagementController>(std::move(collaborators));
    QObject::connect(controller.get(), &WidgetManagementController::changed, controller.get(), [this] { ++notifications; });

    // The task runs up to the held read and stays there. Awaiting it here would never finish,
    // since the release comes further down.
    QCoro::Task<void> initializing = controller->initialize();
    clock.advance(std::chrono::seconds(1));
    // The changes go through the service, so they reach the controller only as announcements while
    // its own list is still unread.
    const WidgetInstance made = awaitTask(held.create(QStringLiteral("Chat"), QStringLiteral("chat")));
    awaitTask(held.rename(QStringLiteral("kept"), QStringLiteral("Ticker")));
    awaitTask(held.remove(QStringLiteral("removed")));
    EXPECT_FALSE(controller->isInitialized());
    // Its address can be asked for at once.
    EXPECT_TRUE(awaitTask(controller->browserSourceUrl(made.id())).fragment().startsWith(
        QStringLiteral("instance=%1&").arg(made.id())));
    EXPECT_EQ(notifications, 0) << "nothing is told before the list is read";

    held.release.complete();
    awaitTask(std::move(initializing));
    EXPECT_TRUE(controller->isInitialized());
    // The row read from the database and the announced creation are merged without a duplicate,
    // and the removed widget does not return.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Ticker"), QStringLiteral("Chat")}));
    // The three changes made during the read are covered by the one signal for the finished list.
    EXPECT_EQ(notifications, 1);
    awaitTask(held.rename(made.id(), QStringLiteral("Chat 1")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Ticker"), QStringLiteral("Chat 1")}));
    EXPECT_EQ(notifications, 2);
    // The service is local to this test while the controller belongs to the fixture and outlives
    // it, so the controller is shut down while the service still exists.
    awaitTask(controller->shutdown());
}

TEST_F(WidgetManagementControllerTest, MediaImportsNotifyOnlyOnceInitialized)
{
    QTemporaryDir sources;
    const auto sourceFile = [&sources](const QString &name, const QByteArray &bytes) {
        QFile file(sources.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed, and so flushed, as the lambda returns, which makes the bytes
        // available to the import that follows.
        return file.fileName();
    };
    awaitTask(controller->importMedia(WidgetMediaKind::image, sourceFile(QStringLiteral("a.png"), managementPng + "1")));
    EXPECT_EQ(notifications, 0);
    awaitTask(controller->initialize());
    clock.advance(std::chrono::seconds(1));
    awaitTask(controller->importMedia(WidgetMediaKind::audio, sourceFile(QStringLiteral("b.ogg"), "OggS-sound")));
    // One for initialize and one for the second import; the import made before initialize added
    // nothing.
    EXPECT_EQ(notifications, 2);

    QStringList all;
    for (const WidgetMediaAsset &asset : awaitTask(controller->mediaAssets()))
        all.append(asset.displayName);
    // Newest first, and the file imported before initialize is listed too, although it was not
    // signalled.
    EXPECT_EQ(all, (QStringList{QStringLiteral("b.ogg"), QStringLiteral("a.png")}));
    EXPECT_EQ(awaitTask(controller->mediaAssets(WidgetMediaKind::image)).size(), 1);
    // The counts here and below are those of the standard registry and change when a widget type
    // or a ticker field is added.
    EXPECT_EQ(controller->definitions().size(), 6);
    EXPECT_EQ(controller->customizationSchemaFor(QStringLiteral("ticker")).fields().size(), 5);
}
