#pragma once

#include "ui/localization/translator.h"
#include "app/runtime/desktop_core_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/common/file_saves.h"
#include "core/deep_links/application/deep_link_service.h"
#include "features/tts/data/espeak_system_voice_backend.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_global_hotkey_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_tts_audio_player.h"
#include "support/loopback_ports.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// English keys only: the texts the tests compare are the system's own.
class KeyTranslator final : public Translator {
public:
    QString text(const QString &key) const override { return key; }
};

// A signed-in account on a fake product service, a temporary data folder
// and database, fake speech players, a fake hotkey backend and a free
// loopback port for the widget host: everything the account runtime takes
// from the process, on 127.0.0.1.
class DesktopCoreTest : public ::testing::Test {
protected:
    DesktopCoreTest()
    {
        store.setValue(QStringLiteral("lumora.auth.refresh_token.production"), QStringLiteral("refresh-0"));
        server.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"),
                       FakeResponse::json(200, Json{{"accessToken", "access-1"},
                                                    {"refreshToken", "refresh-1"},
                                                    {"expiresIn", 3600},
                                                    {"user", {{"id", "u1"}, {"displayName", "Ada"}}}}));
        awaitTask(auth.initialize());
        widgetPort = freeLoopbackPort();
        listeningAtStart = portsThisProcessListensOn();
    }
    ~DesktopCoreTest() override { auth.dispose(); }

    static quint16 freeLoopbackPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Whether this process could listen on the port now. Only for a port
    // the test holds or means to take next: another program may take any
    // port this process let go, so whether a socket of the core was left
    // listening is told by portsOpenedInTheTest().
    static bool portIsFree(quint16 port)
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

    // The ports this process listens on that it did not listen on when the
    // test began (the fake product service's): the core's own listening
    // sockets, whatever other programs on the machine listen on.
    QSet<quint16> portsOpenedInTheTest() const { return portsThisProcessListensOn() - listeningAtStart; }
    // Those ports, for a failure message.
    std::string portsOpenedInTheTestText() const
    {
        QStringList ports;
        for (const quint16 port : portsOpenedInTheTest())
            ports.append(QString::number(port));
        ports.sort();
        return QStringLiteral("listening on [%1]; the widget port was %2")
            .arg(ports.join(QLatin1Char(' ')))
            .arg(widgetPort)
            .toStdString();
    }

    // The widget host runs and listens on a socket of this process.
    static bool widgetHostListens(const DesktopCoreController &core)
    {
        const WidgetRuntimeStatus status = core.widgetRuntimeStatus();
        return status.running && portsThisProcessListensOn().contains(static_cast<quint16>(status.port));
    }

    QString databasePath() const { return data.filePath(QStringLiteral("lumora.sqlite")); }

    // Open handles of this process on the database files (-wal, -shm too).
    int openDatabaseHandles() const
    {
        int open = 0;
        const QString base = QFileInfo(databasePath()).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
            const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
            if (!base.isEmpty() && target.startsWith(base))
                ++open;
        }
        return open;
    }

    DesktopCoreEnvironment environment()
    {
        DesktopCoreEnvironment env;
        env.clock = &clock;
        env.saves = &saves;
        env.browser = &browser;
        env.credentials = &store;
        env.translator = &translator;
        env.supportDirectory = data.path();
        env.databasePath = databasePath();
        env.apiBaseUrl = server.url("/api/v1").toString();
        env.twitchEventSubAddress = QUrl(QStringLiteral("ws://127.0.0.1:9/eventsub"));
        env.tiktokLocalAddressesAllowed = true;
        env.widgetBootstrapUrl = QUrl(QStringLiteral("https://widgets.lumora.example/bootstrap/"));
        env.widgetHostPort = widgetPort;
        env.speechPlayers = [this](const QString &) {
            auto player = std::make_shared<FakeTtsAudioPlayer>();
            players << player;
            return player;
        };
        env.systemVoices = [] {
            return std::make_unique<EspeakSystemVoiceBackend>(QStringLiteral("lumora-test-no-such-voice-program"));
        };
        env.hotkeyBackend = [this] { return hotkeys; };
        env.beforeStep = [this](DesktopCoreCreationStep step) {
            steps << step;
            if (failAt == step)
                throw StateError(QStringLiteral("injected failure"));
        };
        return env;
    }

    std::unique_ptr<DesktopCoreController> create()
    {
        return awaitTask(DesktopCoreController::create(environment(), auth, QStringLiteral("en")));
    }

    // Runs queued calls and deferred deletions.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTemporaryDir data;
    VirtualClock clock;
    // The program's one place where refused saves are told and kept.
    FileSaves saves{clock};
    FakeHttpServer server;
    FakeCredentialStore store;
    RecordingSystemBrowser browser;
    KeyTranslator translator;
    AuthApi authApi{server.url("/api/v1").toString()};
    AuthTokenStorage storage{store, QStringLiteral("production")};
    DeepLinkService deepLinks;
    AuthController auth{authApi, deepLinks, storage, browser, clock};
    std::shared_ptr<FakeGlobalHotkeyBackend> hotkeys = std::make_shared<FakeGlobalHotkeyBackend>();
    QList<std::shared_ptr<FakeTtsAudioPlayer>> players;
    QList<DesktopCoreCreationStep> steps;
    std::optional<DesktopCoreCreationStep> failAt;
    quint16 widgetPort = 0;
    QSet<quint16> listeningAtStart;
};
