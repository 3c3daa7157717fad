/*
 * Gives music screen tests a fixture that runs the real request controllers and their coordinator
 * against fakes, a virtual clock and a temporary folder. A test calls build() first, because
 * services() dereferences the pointers that build() fills. The view context sends opened links and
 * copied text back into the fixture, where a test can check them.
 */
#pragma once

#include "core/events/application/unified_event_bus.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_screen/presentation/music_screen_services.h"
#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"

#include "support/await_task.h"
#include "support/fake_music_link_service.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/virtual_clock.h"
#include "support/widget_artifact.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Both API objects take this as their token source. It ignores its flag and finishes at once, so
// no request waits for a sign-in.
inline QCoro::Task<QString> musicUiTestToken(bool) { co_return QStringLiteral("token"); }

// A base class rather than a member of the fixture: bases are constructed before members, so the
// texts are loaded by the time the theme scope takes the localization.
struct MusicUiTexts {
    MusicUiTexts() { localization.initialize(); }
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
};

// The account's music side over real controllers and files in a temporary
// folder, the link resolver on a loopback fake, and the views' context.
class MusicUiFixture : protected MusicUiTexts {
public:
    MusicUiFixture()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
    }
    virtual ~MusicUiFixture() = default;

    // Can be called again within one test to start over with other settings. The files in the
    // temporary folder and the recorded links and texts stay as they were. An empty settingsFolder
    // means the shared folder.
    void build(MusicRequestSettings settings = {}, QList<MusicLinkRequest> linkHistory = {},
               MusicLinkSettings linkSettings = {}, QString settingsFolder = {})
    {
        // The coordinator listens to both controllers: it goes first.
        coordinator.reset();
        links.reset();
        spotify.reset();
        // Both controllers must exist before the coordinator, which is handed references to them.
        spotify = std::make_unique<SpotifySongRequestController>(
            spotifyApi, spotifyDesktop, SpotifyRequestStoredState{{}, {}}, SpotifyRequestStore(folder.path()), clock);
        links = std::make_unique<MusicLinkRequestController>(
            linkApi, MusicLinkStoredState{linkSettings, std::move(linkHistory)}, MusicLinkRequestStore(folder.path()),
            clock);
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [](const PlatformUser &) { return true; }, bus, std::move(settings), *links,
            MusicRequestSettingsStore(settingsFolder.isEmpty() ? folder.path() : settingsFolder), *spotify, clock);
    }

    // The callbacks capture the fixture, so it must outlive the context. browserAccepts is read at
    // each call, so a test may change it after the context is made.
    MusicViewContext context()
    {
        return MusicViewContext{scope, localization, clock,
                                [this](const QUrl &url) {
                                    opened.append(url);
                                    return browserAccepts;
                                },
                                [this](const QString &text) { copied.append(text); }};
    }
    MusicScreenServices services() { return MusicScreenServices{*coordinator, *links, {}, {}, {}, {}, {}}; }

    QString tr(const char *key) const { return localization.text(QString::fromLatin1(key)); }

    // Handling one event may post another, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents() alone can leave them waiting when no event loop is
    // running. The virtual clock does not move here.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A failed assertion leaves only this function; the calling test carries on.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    // Returns the first match among all descendants, or null, which click() reports as a failure.
    template<typename T>
    static T *buttonLabelled(QWidget *root, const QString &label)
    {
        for (T *button : root->findChildren<T *>()) {
            if (button->label() == label)
                return button;
        }
        return nullptr;
    }

    void useTheme(bool dark)
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    }

    // A picture of the widget (with what its window shows over it) in
    // build/artifacts/music/<name>.png.
    void savePng(QWidget *target, const QString &name)
    {
        settle();
        QImage image = renderAtTwiceTheSize(*target, scope.theme().scaffoldBackground());
        const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music");
        QDir().mkpath(output);
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        QSet<QRgb> colours;
        // Samples every 13th pixel both ways: an 800 by 600 image gives 62 x 47 = 2914 samples. A
        // blank picture yields one colour and fails, since at least nine are needed.
        for (int y = 0; y < image.height(); y += 13)
            for (int x = 0; x < image.width(); x += 13)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << "the picture shows something: " << file.toStdString();
    }

    // Declaration order matters from here on: the clock comes before its users, and the link
    // service before the API that reads its address. Destruction runs in reverse, so the
    // coordinator goes before the controllers, as in build().
    QTemporaryDir folder;
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    UnifiedEventBus bus;
    SpotifyPrototypeApi spotifyApi{musicUiTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock};
    FakeSpotifyDesktopControl spotifyDesktop;
    FakeMusicLinkService linkService{&clock};
    MusicLinkApi linkApi{musicUiTestToken, linkService.baseUrl(), clock};
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
    QList<QUrl> opened;
    QStringList copied;
    bool browserAccepts = true;
};
