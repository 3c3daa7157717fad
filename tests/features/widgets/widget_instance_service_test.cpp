/*
 * Exercises the widget instance service against a SQLite database, a fake credential store and a
 * test clock. One service call can touch the widget row, the access key and the change
 * announcement, so the tests look at these together, after success and after refusal. The fixture
 * turns announcements into short strings in order of arrival, which lets a test check the sequence
 * of edits as well as their results. Time moves where a test advances the clock, so timestamps can
 * be compared exactly.
 */
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/widget_settings.h"

#include "widget_test_support.h"

#include <QRegularExpression>

namespace {

class WidgetInstanceServiceTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the connection below needs the service to
        // exist.
        WidgetStoreFixture::SetUp();
        // The service is also the context object, so the connection ends when the service is
        // destroyed.
        QObject::connect(instances.get(), &WidgetInstanceService::changed, instances.get(),
                         [this](const WidgetInstanceChange &change) {
                             // An entry is the kind and the name carried by the announced
                             // instance, such as "created Alerts".
                             changes.append(toName(change.kind) + QLatin1Char(' ') + change.instance.name());
                         });
    }

    QString storedKey(const QString &id) const
    {
        // A missing key reads as an empty string, which the 43-character pattern in the lifecycle
        // test would reject.
        return credentials.value(SecureWidgetAccessKeyStore::storageKey(id)).value_or(QString());
    }

    QStringList changes;
};

} // namespace

TEST_F(WidgetInstanceServiceTest, LifecycleOnTheDatabaseWithOneKeyPerInstance)
{
    const WidgetInstance created = awaitTask(instances->create(QStringLiteral("  Alerts  "), QStringLiteral("alerts")));
    EXPECT_EQ(created.name(), QStringLiteral("Alerts"));
    EXPECT_TRUE(created.id().startsWith(QStringLiteral("widget")));
    EXPECT_EQ(created.settingsSchemaVersion(), 1);
    EXPECT_EQ(created.createdAt(), clock.now());
    const QString key = storedKey(created.id());
    // 43 characters is the unpadded base64url length of 32 bytes: 256 bits at 6 bits a character,
    // rounded up. This alphabet also needs no escaping in an address.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(key).hasMatch()) << key.toStdString();
    // The key lives only in the secure store, never in the row.
    const SqliteRows rows = awaitTask(database->select(QStringLiteral("SELECT * FROM widget_instances")));
    // This has to be an ASSERT, since the loop below calls first(), which must not run on an empty
    // list.
    ASSERT_EQ(rows.size(), 1);
    for (const QString &column : {QStringLiteral("settings_json"), QStringLiteral("theme_json"), QStringLiteral("name")})
        EXPECT_FALSE(rows.first().text(column).contains(key));

    // An alerts widget with a configured kind is copied whole, under its own id and key.
    const AlertWidgetSettings configured = AlertWidgetSettings().addKind(AlertEventKind::kickKicks);
    awaitTask(instances->updateSettings(created.id(), std::make_shared<AlertWidgetSettings>(configured)));
    // Creation time is taken from the test clock, so the copy can only be later than its source if
    // the clock moves in between.
    clock.advance(std::chrono::seconds(5));
    const WidgetInstance copy = awaitTask(instances->duplicate(created.id(), QStringLiteral("Alerts copy")));
    EXPECT_NE(copy.id(), created.id());
    EXPECT_NE(storedKey(copy.id()), key);
    EXPECT_EQ(copy.settings()->toJson(), configured.toJson());
    EXPECT_GT(copy.createdAt(), created.createdAt());

    clock.advance(std::chrono::seconds(5));
    const WidgetInstance renamed = awaitTask(instances->rename(created.id(), QStringLiteral("Alerts copy")));
    EXPECT_EQ(renamed.name(), QStringLiteral("Alerts copy")); // a name may repeat
    EXPECT_EQ(renamed.updatedAt(), clock.now());
    EXPECT_EQ(renamed.createdAt(), created.createdAt());

    awaitTask(instances->remove(created.id()));
    // Removing an instance also removes its key, so no credential is left without a row.
    EXPECT_FALSE(credentials.contains(SecureWidgetAccessKeyStore::storageKey(created.id())));
    const QList<WidgetInstance> left = awaitTask(instances->all());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id(), copy.id());
    EXPECT_EQ(awaitTask(instances->findById(copy.id()))->settings()->toJson(), configured.toJson());
    // A copy is announced as "created". The last entry is the original, not the copy: it had been
    // renamed to "Alerts copy" and is announced under the name it had when deleted.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("created Alerts"), QStringLiteral("settings Alerts"),
                                    QStringLiteral("created Alerts copy"), QStringLiteral("renamed Alerts copy"),
                                    QStringLiteral("deleted Alerts copy")}));
}

TEST_F(WidgetInstanceServiceTest, RefusalsStoreNothingAndAnnounceNothing)
{
    const WidgetInstance chat = awaitTask(instances->create(QStringLiteral("Chat"), QStringLiteral("chat")));
    // Forgets the announcement of the creation above, so the emptiness check further down covers
    // the refused calls alone.
    changes.clear();
    // The parameter is generic because the service's tasks have different result types. A call
    // that wrongly succeeds yields an empty string and so fails the comparison with the expected
    // message; an exception of another type passes through and fails the test.
    const auto failure = [](auto task) -> QString {
        try {
            awaitTask(std::move(task));
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    };
    const QString nameError = QStringLiteral("Widget name must contain 1-120 characters.");
    EXPECT_EQ(failure(instances->create(QStringLiteral("   "), QStringLiteral("chat"))), nameError);
    // One character over the limit of 120. The blank name before it shows the lower bound, which
    // is applied after trimming.
    EXPECT_EQ(failure(instances->create(QString(121, QLatin1Char('n')), QStringLiteral("chat"))), nameError);
    EXPECT_EQ(failure(instances->rename(chat.id(), QString())), nameError);
    EXPECT_EQ(failure(instances->create(QStringLiteral("Poll"), QStringLiteral("poll"))),
              QStringLiteral("Unknown widget type \"poll\"."));
    EXPECT_EQ(failure(instances->rename(QStringLiteral("widget-x"), QStringLiteral("X"))),
              QStringLiteral("Widget instance not found."));
    EXPECT_EQ(failure(instances->remove(QStringLiteral("widget-x"))), QStringLiteral("Widget instance not found."));
    // The settings have the right type for a chat widget but break a rule of their own, so the
    // refusal comes from validating the values.
    const auto noPlatforms = std::make_shared<ChatWidgetSettings>(ChatWidgetSettings().copyWith({.platforms = QList<StreamPlatform>{}}));
    EXPECT_EQ(failure(instances->updateSettings(chat.id(), noPlatforms)),
              QStringLiteral("At least one Chat Widget platform must be enabled."));
    EXPECT_EQ(failure(instances->updateTheme(chat.id(), WidgetThemeConfig(QStringLiteral("lumora.default"), 2))),
              QStringLiteral("Theme is incompatible with widget type chat."));
    // Reads the row back from the database, so a refused edit that was written anyway would show
    // here.
    const WidgetInstance stored = *awaitTask(instances->findById(chat.id()));
    EXPECT_EQ(stored.settings()->toJson(), ChatWidgetSettings().toJson());
    EXPECT_EQ(stored.updatedAt(), chat.updatedAt());
    EXPECT_TRUE(changes.isEmpty()) << changes.join(u',').toStdString();

    // A row that failed to load cannot be copied; the load error says why.
    insertInstance(QStringLiteral("broken"), QStringLiteral("ticker"), R"({"text":5})");
    // The row holds a number where the ticker needs a string. Only the start of the message is
    // compared, so more detail may follow it.
    EXPECT_TRUE(failure(instances->duplicate(QStringLiteral("broken"), QStringLiteral("Copy")))
                    .startsWith(QStringLiteral("Invalid widget settings: Ticker text must be a string.")));
}

TEST_F(WidgetInstanceServiceTest, AFailedInsertLeavesNoKeyBehind)
{
    // The trigger makes SQLite abort the insert, which fails the creation at the row, after the
    // key has been stored.
    awaitTask(database->execute(QStringLiteral(
        "CREATE TRIGGER refuse_widgets BEFORE INSERT ON widget_instances BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    EXPECT_THROW(awaitTask(instances->create(QStringLiteral("Chat"), QStringLiteral("chat"))), std::exception);
    // The whole store is checked, because the id that the failed creation used is not known here.
    EXPECT_TRUE(credentials.values().isEmpty());
    EXPECT_TRUE(changes.isEmpty());

    // A key that cannot be stored stops the creation before any row is written.
    awaitTask(database->execute(QStringLiteral("DROP TRIGGER refuse_widgets")));
    // The trigger is gone by now, so the exception expected next can only come from the key write.
    credentials.failNext(FakeCredentialStore::Operation::write);
    EXPECT_THROW(awaitTask(instances->create(QStringLiteral("Chat"), QStringLiteral("chat"))), std::exception);
    EXPECT_TRUE(awaitTask(instances->all()).isEmpty());
}

TEST_F(WidgetInstanceServiceTest, EditsMadeAtNearlyTheSameTimeAreAllKept)
{
    const WidgetInstance likers = awaitTask(instances->create(QStringLiteral("Likers"), QStringLiteral("topLikers")));
    // Started together: each reads the row only once the one before it has written.
    QCoro::Task<WidgetInstance> settings =
        instances->updateSettings(likers.id(), std::make_shared<TopLikersWidgetSettings>(9));
    // A QCoro task starts running when it is called, so this edit begins while the settings edit
    // may still be under way. Had it read the row before that edit was written, it would put the
    // old settings back.
    QCoro::Task<WidgetInstance> theme = instances->updateTheme(
        likers.id(), WidgetThemeConfig(QStringLiteral("lumora.default"), 1,
                                       {{QStringLiteral("--lm-widget-zoom"), QStringLiteral("1.5")}}));
    QCoro::Task<WidgetInstance> rename = instances->rename(likers.id(), QStringLiteral("Top fans"));
    awaitTask(std::move(settings));
    awaitTask(std::move(theme));
    const WidgetInstance last = awaitTask(std::move(rename));
    const WidgetInstance stored = *awaitTask(instances->findById(likers.id()));
    // Both the result of the last edit and the stored row must carry the other two edits.
    for (const WidgetInstance &instance : {last, stored}) {
        EXPECT_EQ(instance.name(), QStringLiteral("Top fans"));
        EXPECT_EQ(instance.settings()->toJson(), (Json{{"visibleCount", 9}}));
        ASSERT_EQ(instance.theme().cssVariables().size(), 1);
    }
    // Skips the "created" entry. The theme entry still says "Likers", which shows that the rename
    // ran after it.
    EXPECT_EQ(changes.mid(1), (QStringList{QStringLiteral("settings Likers"), QStringLiteral("theme Likers"),
                                           QStringLiteral("renamed Top fans")}));
}

TEST_F(WidgetInstanceServiceTest, NextAvailableNamesAndBrowserSourceAddresses)
{
    const auto named = [this](const QString &name) {
        return awaitTask(instances->nextAvailableName(name));
    };
    awaitTask(instances->create(QStringLiteral("Alerts 2"), QStringLiteral("alerts")));
    // The plain name is free although "Alerts 2" is taken, so no number is added.
    EXPECT_EQ(named(QStringLiteral("Alerts")), QStringLiteral("Alerts"));
    awaitTask(instances->create(QStringLiteral("Alerts"), QStringLiteral("alerts")));
    // Once "Alerts" is taken, counting starts at 2, finds that taken as well and stops at 3. The
    // spaces around the request are trimmed before the comparison.
    EXPECT_EQ(named(QStringLiteral(" Alerts ")), QStringLiteral("Alerts 3"));
    // Names are compared with regard to case, so "alerts" does not collide with "Alerts".
    EXPECT_EQ(named(QStringLiteral("alerts")), QStringLiteral("alerts"));
    // A name is never read as a placeholder.
    awaitTask(instances->create(QStringLiteral("Alerts %1"), QStringLiteral("alerts")));
    EXPECT_EQ(named(QStringLiteral("Alerts %1")), QStringLiteral("Alerts %1 2"));
    // A taken name of 119 characters yields a candidate that creation refuses.
    const QString longName(119, QLatin1Char('w'));
    awaitTask(instances->create(longName, QStringLiteral("ticker")));
    const QString candidate = named(longName);
    // The suffix " 2" adds two characters, 119 + 2 = 121, one more than creation accepts.
    EXPECT_EQ(candidate.size(), 121);
    EXPECT_THROW(awaitTask(instances->create(candidate, QStringLiteral("ticker"))), ArgumentError);

    // The settings may be null here, because building the address does not need them.
    const WidgetInstance instance(QStringLiteral("widget-1-1"), QStringLiteral("chat"), QStringLiteral("Chat"), nullptr,
                                  6, WidgetThemeConfig(), clock.now(), clock.now());
    // The old fragment is replaced while the query is kept. The characters +, / and = in the key
    // must be percent-encoded, or a reader that parses the fragment like a query could take + for
    // a space and split at =.
    const QUrl address = WidgetInstanceService::browserSourceUrl(
        QStringLiteral("K+/="), instance, 17816, QUrl(QStringLiteral("https://widgets.example/boot/?v=2#old")));
    EXPECT_EQ(address.toString(QUrl::FullyEncoded),
              QStringLiteral("https://widgets.example/boot/?v=2#instance=widget-1-1&key=K%2B%2F%3D&port=17816"));
}
