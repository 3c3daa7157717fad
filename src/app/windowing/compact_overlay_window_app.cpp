/*
 * Opens the overlay as a further window of the process and runs its program there. The service's
 * start callback parses the launch arguments, finds the window by id and starts a coroutine that
 * builds a translator, connects the client, sets the window up and only then creates the
 * application object. That object belongs to the window; it builds theme, context and surface in
 * that order and activates the client a frame later. Language changes and modal blocking reach it
 * through a signal and an event filter.
 */
#include "app/windowing/compact_overlay_window_app.h"

#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_launch_protocol.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/in_process_window_service.h"
#include "app/windowing/qt_window_management.h"
#include "app/windowing/window_management.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// The overlay's accent: the product's lavender, whatever the main window uses.
const QColor compactOverlayAccent(0xA7, 0x8B, 0xFA);

// English keys shown as they are when no translator could be built.
class CompactOverlayKeyTranslator final : public Translator {
public:
    QString text(const QString &key) const override { return key; }
};

void reportCompactOverlayStartupFailure(const QString &text)
{
    const QByteArray line = (QStringLiteral("Compact Overlay startup failed: ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// The theme needs the translator in place, so the member order in the header matters. The client
// is released after the theme is built: if that throws, the unique_ptr still owns it.
CompactOverlayApp::CompactOverlayApp(ManagedWindow &window, std::unique_ptr<CompactOverlayClient> client,
                                     std::unique_ptr<Translator> translator,
                                     const CompactOverlayEnvironment &environment)
    : QObject(&window), _translator(std::move(translator)),
      _theme(std::make_unique<LumoraThemeScope>(*environment.clock, *_translator,
                                                    LumoraTheme::dark(compactOverlayAccent))),
      _client(client.release())
{
    setObjectName(QStringLiteral("compact_overlay_app"));
    // Takes over the released pointer. The QObject base deletes its children after the destructor
    // body, so the client outlives the surface.
    _client->setParent(this);
    _theme->setAnimationsEnabled(environment.animations);
    _context = std::make_unique<CompactOverlayViewContext>(CompactOverlayViewContext{*_theme, *_translator});
    _host = window.widget();
    auto *fill = new QVBoxLayout(_host);
    fill->setContentsMargins(0, 0, 0, 0);
    _surface = new CompactOverlaySurface(*_context, *_client, _host);
    fill->addWidget(_surface);
    // The main window names its language on connecting and on every change.
    if (!_client->languageCode().isEmpty())
        setLanguage(_client->languageCode());
    // Set here too: with no language named, or one the translator refuses, setLanguage has not set
    // a title.
    _host->setWindowTitle(_context->text("ui.lumoraCompactOverlay_85337c"));
    connect(_client, &CompactOverlayClient::languageChanged, this, &CompactOverlayApp::setLanguage);
    // A modal dialog of the program blocks every other window, this one too.
    _host->installEventFilter(this);
    // After the views' first frame the main window hears "ready".
    _firstFrame = environment.clock->singleShot(frameTime, [this] {
        // Dropping a QCoro task detaches the coroutine instead of stopping it, so the activation
        // continues after this callback returns.
        QCoro::Task<void> detached = _client->activateAfterFirstFrame();
    });
}

// The surface is a child of the host widget, not of this object, so it would outlast the context
// if not deleted here. If the host went first, the QPointer is null and the delete does nothing.
CompactOverlayApp::~CompactOverlayApp()
{
    // The views read the context and the client: they go first.
    delete _surface.data();
}

CompactOverlaySurface *CompactOverlayApp::surface() const { return _surface; }

bool CompactOverlayApp::eventFilter(QObject *watched, QEvent *event)
{
    // Blocked passes true and unblocked false, so the same reason is set and later lifted. The
    // event is only watched and still goes on to the window.
    if (watched == _host && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
        _client->setStandingAside(CompactOverlayClient::StandAsideReason::modalWindow,
                                  event->type() == QEvent::WindowBlocked);
    return QObject::eventFilter(watched, event);
}

void CompactOverlayApp::setLanguage(const QString &languageCode)
{
    // The overlay's translator is the program's localization engine (a
    // table of keys when none could be built, which has no languages).
    auto *localization = dynamic_cast<LumoraLocalization *>(_translator.get());
    // A failed cast or a refused language ends here with the old texts kept. The switch comes
    // before the updates below because the title is read through this same translator.
    if (!localization || !localization->setLanguage(languageCode))
        return;
    if (_host)
        _host->setWindowTitle(_context->text("ui.lumoraCompactOverlay_85337c"));
    if (_surface)
        _surface->retranslate();
}

CompactOverlayApp *compactOverlayAppOf(const ManagedWindow &window)
{
    return window.findChild<CompactOverlayApp *>(QStringLiteral("compact_overlay_app"), Qt::FindDirectChildrenOnly);
}

// Not a coroutine itself: the window is looked up before the function returns, so `windows` need
// not live as long as the task. A missing window gives a finished task, which callers can await
// like any other.
QCoro::Task<void> runCompactOverlayWindow(int port, QString token, int windowId, InProcessWindowService &windows,
                                          CompactOverlayEnvironment environment)
{
    ManagedWindow *window = windows.attach(windowId);
    if (!window) {
        reportCompactOverlayStartupFailure(QStringLiteral("No window with id %1").arg(windowId));
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return runCompactOverlayWindow(port, std::move(token), window, std::move(environment));
}

// A coroutine, so the token and the environment are taken by value and live in its frame across
// the waits. The environment's clock and displays are dereferenced below and must be set.
QCoro::Task<void> runCompactOverlayWindow(int port, QString token, ManagedWindow *givenWindow,
                                          CompactOverlayEnvironment environment)
{
    std::unique_ptr<Translator> translator;
    try {
        translator = environment.makeTranslator ? environment.makeTranslator() : nullptr;
    } catch (...) {
    }
    if (!translator)
        translator = std::make_unique<CompactOverlayKeyTranslator>();

    // Becomes null if the window is deleted while the coroutine waits, so it is tested again after
    // each co_await.
    QPointer<ManagedWindow> window(givenWindow);
    if (!window) {
        reportCompactOverlayStartupFailure(QStringLiteral("No window"));
        co_return;
    }
    QPointer<CompactOverlayClient> started;
    try {
        // Named, not a temporary of the co_await: GCC destroys such
        // temporaries twice in a coroutine.
        CompactOverlayClient::Services services{*window, *environment.displays, *environment.clock,
                                                environment.supportDirectory, environment.saves};
        std::unique_ptr<CompactOverlayClient> client =
            co_await CompactOverlayClient::connect(port, token, std::move(services));
        if (!window)
            co_return; // the main window gave up on this window meanwhile
        // From here on the client goes with its window.
        client->setParent(window);
        started = client.get();
        co_await client->initializeWindow();
        if (!window || !started)
            co_return;
        client->setParent(nullptr);
        new CompactOverlayApp(*window, std::move(client), std::move(translator), environment);
    } catch (const std::exception &error) {
        reportCompactOverlayStartupFailure(exceptionText(error));
        if (started) {
            QCoro::Task<void> detached = started->shutdown();
        } else if (window) {
            try {
                // Turned off first, so that the close is not held back. A failure here is dropped,
                // the cause being reported already.
                window->setPreventClose(false);
                window->close();
            } catch (...) {
            }
        }
    }
}

void startSecondaryWindowProgram(const QStringList &arguments, InProcessWindowService &windows,
                                 const CompactOverlayEnvironment &environment)
{
    const std::optional<CompactOverlayWindowLaunch> launch = parseCompactOverlayWindowLaunch(arguments);
    if (!launch)
        return;
    // Left to run on its own; it holds its own copies of the token and the environment.
    QCoro::Task<void> running =
        runCompactOverlayWindow(launch->port, launch->token, launch->windowId, windows, environment);
}

std::unique_ptr<InProcessWindowService> makeCompactOverlayWindowService(CompactOverlayEnvironment environment)
{
    // The first callback makes the window, the same for every launch; the second runs the program
    // in it. The environment is captured by copy because the callbacks outlive this call, but its
    // clock, displays and saves are plain pointers whose objects must live on.
    return std::make_unique<InProcessWindowService>(
        [](const QStringList &) -> std::unique_ptr<ManagedWindow> {
            return std::make_unique<QtManagedWindow>(QStringLiteral("Lumora Compact Overlay"), QPoint(10, 10),
                                                     QSize(540, 680));
        },
        [environment](QStringList arguments, InProcessWindowService &windows) {
            startSecondaryWindowProgram(arguments, windows, environment);
        });
}

#include "moc_compact_overlay_window_app.cpp"
