#pragma once

#include "app/windowing/compact_overlay_view_context.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class CompactOverlayClient;
class CompactOverlaySurface;
class DisplayService;
class FileSaves;
class InProcessWindowService;
class LumoraThemeScope;
class ManagedWindow;
class ScheduledTimer;

// What the overlay window's own program is started with besides its
// arguments. It builds its own translator and theme: the overlay's tree
// shares no state with the main window's.
struct CompactOverlayEnvironment {
    Clock *clock = nullptr;
    DisplayService *displays = nullptr;
    QString supportDirectory;
    std::function<std::unique_ptr<Translator>()> makeTranslator;
    // Off in offscreen tests: the theme and the controls jump.
    bool animations = true;
    // The overlay program's own FileSaves (its window placement file).
    FileSaves *saves = nullptr;
};

// The overlay window's application root: the dark theme with the overlay's
// accent, the translator, the client and the surface that fills the window.
// Lives as a child of its window and goes with it.
class CompactOverlayApp final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frameTime{16};

    CompactOverlayApp(ManagedWindow &window, std::unique_ptr<CompactOverlayClient> client,
                      std::unique_ptr<Translator> translator, const CompactOverlayEnvironment &environment);
    ~CompactOverlayApp() override;

    CompactOverlayClient &client() const { return *_client; }
    CompactOverlaySurface *surface() const;
    LumoraThemeScope &theme() const { return *_theme; }
    const Translator &translator() const { return *_translator; }

    // Shows the overlay's texts and window title in that language (the one
    // the main window names), keeping what the views hold.
    void setLanguage(const QString &languageCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Translator> _translator;
    std::unique_ptr<LumoraThemeScope> _theme;
    std::unique_ptr<CompactOverlayViewContext> _context;
    CompactOverlayClient *_client;
    QPointer<QWidget> _host;
    QPointer<CompactOverlaySurface> _surface;
    std::unique_ptr<ScheduledTimer> _firstFrame;
};

// The overlay window's program: attaches to the window with `windowId`,
// connects back to the main window, sets the window up and shows the
// overlay's views. A failure is written to standard error and closes the
// window (the main window's wait for the hello then reports it).
QCoro::Task<void> runCompactOverlayWindow(int port, QString token, int windowId, InProcessWindowService &windows,
                                          CompactOverlayEnvironment environment);
// The same on a window the caller hands over (the program's overlay window).
QCoro::Task<void> runCompactOverlayWindow(int port, QString token, ManagedWindow *window,
                                          CompactOverlayEnvironment environment);

// The program of every secondary window of this process: the compact
// overlay when the arguments are its launch, nothing otherwise.
void startSecondaryWindowProgram(const QStringList &arguments, InProcessWindowService &windows,
                                 const CompactOverlayEnvironment &environment);

// The application of a window's tree, for tests.
CompactOverlayApp *compactOverlayAppOf(const ManagedWindow &window);

// The service that opens the compact overlay as a further window tree of
// this process: a frameless 540 x 680 window at (10, 10), titled "Lumora
// Compact Overlay", running the overlay's program on its own theme and
// translator.
std::unique_ptr<InProcessWindowService> makeCompactOverlayWindowService(CompactOverlayEnvironment environment);
