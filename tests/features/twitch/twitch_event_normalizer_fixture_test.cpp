// Every EventSub payload under fixtures/ ("<name>.in.json": the live session
// id the connector holds and the notification message) is normalized and
// compared with "<name>.out.json": the event as stored (type, ids, time,
// viewer, payload, metadata), {"event": null} for no event, or
// {"error": "<text>"} for a message the normalizer refuses.
//
// LUMORA_UPDATE_FIXTURES=<source fixtures folder> rewrites the expected
// files instead of comparing; review the diff before committing.

#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "core/common/lumora_exception.h"
#include "core/storage/serialization/event_payload_codec.h"
#include "core/storage/serialization/platform_user_codec.h"
#include "features/twitch/domain/twitch_event_normalizer.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

// A Qt resource path, which can be read but not written. This is why updating takes the folder of
// the source files from the environment.
const QString fixtureFolder = QStringLiteral(":/twitch/fixtures");

// Yields the base names in name order, so "follow.in.json" becomes "follow" and the cases keep a
// stable order.
QStringList fixtureNames()
{
    QStringList names;
    for (const QString &file : QDir(fixtureFolder).entryList({QStringLiteral("*.in.json")}, QDir::Files, QDir::Name))
        names.append(file.chopped(QStringLiteral(".in.json").size()));
    return names;
}

// A file that cannot be opened gives a null value instead of an error, which the test uses to tell
// a missing expected file from a wrong one.
Json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parseJson(file.readAll());
}

// The normalizer keeps a pointer to the resolver, so both are static and the resolver is declared
// first: it is then destroyed last. The clock is never advanced, which keeps any time taken from
// it the same on each run.
Json normalizedAsJson(const Json &fixture)
{
    static VirtualClock clock;
    static const LumoraApiPlatformMediaUrlResolver resolver(QStringLiteral("https://api.lumora.example/api/v1"));
    static const TwitchEventNormalizer normalizer(clock, TwitchEventPayloadNormalizer(TwitchChatMessageNormalizer(&resolver)));
    // A string is the live session id; null or any other type means that no stream is live.
    const Json &live = fixture["liveSessionId"];
    const std::optional<QString> liveSessionId =
        live.is_string() ? std::optional<QString>(fromJsonString(live.get<std::string>())) : std::nullopt;
    try {
        const std::optional<NormalizedPlatformEvent> event = normalizer.normalize(fixture["message"], liveSessionId);
        if (!event)
            return Json{{"event", nullptr}};
        Json out = Json::object();
        out["type"] = event->type();
        // Missing ids are written as null rather than left out, so an id that appears or vanishes
        // changes the output.
        out["platformEventId"] = event->platformEventId() ? Json(*event->platformEventId()) : Json(nullptr);
        out["platformLiveSessionId"] = event->platformLiveSessionId() ? Json(*event->platformLiveSessionId()) : Json(nullptr);
        out["occurredAt"] = event->occurredAt();
        out["user"] = encodePlatformUser(event->user());
        out["payload"] = eventPayloadToJson(*event->payload());
        out["metadata"] = event->metadata();
        // Compares the contents of the raw data with the message and stores just the result, which
        // saves repeating the whole message in the expected file.
        out["rawDataIsTheMessage"] = event->rawData() && **event->rawData() == fixture["message"];
        return out;
    } catch (const std::exception &error) {
        return Json{{"error", exceptionText(error)}};
    }
}

class TwitchNormalizerFixtureTest : public ::testing::TestWithParam<QString> {};

TEST_P(TwitchNormalizerFixtureTest, MatchesItsExpectedEvent)
{
    const QString name = GetParam();
    const Json actual = normalizedAsJson(readJson(fixtureFolder + QLatin1Char('/') + name + QStringLiteral(".in.json")));
    // Comes before the expected file is read, so an update can also create the file for a new
    // fixture.
    if (const QByteArray update = qgetenv("LUMORA_UPDATE_FIXTURES"); !update.isEmpty()) {
        // QSaveFile replaces the target only on commit, so a failed write leaves the previous
        // expected file intact.
        QSaveFile file(QDir(QString::fromLocal8Bit(update)).filePath(name + QStringLiteral(".out.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(actual.dump(2)) + '\n');
        ASSERT_TRUE(file.commit());
        // Ends the test as skipped, so an updating run cannot be mistaken for one that compared
        // anything.
        GTEST_SKIP() << "rewrote " << name.toStdString();
    }
    const Json expected = readJson(fixtureFolder + QLatin1Char('/') + name + QStringLiteral(".out.json"));
    ASSERT_FALSE(expected.is_null()) << "no expected file for " << name.toStdString();
    // Both sides are dumped with the same indentation, so the layout and final newline of the
    // expected file do not matter.
    EXPECT_EQ(actual.dump(2), expected.dump(2)) << name.toStdString();
}

// The file name becomes the test name, so fixtures may be named with letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Fixtures, TwitchNormalizerFixtureTest, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<QString> &row) { return row.param.toStdString(); });

// If the resource folder were empty or gone, no case above would run and nothing would fail. The
// lower bound catches that.
TEST(TwitchNormalizerFixtures, AreFound) { EXPECT_GE(fixtureNames().size(), 40); }

} // namespace
