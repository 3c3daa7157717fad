#include "features/music/data/mpris_spotify_desktop_control.h"

#include "support/await_task.h"
#include "support/fake_mpris_player.h"
#include "support/recording_system_browser.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A private session bus for one test: its own dbus-daemon, the player's
// connection and the client's.
class MprisBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString failure;
        // Stops the test when the bus does not start, since the control below needs its client
        // connection.
        ASSERT_TRUE(bus.start(&failure)) << failure.toStdString();
        control = std::make_unique<MprisSpotifyDesktopControl>(bus.client(), desktop);
    }

    // Destroys the control while the bus connection and the desktop it was given still exist.
    void TearDown() override { control.reset(); }

    // Spotify starts: its player appears on the bus under that name.
    FakeMprisPlayer *startSpotify(const QString &name = QString::fromLatin1(MprisSpotifyDesktopControl::serviceName))
    {
        return bus.startPlayer(name);
    }

    PrivateSessionBus bus;
    RecordingSystemBrowser desktop;
    std::unique_ptr<MprisSpotifyDesktopControl> control;
};

TEST_F(MprisBusTest, PlayReachesTheRunningPlayer)
{
    FakeMprisPlayer *player = startSpotify();
    EXPECT_TRUE(awaitTask(control->sendAppCommand()));
    EXPECT_EQ(player->plays, 1);
}

// An extra part after the player's usual bus name must not keep it from being found.
TEST_F(MprisBusTest, AnInstanceNameOfSpotifyIsFoundToo)
{
    FakeMprisPlayer *player = startSpotify(QStringLiteral("org.mpris.MediaPlayer2.spotify.instance42"));
    EXPECT_TRUE(awaitTask(control->sendAppCommand()));
    EXPECT_EQ(player->plays, 1);
}

TEST_F(MprisBusTest, NothingReachesAPlayerThatDoesNotRun)
{
    // Another player on the bus is not Spotify.
    startSpotify(QStringLiteral("org.mpris.MediaPlayer2.vlc"));
    EXPECT_FALSE(awaitTask(control->sendAppCommand()));
    EXPECT_FALSE(awaitTask(control->setVolume(0.4)));
}

// A track goes to the desktop's handler of "spotify:" addresses, which starts
// a closed Spotify too; the answer is whether the desktop started it.
TEST_F(MprisBusTest, ATrackIsHandedToTheDesktopEvenWhileSpotifyIsClosed)
{
    const QString uri = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    EXPECT_TRUE(awaitTask(control->openTrackUri(uri)));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(uri)});

    // Both ways the desktop can fall short end in false: starting nothing, and failing with a
    // message. The refused tries are recorded too, hence three addresses in the end.
    desktop.opens = false;
    EXPECT_FALSE(awaitTask(control->openTrackUri(uri))) << "the desktop started nothing";
    desktop.failure = QStringLiteral("no handler");
    EXPECT_FALSE(awaitTask(control->openTrackUri(uri))) << "a failing desktop is a refusal, not an error";
    EXPECT_EQ(desktop.opened.size(), 3);
}

struct VolumeLevelCase {
    const char *name;
    double volume;
    // The level the player must hold afterwards, which differs from the requested volume when that
    // lies outside 0 to 1.
    double level;
};

void PrintTo(const VolumeLevelCase &level, std::ostream *out) { *out << level.name; }

class MprisVolume : public MprisBusTest, public testing::WithParamInterface<VolumeLevelCase> {};

TEST_P(MprisVolume, SetsThePlayersLevelClamped)
{
    FakeMprisPlayer *player = startSpotify();
    EXPECT_TRUE(awaitTask(control->setVolume(GetParam().volume)));
    // Exactly one write, so the clamping happens before the value is sent and not by a second
    // correction.
    EXPECT_EQ(player->volumeWrites, 1);
    EXPECT_DOUBLE_EQ(player->volume(), GetParam().level);
}

// 1.7 and infinity become 1, and -1 becomes 0. NaN compares false with any bound, so it needs a
// row of its own; it ends at full volume.
INSTANTIATE_TEST_SUITE_P(Cases, MprisVolume,
                         testing::Values(VolumeLevelCase{"silent", 0.0, 0.0}, VolumeLevelCase{"part", 0.3, 0.3},
                                         VolumeLevelCase{"above_one", 1.7, 1.0}, VolumeLevelCase{"below_zero", -1.0, 0.0},
                                         VolumeLevelCase{"not_a_number", std::nan(""), 1.0},
                                         VolumeLevelCase{"infinite", std::numeric_limits<double>::infinity(), 1.0}));

struct TrackUriCase {
    const char *name;
    const char *uri;
    bool handedOn;
};

void PrintTo(const TrackUriCase &uri, std::ostream *out) { *out << uri.name; }

class MprisTrackUri : public MprisBusTest, public testing::WithParamInterface<TrackUriCase> {};

TEST_P(MprisTrackUri, OnlyAnExactTrackUriIsHandedOnUnchanged)
{
    FakeMprisPlayer *player = startSpotify();
    const QString uri = QString::fromUtf8(GetParam().uri);
    EXPECT_EQ(awaitTask(control->openTrackUri(uri)), GetParam().handedOn);
    // A refused address must not reach the desktop at all.
    EXPECT_EQ(desktop.opened, GetParam().handedOn ? QList<QUrl>{QUrl(uri)} : QList<QUrl>{});
    if (GetParam().handedOn) {
        // Dropping the first 8 characters removes "spotify:" in either case. The scheme is left
        // out because QUrl lower-cases it, whereas the rest, with the id, has to stay as it was.
        EXPECT_EQ(desktop.opened.value(0).path(), uri.mid(8)) << "the track id keeps its case";
    }
    EXPECT_TRUE(player->openedUris.isEmpty()) << "the desktop opens it, not the bus";
}

// The id must be exactly 22 letters or digits: the short row has 21, the long one 23, and one has
// a hyphen. Text after a line break is refused as well, so nothing can be appended to a valid
// address.
INSTANTIATE_TEST_SUITE_P(
    Cases, MprisTrackUri,
    testing::Values(TrackUriCase{"track", "spotify:track:4uLU6hMCjMI75M1A2tKUQC", true},
                    TrackUriCase{"capital_prefix", "SPOTIFY:TRACK:4uLU6hMCjMI75M1A2tKUQC", true},
                    TrackUriCase{"album", "spotify:album:4uLU6hMCjMI75M1A2tKUQC", false},
                    TrackUriCase{"web_address", "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC", false},
                    TrackUriCase{"id_too_short", "spotify:track:4uLU6hMCjMI75M1A2tKUQ", false},
                    TrackUriCase{"id_too_long", "spotify:track:4uLU6hMCjMI75M1A2tKUQCx", false},
                    TrackUriCase{"not_base62", "spotify:track:4uLU6hMCjMI75M1A2tKU-C", false},
                    TrackUriCase{"trailing_command", "spotify:track:4uLU6hMCjMI75M1A2tKUQC\n--x", false},
                    TrackUriCase{"empty", "", false}));

} // namespace

