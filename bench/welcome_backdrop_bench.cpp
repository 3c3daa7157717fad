// The idle sign-in screen: the real onboarding window (animated backdrop,
// header, the sign-in page with its pulsing logo) at 1280 x 720 on the
// offscreen platform, its animations on a virtual clock. Time moves in
// 16 ms steps for 20 s (LUMORA_BENCH_SECONDS changes it); after each step
// the event loop paints what the animations asked for. Prints the process
// CPU time (every thread, Qt's painting pool included) per second of
// animation, the backdrop pictures drawn, the logo's frames and the repaints that reached the
// backdrop with the area they covered (a repaint of the whole window drags
// every widget above along). Compare figures of the same build type: the
// Test build's are higher than an optimised one's.
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "app/presentation/onboarding/onboarding_art.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "app/presentation/onboarding/onboarding_shell.h"
#include "app/presentation/shell_context.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/xdg_autostart_registration.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/deep_links/application/deep_link_service.h"
#include "support/fake_credential_store.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace std::chrono_literals;

namespace {

constexpr auto step = 16ms;
// Read once while the program's static data is set up, before main runs; changing the variable
// later has no effect on the run.
const int seconds = qEnvironmentVariableIsSet("LUMORA_BENCH_SECONDS") ? qEnvironmentVariableIntValue("LUMORA_BENCH_SECONDS") : 20;

double processCpuSeconds()
{
    timespec now{};
    // This clock advances only while a thread of the process is running, so waiting costs nothing
    // and several busy threads add up. The two fields are joined into seconds: 2 s and 500,000,000
    // ns give 2.5.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts the paint events of a widget and the area they covered.
class PaintCounter final : public QObject {
public:
    // The counter sees the widget's events before the widget does. Counting begins at
    // construction, so earlier paints are not included.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }

    long long events = 0;
    long long pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            // A paint region can consist of several separate rectangles. They are added one by
            // one, since the bounding rectangle would count too much: two 10 x 10 patches in
            // opposite corners are 200 pixels, not the whole area between them. The cast comes
            // before the multiplication so that it is done in 64 bits.
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += static_cast<long long>(rect.width()) * rect.height();
        }
        // Returning false passes the event on. With true the widget would never paint and the
        // figures would describe an empty picture.
        return false;
    }
};

DesktopWindowPlatform benchWindowPlatform(const QString &directory)
{
    DesktopWindowPlatform platform;
    platform.window = std::make_unique<QtManagedWindow>();
    platform.displays = std::make_unique<QtDisplayService>();
    // The autostart folder lies under the given directory, a temporary one in this bench, and not
    // in the user's own configuration.
    platform.startup = std::make_unique<XdgAutostartRegistration>(directory + QStringLiteral("/autostart"),
                                                                  QStringLiteral("/opt/lumora/lumora_desk"));
    platform.supportDirectory = directory;
    return platform;
}

// The members hold references to one another, so their order is part of the design. The shell is
// declared last and thus destroyed first, while the context, the window controller and the sign-in
// objects its pages use still exist; the temporary folder is declared first and goes last.
struct Bench {
    Bench()
    {
        // Fonts and texts are loaded before the first page is constructed, so the pages are laid
        // out with the final glyphs and strings.
        loadLumoraFonts();
        localization.initialize();
        scope.setAnimationsEnabled(true);
        auto *welcome = new WelcomeScreen(context, [] {});
        auto *signIn = new SignInScreen(context, auth);
        signIn->setConsent(true);
        auto *browserPage = new BrowserAuthScreen(context, auth);
        shell = std::make_unique<OnboardingShell>(context, window,
                                                  std::array<OnboardingPage *, 3>{welcome, signIn, browserPage});
        // The step is chosen before the window is first shown, so the sign-in page is the one
        // measured.
        shell->transition()->setStep(OnboardingStep::signIn);
        shell->resize(1280, 720);
        shell->show();
        settle();
    }

    // Several rounds are needed because handling one event can post the next, as a layout change
    // does with a repaint. Deferred deletions are sent explicitly, since processEvents does not
    // deliver them when no event loop is running. The virtual clock does not move here.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTemporaryDir temp;
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    LumoraImageLoader images{clock};
    LumoraLocalization localization{temp.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    RecordingSystemBrowser browser;
    ShellContext context{scope, localization, toasts, clock, browser,
                         ShellLinks{QUrl(QStringLiteral("https://lumora.example/")),
                                    QUrl(QStringLiteral("https://lumora.example/terms/")),
                                    QUrl(QStringLiteral("https://lumora.example/privacy/"))},
                         &images};
    FakeCredentialStore store;
    // A loopback address, so a request made by a page would not leave this machine.
    AuthApi authApi{QStringLiteral("http://127.0.0.1:9/api/v1")};
    AuthTokenStorage storage{store, QStringLiteral("production")};
    DeepLinkService deepLinks;
    AuthController auth{authApi, deepLinks, storage, browser, clock};
    DesktopWindowController window{DesktopWindowPreferencesStore(temp.filePath(QStringLiteral("window"))),
                                   benchWindowPlatform(temp.filePath(QStringLiteral("window"))), clock, [](int) {}};
    std::unique_ptr<OnboardingShell> shell;
};

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is picked in the QApplication constructor, so the variable has to be set
    // before it. A value already present wins, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    WelcomeBackdrop &backdrop = *bench.shell->backdrop();
    // Attached after the window has settled, so the first full paint is not counted as idle work.
    // The scene counter, which runs from construction, is read as a starting value for the same
    // reason.
    PaintCounter backdropPaints(backdrop);
    const int scenesBefore = backdrop.renderedScenes();
    const QList<OnboardingBrandAura *> auras = bench.shell->findChildren<OnboardingBrandAura *>();
    OnboardingBrandAura *aura = nullptr;
    // More than one page may carry a logo, but those on hidden pages have an empty visible region.
    // If several were visible, the last one found would be used.
    for (OnboardingBrandAura *candidate : auras)
        if (!candidate->visibleRegion().isEmpty())
            aura = candidate;
    // Without a visible logo the run would measure some other screen, so it stops with exit code 1
    // and prints no figures.
    if (!aura) {
        std::fprintf(stderr, "the sign-in page shows no logo\n");
        return 1;
    }
    PaintCounter auraPaints(*aura);

    std::printf("idle sign-in screen, 1280 x 720, %d s of virtual time in %lld ms steps\n", seconds,
                static_cast<long long>(step.count()));
    const double cpuStart = processCpuSeconds();
    const auto end = bench.clock.monotonicNow() + std::chrono::seconds(seconds);
    // The end is set in virtual time: 20 s in steps of 16 ms makes 1,250 rounds, run as fast as
    // the machine can paint them.
    while (bench.clock.monotonicNow() < end) {
        // Advancing fires the animations, which request repaints, and the event loop then delivers
        // them. The other way round, the repaints of the last step would never be painted or
        // counted.
        bench.clock.advance(step);
        QCoreApplication::processEvents();
    }
    const double cpu = processCpuSeconds() - cpuStart;

    const double perSecond = 1.0 / seconds;
    // With 0.5 s of CPU time over 20 s of animation this prints 25.0 ms and 2.50 %.
    std::printf("process CPU per second of animation: %.1f ms (%.2f %% of one core)\n", cpu * 1000 * perSecond,
                cpu * 100 * perSecond);
    std::printf("backdrop glows and lines drawn per second: %.1f\n", (backdrop.renderedScenes() - scenesBefore) * perSecond);
    std::printf("logo frames painted per second: %.1f\n", static_cast<double>(auraPaints.events) * perSecond);
    // The window figure is there for comparison: 1280 * 720 / 1000 in whole numbers is 921
    // kilopixels, the cost of one full repaint.
    std::printf("repaints reaching the backdrop per second: %.1f, covering %.0f kilopixels a second (window %d)\n",
                static_cast<double>(backdropPaints.events) * perSecond,
                static_cast<double>(backdropPaints.pixels) * perSecond / 1000, 1280 * 720 / 1000);
    return 0;
}
