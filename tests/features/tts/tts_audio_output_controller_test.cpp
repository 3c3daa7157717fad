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

// Records what the controller asks; failures are scripted.
class FakeBackend final : public TtsAudioOutputBackend {
public:
    QList<TtsAudioOutputDevice> currentDevices() const override { return devices; }
    QCoro::Task<void> initialize() override
    {
        if (initializeError)
            throw StateError(*initializeError);
        co_return;
    }
    QCoro::Task<void> selectDevice(QString id) override
    {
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
    std::unique_ptr<TtsPlayback> createPlayback() override { return std::make_unique<FakeTtsPlayback>(); }
    QCoro::Task<void> dispose() override
    {
        disposed = true;
        co_return;
    }

    void publish(const QList<TtsAudioOutputDevice> &list)
    {
        devices = list;
        Q_EMIT devicesChanged(list);
    }

    QList<TtsAudioOutputDevice> devices;
    QStringList routes;
    QList<double> volumes;
    std::optional<QString> initializeError;
    std::optional<QString> routeError;
    bool disposed = false;
};

void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendPostedEvents();
}

class AudioOutput : public ::testing::Test {
protected:
    void make(TtsAudioOutputPreferences preferences = {})
    {
        controller = std::make_unique<TtsAudioOutputController>(
            backend, std::move(preferences), [this](TtsAudioOutputPreferences value) -> QCoro::Task<void> {
                return save(std::move(value));
            });
    }
    QCoro::Task<void> save(TtsAudioOutputPreferences preferences)
    {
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

TEST_F(AudioOutput, AMissingSavedDeviceFallsBackAndReturnsWhenListed)
{
    backend.devices = {{"speakers", "Speakers", false}};
    make(TtsAudioOutputPreferences("hdmi", "HDMI", 0.4));
    awaitTask(controller->initialize());
    EXPECT_EQ(controller->routeInEffect(), "auto");
    EXPECT_TRUE(controller->fallbackActive());
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "hdmi");
    EXPECT_EQ(controller->preferences().selectedDeviceLabel(), "HDMI");
    EXPECT_EQ(backend.volumes, QList<double>({0.4}));
    backend.publish({{"speakers", "Speakers", false}, {"hdmi", "HDMI", false}});
    settle();
    EXPECT_EQ(controller->routeInEffect(), "hdmi");
    EXPECT_FALSE(controller->fallbackActive());
    EXPECT_EQ(backend.routes, QStringList({"auto", "hdmi"}));
}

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

TEST_F(AudioOutput, ThePlayersDeviceListKeepsItsOrderWithTheDefaultEntry)
{
    const auto list = PlayerTtsAudioOutputBackend::deviceList(
        {{"auto", "Autoselect"}, {"no", ""}, {" pulse/b ", " Beta "}, {"pulse/a", "  "}, {"", "x"}});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], TtsAudioOutputDevice::defaultDevice());
    EXPECT_EQ(list[1], (TtsAudioOutputDevice{"pulse/b", "Beta", false}));
    EXPECT_EQ(list[2], (TtsAudioOutputDevice{"pulse/a", "pulse/a", false}));
    EXPECT_EQ(PlayerTtsAudioOutputBackend::deviceList({}).last(), TtsAudioOutputDevice::defaultDevice());
    const auto normalized = TtsAudioOutputController::normalizeDevices(list);
    EXPECT_EQ(normalized[1].label, "Beta");
    EXPECT_EQ(normalized[2].label, "pulse/a");
}

struct VolumeCase {
    double input;
    double stored;
};

std::ostream &operator<<(std::ostream &out, const VolumeCase &c) { return out << c.input; }

class SelectVolume : public AudioOutput, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SelectVolume, ClampsAndSaves)
{
    make(TtsAudioOutputPreferences("auto", "", 0.3));
    awaitTask(controller->selectVolume(GetParam().input));
    EXPECT_DOUBLE_EQ(controller->preferences().volume(), GetParam().stored);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_DOUBLE_EQ(saved[0].volume(), GetParam().stored);
    EXPECT_EQ(backend.volumes, QList<double>({GetParam().stored}));
}

INSTANTIATE_TEST_SUITE_P(Values, SelectVolume,
                         ::testing::Values(VolumeCase{1.5, 1.0}, VolumeCase{std::nan(""), 1.0},
                                           VolumeCase{-0.2, 0.0}, VolumeCase{0.5, 0.5}));

TEST_F(AudioOutput, TheSameVolumeTwiceSavesOnce)
{
    make();
    awaitTask(controller->selectVolume(0.5));
    awaitTask(controller->selectVolume(0.5));
    EXPECT_EQ(saved.size(), 1);
}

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
    EXPECT_EQ(controller->preferences().selectedDeviceId(), "hdmi");
    backend.routeError.reset();
    saveError.reset();
    backend.routeError = "device busy";
    backend.publish({{"hdmi", "HDMI", false}});
    settle();
    EXPECT_EQ(controller->lastError(), "Could not route TTS audio: Bad state: device busy");
    backend.routeError.reset();
    saveError = "disk full";
    awaitTask(controller->selectVolume(0.2));
    EXPECT_EQ(controller->lastError(), "Could not save TTS volume preference: Bad state: disk full");
    EXPECT_DOUBLE_EQ(controller->preferences().volume(), 0.2);
    Q_EMIT backend.devicesFailed("device stream broke");
    EXPECT_EQ(controller->lastError(), "device stream broke");
}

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
    QObject::connect(controller.get(), &TtsAudioOutputController::changed, controller.get(),
                     [&notifications] { ++notifications; });
    awaitTask(controller->shutdown());
    EXPECT_TRUE(backend.disposed);
    backend.publish({{"x", "X", false}});
    awaitTask(controller->selectDevice("x"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(saved.isEmpty());
}

TEST(PlayerBackend, PublishesThePlayersDevicesAndMakesPlaybacksThatReadTheChoice)
{
    VirtualClock clock;
    FakeWavePlayerLauncher launcher;
    std::shared_ptr<FakeTtsAudioPlayer> hidden;
    PlayerTtsAudioOutputBackend backend(
        clock,
        [&hidden](const QString &title) {
            auto player = std::make_shared<FakeTtsAudioPlayer>();
            player->setObjectName(title);
            if (!hidden)
                hidden = player;
            return std::static_pointer_cast<TtsAudioPlayer>(player);
        },
        launcher, [] { return QDir::tempPath(); });
    QList<QList<TtsAudioOutputDevice>> published;
    QObject::connect(&backend, &TtsAudioOutputBackend::devicesChanged, &backend,
                     [&published](const QList<TtsAudioOutputDevice> &devices) { published.append(devices); });
    awaitTask(backend.initialize());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->objectName(), "Lumora TTS audio devices");
    hidden->setDevices({{"pulse/hdmi", "HDMI"}});
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published.last().first().id, "pulse/hdmi");
    EXPECT_EQ(backend.labelOf("pulse/hdmi"), "HDMI");
    EXPECT_EQ(backend.labelOf("gone"), "gone");
    awaitTask(backend.selectDevice("  "));
    EXPECT_EQ(backend.selectedDeviceId(), "auto");
    awaitTask(backend.setVolume(3));
    EXPECT_DOUBLE_EQ(backend.volume(), 1.0);
    awaitTask(backend.dispose());
    EXPECT_TRUE(hidden->disposed);
    hidden->setDevices({});
    EXPECT_EQ(published.size(), 2);
}

} // namespace
