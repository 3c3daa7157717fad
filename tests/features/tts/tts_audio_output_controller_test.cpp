/*
 * Exercises how the audio output controller chooses a device, follows the device list, saves
 * preferences and holds speech back until a route is set. The AudioOutput tests build a controller
 * over FakeBackend, push device lists or failures in through it, then compare the recorded routes,
 * volumes and saves with the controller's own state. Two further tests use
 * PlayerTtsAudioOutputBackend with fake players, the second with a real controller on top.
 * Coroutines are run with awaitTask, while settle and waitUntil let work that nobody awaits make
 * progress. Order matters throughout: scripted errors and gates have to be in place before the
 * call that meets them.
 */
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/data/player_tts_audio_output_backend.h"

#include "core/common/lumora_exception.h"

#include "support/await_task.h"
#include "support/fake_tts_audio_player.h"
#include "support/fake_tts_playback.h"
#include "support/fake_tts_process.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records what the controller asks; failures are scripted, and reading the
// devices waits for `watchGate`.
class FakeBackend final : public TtsAudioOutputBackend {
public:
    // The gate starts open, so a device read finishes without waiting. A test that wants to hold a
    // read assigns a fresh Completion first and completes it later.
    FakeBackend() { watchGate.complete(); }

    QList<TtsAudioOutputDevice> currentDevices() const override { return devices; }
    QCoro::Task<void> initialize() override
    {
        if (initializeError)
            throw StateError(*initializeError);
        co_return;
    }
    QCoro::Task<void> watchDevices() override
    {
        ++watches;
        // The coroutine waits on its own copy, so its wait doesn't depend on the member, which a
        // test may replace. Copies share their state: completing `watchGate` releases a read that
        // is already waiting here.
        const Completion gate = watchGate;
        co_await gate.wait();
        // Checked after the gate, so a failing read can be held back too. A failed read still
        // counts in `watches` but leaves `watching` as it was.
        if (watchError)
            throw StateError(*watchError);
        watching = true;
    }
    QCoro::Task<void> stopWatchingDevices() override
    {
        watching = false;
        co_return;
    }
    QCoro::Task<void> selectDevice(QString id) override
    {
        // Recorded before the scripted failure, so `routes` lists attempts, including those that
        // threw.
        routes.append(id);
        if (routeError)
            throw StateError(*routeError);
        co_return;
    }
    QCoro::Task<void> setVolume(double value) override
    {
        volumes.append(value);
        co_return;
    }
    std::unique_ptr<TtsPlayback> createPlayback() override
    {
        auto playback = std::make_unique<FakeTtsPlayback>();
        // The caller owns the playback and the list keeps a plain pointer, which is valid just as
        // long as the test holds the returned object.
        playbacks.push_back(playback.get());
        return playback;
    }
    QCoro::Task<void> dispose() override
    {
        disposed = true;
        co_return;
    }

    void publish(const QList<TtsAudioOutputDevice> &list)
    {
        // Stored before the signal goes out, so a slot that calls currentDevices() sees the same
        // list it was handed.
        devices = list;
        Q_EMIT devicesChanged(list);
    }

    QList<TtsAudioOutputDevice> devices;
    QStringList routes;
    QList<double> volumes;
    std::optional<QString> initializeError;
    std::optional<QString> routeError;
    std::optional<QString> watchError;
    Completion watchGate;
    int watches = 0;
    bool watching = false;
    std::vector<FakeTtsPlayback *> playbacks;
    bool disposed = false;
};

TtsAudio speech(const QString &id)
{
    return TtsAudio(id, QByteArray("RIFF"), std::chrono::milliseconds(100));
}

// Delivers posted events in a fixed number of passes and waits for no condition. That suits checks
// that something has not happened, where waitUntil would have nothing to wait for. Timers are not
// run by this.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendPostedEvents();
}

// The controller is declared last and so destroyed first, while the backend it uses and the
// members its save callback writes to still exist.
class AudioOutput : public ::testing::Test {
protected:
    void make(TtsAudioOutputPreferences preferences = {})
    {
        // The lambda is not a coroutine itself; it forwards to save(), whose frame holds `this`
        // and its own copy of the preferences. A suspended save therefore doesn't depend on the
        // lambda's captures.
        controller = std::make_unique<TtsAudioOutputController>(
            backend, std::move(preferences), [this](TtsAudioOutputPreferences value) -> QCoro::Task<void> {
                return save(std::move(value));
            });
    }
    QCoro::Task<void> save(TtsAudioOutputPreferences preferences)
    {
        // Appended before the scripted failure, so a save that throws is counted as well.
        saved.append(preferences);
        if (saveError)
            throw StateError(*saveError);
        co_return;
    }

    FakeBackend backend;
    QList<TtsAudioOutputPreferences> saved;
    std::optional<QString> saveError;
    std::unique_ptr<TtsAudioOutputController> controller;
};

// Follows one saved device through three routes. Start-up routes to "hdmi" unchecked, the first
// read finds just "speakers" and moves to "auto", and the published list with "hdmi" in it moves
// back. The preference stays "hdmi" all along, which is what makes the return possible.
TEST_F(AudioOutput, AMissingSavedDeviceFallsBackOnceReadAndReturnsWhenListed)
{
    backend.devices = {{"speakers", "Speakers", false}};
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 0.4));
    awaitTask(controller->initialize());
    // Not read yet: the saved device is not reported missing.
    EXPECT_EQ(backend.watches, 0);
    EXPECT_FALSE(controller->devicesKnown());
    EXPECT_FALSE(controller->fallbackActive());
    EXPECT_EQ(backend.volumes, QList<double>({0.4}));
    awaitTask(controller->ensureDevices());
    EXPECT_EQ(controller->routeInEffect(), "auto");
    EXPECT_TRUE(controller->fallbackActive());
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "hdmi");
    EXPECT_EQ(controller->preferences().selectedDeviceLabel(), "HDMI");
    backend.publish({{"speakers", "Speakers", false}, {"hdmi", "HDMI", false}});
    settle();
    EXPECT_EQ(controller->routeInEffect(), "hdmi");
    EXPECT_FALSE(controller->fallbackActive());
    EXPECT_EQ(backend.routes, QStringList({"hdmi", "auto", "hdmi"}));
}

// The handles from watchDevices() act as a shared count: two of them cause one read, and the watch
// ends when the second is dropped. Playing a sound changes that rule, and the last part checks it.
TEST_F(AudioOutput, TheDevicesAreReadWhileAScreenWatchesAndFromTheFirstSoundOn)
{
    backend.devices = {{"hdmi", "HDMI", false}};
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 1.0));
    awaitTask(controller->initialize());
    std::shared_ptr<void> first = controller->watchDevices();
    std::shared_ptr<void> second = controller->watchDevices();
    settle();
    EXPECT_EQ(backend.watches, 1);
    EXPECT_TRUE(backend.watching);
    EXPECT_TRUE(controller->devicesKnown());
    first.reset();
    settle();
    EXPECT_TRUE(backend.watching) << "another screen still shows the list";
    second.reset();
    settle();
    EXPECT_FALSE(backend.watching);
    // Once the watch has ended the list counts as unknown again, so the next sound has to read it
    // anew.
    EXPECT_FALSE(controller->devicesKnown());

    // A sound reads them again, and waits for the route before it plays.
    backend.watchGate = Completion();
    // Cleared so that the later check on the last route can't be met by a route from the first
    // watch.
    backend.routes.clear();
    const std::unique_ptr<TtsPlayback> playback = controller->createPlayback();
    // The task is kept rather than awaited, because it can't finish until the test opens the gate
    // and ends the fake sound.
    QCoro::Task<void> playing = playback->play(speech("a"), TtsCancellationToken());
    settle();
    EXPECT_EQ(backend.watches, 2);
    ASSERT_EQ(backend.playbacks.size(), 1u);
    // The backend's playback exists already, but the play is held back while the read is pending.
    // Otherwise the sound could start on the wrong device.
    EXPECT_TRUE(backend.playbacks[0]->plays().empty());
    backend.watchGate.complete();
    ASSERT_TRUE(waitUntil([&] { return !backend.playbacks[0]->plays().empty(); }));
    EXPECT_EQ(backend.routes.last(), "hdmi");
    // The fake sound doesn't end by itself here; without this the await below would not return.
    backend.playbacks[0]->finish(backend.playbacks[0]->lastPlay());
    awaitTask(std::move(playing));
    // From the first sound on the devices are followed for good.
    controller->watchDevices().reset();
    settle();
    EXPECT_TRUE(backend.watching);
    EXPECT_EQ(backend.watches, 2);
}

// The stop arrives while play() is still waiting for the device read, before the backend's
// playback has been told anything. The waiting play has to notice it once the gate opens: it
// throws TtsCancelledException, and no sound reaches the backend.
TEST_F(AudioOutput, AStopWhileTheDevicesAreReadEndsThatPlay)
{
    make();
    backend.watchGate = Completion();
    const std::unique_ptr<TtsPlayback> playback = controller->createPlayback();
    QCoro::Task<void> playing = playback->play(speech("a"), TtsCancellationToken());
    awaitTask(playback->stop());
    backend.watchGate.complete();
    EXPECT_THROW(awaitTask(std::move(playing)), TtsCancelledException);
    EXPECT_TRUE(backend.playbacks[0]->plays().empty());
}

// A read that fails must not leave the waiting sound stuck. The route goes to "auto", the error is
// kept in lastError(), and the play goes ahead.
TEST_F(AudioOutput, AFailedDeviceReadRoutesToTheDefaultAndStillPlays)
{
    backend.watchError = "no libmpv";
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 1.0));
    awaitTask(controller->initialize());
    const std::unique_ptr<TtsPlayback> playback = controller->createPlayback();
    QCoro::Task<void> playing = playback->play(speech("a"), TtsCancellationToken());
    ASSERT_TRUE(waitUntil([&] { return !backend.playbacks[0]->plays().empty(); }));
    // The message is the exception's own text, with no prefix from the controller, unlike the
    // route and save failures tested further down.
    EXPECT_EQ(controller->lastError(), "Bad state: no libmpv");
    EXPECT_EQ(controller->routeInEffect(), "auto");
    EXPECT_EQ(backend.routes.last(), "auto");
    backend.playbacks[0]->finish(backend.playbacks[0]->lastPlay());
    awaitTask(std::move(playing));
}

// Six entries shrink to three. " zeta " is trimmed and collides with the later "zeta", whose label
// "Zeta" is the one kept; "no" and the blank id are dropped; "auto" becomes the standard default
// entry whatever its label, and moves from last place to first.
TEST_F(AudioOutput, NormalizesTheDeviceList)
{
    const auto list = TtsAudioOutputController::normalizeDevices(
        {{" zeta ", "zeta Out", false}, {"no", "none", false}, {"  ", "blank", false}, {"alpha", "Alpha", false},
         {"zeta", "Zeta", false}, {"auto", "whatever", true}});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], TtsAudioOutputDevice::defaultDevice());
    EXPECT_EQ(list[1].id, "alpha");
    EXPECT_EQ(list[2], (TtsAudioOutputDevice{"zeta", "Zeta", false}));
}

// Here the player's own order is kept, so "pulse/b" stays ahead of "pulse/a". Ids and labels are
// trimmed, a blank label is replaced by the id, and entries with the id "no" or an empty id are
// dropped.
TEST_F(AudioOutput, ThePlayersDeviceListKeepsItsOrderWithTheDefaultEntry)
{
    const auto list = PlayerTtsAudioOutputBackend::deviceList(
        {{"auto", "Autoselect"}, {"no", ""}, {" pulse/b ", " Beta "}, {"pulse/a", "  "}, {"", "x"}});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], TtsAudioOutputDevice::defaultDevice());
    EXPECT_EQ(list[1], (TtsAudioOutputDevice{"pulse/b", "Beta", false}));
    EXPECT_EQ(list[2], (TtsAudioOutputDevice{"pulse/a", "pulse/a", false}));
    // Even an empty list from the player yields the default entry, so there is something to
    // choose.
    EXPECT_EQ(PlayerTtsAudioOutputBackend::deviceList({}).last(), TtsAudioOutputDevice::defaultDevice());
    const auto normalized = TtsAudioOutputController::normalizeDevices(list);
    // Ordering by id would put "pulse/a" first. "Beta" comes first instead, so normalizing doesn't
    // sort by id.
    EXPECT_EQ(normalized[1].label, "Beta");
    EXPECT_EQ(normalized[2].label, "pulse/a");
}

// The entries the media player reports on a desktop with a sound server,
// and on one without: only the places sound can be sent are offered.
TEST_F(AudioOutput, OnlyRealOutputDevicesAreListed)
{
    const QList<TtsPlayerAudioDevice> withServer{
        {"auto", "Autoselect device"},
        {"pulse", "Default (pulse)"},
        {"pulse/alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo"},
        {"pulse/alsa_output.usb-Headset-00.analog-stereo", "USB Headset"},
        {"pipewire", "Default (pipewire)"},
        {"pipewire/bluez_output.00_11_22", "Bluetooth Speaker"},
        {"alsa", "Default (alsa)"},
        {"alsa/lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library"},
        {"alsa/upmix", "Plugin for channel upmix (4,6,8)"},
        {"alsa/jack", "JACK Audio Connection Kit"},
        {"alsa/oss", "Open Sound System"},
        {"alsa/pulse", "PulseAudio Sound Server"},
        {"alsa/default", "Default ALSA Output (currently PulseAudio Sound Server)"},
        {"alsa/sysdefault:CARD=PCH", "HDA Intel PCH, ALC3246 Analog"},
        {"jack", "Default (jack)"},
        {"oss", "Default (oss)"},
        {"sdl", "Default (sdl)"},
    };
    QStringList ids;
    for (const TtsAudioOutputDevice &device : PlayerTtsAudioOutputBackend::deviceList(withServer))
        ids << device.id;
    // Bare driver names such as "pulse" and "alsa" are left out, and so is each "alsa/" entry,
    // since the list also has sound server devices. "alsa/sysdefault:CARD=PCH" is among those
    // dropped, though the table below accepts it when there is no sound server.
    EXPECT_EQ(ids, (QStringList{"auto", "pulse/alsa_output.pci-0000_00_1f.3.analog-stereo",
                                "pulse/alsa_output.usb-Headset-00.analog-stereo", "pipewire/bluez_output.00_11_22"}));

    struct Row {
        const char *name;
        bool soundServer;
        bool device;
    };
    // The same name can give different answers: "alsa/sysdefault:CARD=PCH" is a device without a
    // sound server and not one with it. Naming a card is not enough, as
    // "alsa/surround51:CARD=PCH,DEV=0" is refused. Having a part after the slash isn't either, as
    // "jack/system" shows, and "pulse/" fails with nothing after its slash.
    for (const Row &row : {Row{"alsa/sysdefault:CARD=PCH", false, true}, Row{"alsa/front:CARD=PCH,DEV=0", false, true},
                           Row{"alsa/hdmi:CARD=HDMI,DEV=0", false, true}, Row{"alsa/plughw:CARD=PCH,DEV=0", false, true},
                           Row{"alsa/surround51:CARD=PCH,DEV=0", false, false}, Row{"alsa/lavrate", false, false},
                           Row{"alsa/default", false, false}, Row{"alsa/sysdefault:CARD=PCH", true, false},
                           Row{"wasapi/{0.0.0.00000000}.{5b2c}", false, true}, Row{"jack/system", false, false},
                           Row{"pulse/", true, false}, Row{"pulse", true, false}}) {
        EXPECT_EQ(PlayerTtsAudioOutputBackend::isOutputDevice(QString::fromLatin1(row.name), row.soundServer), row.device)
            << row.name << " with a sound server: " << row.soundServer;
    }
}

struct VolumeCase {
    double input;
    double stored;
};

// Lets GoogleTest print the input value in a failure message instead of the raw bytes of the
// struct.
std::ostream &operator<<(std::ostream &out, const VolumeCase &c) { return out << c.input; }

class SelectVolume : public AudioOutput, public ::testing::WithParamInterface<VolumeCase> {};

// The starting volume of 0.3 differs from the stored result of each case, so no case is skipped as
// unchanged and exactly one save is expected. The controller is not initialized, which is why the
// backend sees a single volume.
TEST_P(SelectVolume, ClampsAndSaves)
{
    make(TtsAudioOutputPreferences("auto", "", 0.3));
    awaitTask(controller->selectVolume(GetParam().input));
    EXPECT_DOUBLE_EQ(controller->preferences().volume(), GetParam().stored);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_DOUBLE_EQ(saved[0].volume(), GetParam().stored);
    EXPECT_EQ(backend.volumes, QList<double>({GetParam().stored}));
}

// 1.5 is cut to 1.0 and -0.2 is raised to 0.0. NaN needs handling of its own, because comparisons
// with it are false and a plain clamp would let it through; it becomes 1.0.
INSTANTIATE_TEST_SUITE_P(Values, SelectVolume,
                         ::testing::Values(VolumeCase{1.5, 1.0}, VolumeCase{std::nan(""), 1.0},
                                           VolumeCase{-0.2, 0.0}, VolumeCase{0.5, 0.5}));

// The second call finds the volume already at 0.5 and doesn't save. Choosing a device follows the
// opposite rule, as the next test shows.
TEST_F(AudioOutput, TheSameVolumeTwiceSavesOnce)
{
    make();
    awaitTask(controller->selectVolume(0.5));
    awaitTask(controller->selectVolume(0.5));
    EXPECT_EQ(saved.size(), 1);
}

// A blank id is treated as "auto", and the label is replaced along with it, so "HDMI" doesn't stay
// attached to the default device. The volume in the same preferences is carried over.
TEST_F(AudioOutput, BlankDeviceSelectsTheDefaultWithTheDefaultLabel)
{
    backend.devices = {{"hdmi", "HDMI", false}};
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 0.7));
    awaitTask(controller->initialize());
    awaitTask(controller->selectDevice("   "));
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "auto");
    EXPECT_EQ(controller->preferences().selectedDeviceLabel(), "ui.defaultWindowsDevice_2d0529");
    EXPECT_DOUBLE_EQ(controller->preferences().volume(), 0.7);
    EXPECT_EQ(backend.routes.last(), "auto");
    // Choosing the same device again saves again.
    awaitTask(controller->selectDevice("auto"));
    EXPECT_EQ(saved.size(), 2);
}

// lastError() holds one message, and a later failure replaces an earlier one. Errors are therefore
// scripted step by step, so that each check can tell which operation spoke last.
TEST_F(AudioOutput, FailuresLandInLastErrorWithTheirPrefixes)
{
    backend.devices = {{"hdmi", "HDMI", false}};
    make();
    awaitTask(controller->initialize());
    backend.routeError = "device busy";
    saveError = "disk full";
    awaitTask(controller->selectDevice("hdmi"));
    // The route failed first, then the save.
    EXPECT_EQ(controller->lastError(), "Could not save audio output preference: Bad state: disk full");
    // The choice stands in memory although both routing it and saving it failed. The volume check
    // below expects the same.
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "hdmi");
    backend.routeError.reset();
    saveError.reset();
    backend.routeError = "device busy";
    // The list is the same as before, yet publishing it leads to another routing attempt, which is
    // how the route error comes up without a save error after it.
    backend.publish({{"hdmi", "HDMI", false}});
    settle();
    EXPECT_EQ(controller->lastError(), "Could not route TTS audio: Bad state: device busy");
    backend.routeError.reset();
    saveError = "disk full";
    awaitTask(controller->selectVolume(0.2));
    EXPECT_EQ(controller->lastError(), "Could not save TTS volume preference: Bad state: disk full");
    EXPECT_DOUBLE_EQ(controller->preferences().volume(), 0.2);
    // No settle() follows, so the slot has to run during the emit. The text is taken over as it
    // is, without a prefix.
    Q_EMIT backend.devicesFailed("device stream broke");
    EXPECT_EQ(controller->lastError(), "device stream broke");
}

// With a backend that can't start, the saved device isn't even tried: the one recorded route is
// "auto". The preference stays "hdmi", so the failure doesn't overwrite what the user chose.
TEST_F(AudioOutput, AFailedStartRoutesToTheDefault)
{
    backend.initializeError = "no player";
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 1.0));
    awaitTask(controller->initialize());
    EXPECT_EQ(controller->lastError(), "Bad state: no player");
    EXPECT_EQ(controller->routeInEffect(), "auto");
    EXPECT_EQ(backend.routes, QStringList({"auto"}));
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "hdmi");
}

TEST_F(AudioOutput, ShutdownWaitsForRoutesAndEndsNotifications)
{
    make();
    awaitTask(controller->initialize());
    int notifications = 0;
    // Connected after initialize(), so changes reported during start-up are not counted.
    QObject::connect(controller.get(), &TtsAudioOutputController::changed, controller.get(),
                     [&notifications] { ++notifications; });
    awaitTask(controller->shutdown());
    EXPECT_TRUE(backend.disposed);
    // After shutdown a new device list and a device choice must both pass without effect: no
    // changed signal and no save, although selectDevice() still completes normally.
    backend.publish({{"x", "X", false}});
    awaitTask(controller->selectDevice("x"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(saved.isEmpty());
}

// Takes the backend through watch, stop, watch again and dispose, with a factory that hands out
// fake players.
TEST(PlayerBackend, MakesTheDevicePlayerOnlyWhileWatchingAndPublishesItsDevices)
{
    VirtualClock clock;
    FakeWavePlayerLauncher launcher;
    std::shared_ptr<FakeTtsAudioPlayer> hidden;
    PlayerTtsAudioOutputBackend backend(
        clock,
        [&hidden](const QString &title) {
            auto player = std::make_shared<FakeTtsAudioPlayer>();
            player->setObjectName(title);
            // Keeps the first player made. The second watch makes another one, so `hidden` goes on
            // pointing at the player that was stopped.
            if (!hidden)
                hidden = player;
            return std::static_pointer_cast<TtsAudioPlayer>(player);
        },
        launcher, [] { return QDir::tempPath(); });
    QList<QList<TtsAudioOutputDevice>> published;
    QObject::connect(&backend, &TtsAudioOutputBackend::devicesChanged, &backend,
                     [&published](const QList<TtsAudioOutputDevice> &devices) { published.append(devices); });
    awaitTask(backend.initialize());
    // Initializing makes no player; the first one appears with the watch.
    EXPECT_FALSE(hidden);
    awaitTask(backend.watchDevices());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->objectName(), "Lumora TTS audio devices");
    hidden->setDevices({{"pulse/hdmi", "HDMI"}});
    ASSERT_EQ(published.size(), 2);
    // The player's list has no "auto" entry here, and the default entry isn't put in front of the
    // device in that case.
    EXPECT_EQ(published.last().first().id, "pulse/hdmi");
    EXPECT_EQ(backend.labelOf("pulse/hdmi"), "HDMI");
    // An unknown id serves as its own label, so the caller gets text to show even for a device
    // that has gone.
    EXPECT_EQ(backend.labelOf("gone"), "gone");
    awaitTask(backend.selectDevice("  "));
    EXPECT_EQ(backend.selectedDeviceId(), "auto");
    // The backend limits the volume itself, 3 becoming 1.0, and doesn't rely on the controller's
    // clamping.
    awaitTask(backend.setVolume(3));
    EXPECT_DOUBLE_EQ(backend.volume(), 1.0);
    // Stopped: the player goes, the last list stays; a new watch makes a new player.
    awaitTask(backend.stopWatchingDevices());
    EXPECT_TRUE(hidden->disposed);
    EXPECT_FALSE(backend.watchingDevices());
    // A change on the stopped player must no longer get through: the count stays at 2 and the
    // earlier label is still found.
    hidden->setDevices({});
    EXPECT_EQ(published.size(), 2);
    EXPECT_EQ(backend.labelOf("pulse/hdmi"), "HDMI");
    awaitTask(backend.watchDevices());
    EXPECT_TRUE(backend.watchingDevices());
    awaitTask(backend.dispose());
    EXPECT_FALSE(backend.watchingDevices());
    // After disposal the call completes without an exception but starts nothing.
    awaitTask(backend.watchDevices());
    EXPECT_FALSE(backend.watchingDevices()) << "no watch after disposal";
}

// Runs controller and backend together, from the saved preference to the player that makes the
// sound. Two players are expected: the first supplies the device list, the second plays.
TEST(PlayerBackend, TheSavedDeviceIsRoutedOnTheFirstPlayer)
{
    VirtualClock clock;
    FakeWavePlayerLauncher launcher;
    // Shared pointers keep the players alive after the backend lets go of them, so `disposed` can
    // still be read at the end. The list is declared before the backend because the factory writes
    // to it by reference.
    QList<std::shared_ptr<FakeTtsAudioPlayer>> made;
    PlayerTtsAudioOutputBackend backend(
        clock,
        [&made](const QString &title) {
            auto player = std::make_shared<FakeTtsAudioPlayer>();
            player->setObjectName(title);
            // Set before the player is handed over, so the first read already finds the saved
            // device and no fallback takes place.
            player->setDevices({{"auto", "Autoselect"}, {"pulse/hdmi", "HDMI"}});
            player->completeOnOpen = true;
            made.append(player);
            return std::static_pointer_cast<TtsAudioPlayer>(player);
        },
        launcher, [] { return QDir::tempPath(); });
    TtsAudioOutputController output(backend, TtsAudioOutputPreferences("pulse/hdmi", "HDMI", 0.5),
                                    [](TtsAudioOutputPreferences) -> QCoro::Task<void> { co_return; });
    awaitTask(output.initialize());
    EXPECT_TRUE(made.isEmpty()) << "nothing is made before sound or the list is wanted";
    const std::unique_ptr<TtsPlayback> playback = output.createPlayback();
    QCoro::Task<void> playing = playback->play(speech("a"), TtsCancellationToken());
    // The size is tested first, which keeps made[1] from being read before the second player
    // exists.
    ASSERT_TRUE(waitUntil([&] { return made.size() == 2 && !made[1]->log.isEmpty(); }));
    EXPECT_EQ(made[0]->objectName(), "Lumora TTS audio devices");
    EXPECT_EQ(made[1]->objectName(), "Lumora TTS");
    // The device has to be the first thing logged on the new player; set later, the sound could
    // begin on the default output.
    EXPECT_EQ(made[1]->log.first(), "device pulse/hdmi|HDMI");
    // The preference runs from 0 to 1 while the player is given a percentage, so 0.5 arrives as
    // 50.
    EXPECT_DOUBLE_EQ(made[1]->lastVolume, 50.0);
    // The play ends after a tail delay on the virtual clock. The test waits until that delay is
    // the next one due, because advancing the clock earlier would use up the time before the timer
    // was set, and the play would not finish.
    ASSERT_TRUE(waitUntil([&] { return clock.nextDueIn() == RoutedPlayerTtsPlayback::tailDelay; }));
    clock.advance(RoutedPlayerTtsPlayback::tailDelay);
    awaitTask(std::move(playing));
    awaitTask(output.shutdown());
    EXPECT_TRUE(made[0]->disposed);
}

} // namespace
