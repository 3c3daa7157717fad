/*
 * Opens a dialog in which the user signs in to VK on an embedded page, and reports whether the
 * session is connected when it closes. open() builds the chip, buttons and body and returns the
 * route at once; show() awaits that route and turns its result into a bool. The body prepares the
 * page in a coroutine and then has the session controller inspect the session at intervals, while
 * the chip follows the controller's changed signal. Theme, clock and controller are held by
 * reference and must outlive the dialog.
 */
#include "features/music_links/presentation/vk_music_login_dialog.h"

#include "core/common/clock.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_links/application/vk_sign_in_page.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QPointer>
#include <QStackedLayout>

namespace {

// The dialog's body: the VK page once ready, a spinner before, an error over it.
class VkLoginBody final : public QWidget {
public:
    VkLoginBody(LumoraThemeScope &theme, std::function<QString(const QString &)> translate, Clock &clock,
                VkMusicBrowserSessionController &controller, VkSignInPages pages, LumoraButton *check)
        : _translate(std::move(translate)), _clock(clock), _controller(controller), _pages(std::move(pages)),
          _check(check)
    {
        setMinimumHeight(480);
        _stack = new QStackedLayout(this);
        // StackAll keeps all the stacked widgets visible at once with the current one on top, so
        // the spinner and the error are hidden and shown by hand.
        _stack->setStackingMode(QStackedLayout::StackAll);
        _spinner = new LumoraSpinner(theme, 24, 2, this);
        _stack->addWidget(_spinner);
        _error = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                LumoraTextColor::danger, this);
        _error->setWrap(true);
        _error->setAlignment(Qt::AlignCenter);
        _error->hide();
        _stack->addWidget(_error);
        // The button is made by open() and stays disabled until start() has a page; if no page can
        // be created it is never enabled.
        _check->setEnabled(false);
        // A QCoro task starts at once and runs on after its Task object is gone, so dropping the
        // result does not cancel the inspection.
        QObject::connect(_check, &LumoraButton::clicked, this, [this] { QCoro::Task<bool> t = _controller.inspect(); });
        // Last in the constructor, because start() runs right here until its first real suspension
        // and uses the widgets set up above.
        QCoro::Task<void> started = start();
    }

    ~VkLoginBody() override
    {
        // The ticks stop before the page goes, and both go before QWidget deletes the children,
        // among them the page's widget.
        _timer.reset();
        _page.reset();
    }

private:
    QCoro::Task<void> start()
    {
        // The dialog may be closed while the browser environment is being prepared. The coroutine
        // still resumes then, so it checks this pointer before touching any member.
        const QPointer<VkLoginBody> self(this);
        co_await _pages.ensureReady();
        if (!self)
            co_return;
        _page = _pages.create(this);
        // Without a page the coroutine ends here: the error replaces the spinner and no timer is
        // started.
        if (!_page) {
            showError(_translate(QStringLiteral("ui.theBrowserEnvironmentIsNotAvailable_94fec6")));
            co_return;
        }
        _stack->insertWidget(0, _page->widget());
        _stack->setCurrentWidget(_page->widget());
        _spinner->hide();
        _check->setEnabled(true);
        _page->load(_controller.site().signInPage);
        // The first inspection does not wait for the timer. After it they come every two seconds,
        // so a sign-in completed 5 seconds from now is met by the tick at about 6.
        QCoro::Task<bool> first = _controller.inspect();
        // The tick captures the controller rather than this, as it needs nothing from the body.
        VkMusicBrowserSessionController *controller = &_controller;
        _timer = _clock.periodic(std::chrono::seconds(2), [controller] { QCoro::Task<bool> t = controller->inspect(); });
    }

    void showError(const QString &text)
    {
        _spinner->hide();
        _error->setText(text);
        _error->show();
        _error->raise();
    }

    std::function<QString(const QString &)> _translate;
    Clock &_clock;
    VkMusicBrowserSessionController &_controller;
    VkSignInPages _pages;
    LumoraButton *_check;
    QStackedLayout *_stack = nullptr;
    LumoraSpinner *_spinner = nullptr;
    LumoraText *_error = nullptr;
    std::unique_ptr<VkSignInPage> _page;
    std::unique_ptr<ScheduledTimer> _timer;
};

} // namespace

// Does not wait for the user. The caller gets the route and can await its finished() for the
// result, as show() does.
VkMusicLoginDialog::Parts VkMusicLoginDialog::open(QWidget *context, LumoraThemeScope &theme,
                                                   std::function<QString(const QString &)> translate, Clock &clock,
                                                   VkMusicBrowserSessionController &controller,
                                                   VkSignInPages pages)
{
    auto *chip = new LumoraChip(theme, QString());
    const auto followSession = [chip, translate, &controller] {
        // Only the connected state counts as such; any other state shows the neutral "not
        // connected" label.
        const bool connected = controller.state() == VkMusicBrowserSessionState::connected;
        chip->setLabel(translate(connected ? QStringLiteral("ui.connected_c2f9b7") : QStringLiteral("ui.notConnected_8b02f3")));
        chip->setTone(connected ? LumoraChipTone::success : LumoraChipTone::neutral);
    };
    // The signal reports later changes only, so the chip's first label and tone are set by this
    // call. With the chip as context, the connection below ends when the chip is destroyed.
    followSession();
    QObject::connect(&controller, &VkMusicBrowserSessionController::changed, chip, followSession);
    auto *check = new LumoraButton(theme, translate(QStringLiteral("ui.checkConnection_14caef")),
                                   LumoraButtonVariant::secondary, LumoraButtonSize::medium);
    check->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    auto *done = new LumoraButton(theme, translate(QStringLiteral("ui.done_e9b450")), LumoraButtonVariant::primary,
                                  LumoraButtonSize::medium);
    done->setLeadingIcon(QStringLiteral("assets/svg/check.svg"));
    auto *note = new LumoraText(theme, translate(QStringLiteral("ui.lumoraNeverReceivesYourVKPasswordVK_7206bc")),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    note->setWrap(true);

    LumoraDialogOptions options;
    options.title = translate(QStringLiteral("ui.connectVKMusic_fe282c"));
    options.subtitle = translate(QStringLiteral("ui.signInToVKOnceInThis_f61e4b"));
    options.icon = QStringLiteral("assets/svg/music.svg");
    options.accentColor = QColor(0x6B, 0xA9, 0xF8);
    options.trailing = chip;
    // The check button goes to both the body, which enables and handles it, and the actions row,
    // which displays it.
    options.content = new VkLoginBody(theme, translate, clock, controller, std::move(pages), check);
    options.actions = new LumoraDialogActions({check, done}, note);
    options.maxWidth = 980;
    options.maxHeight = 720;
    options.expandContent = true;
    options.showCloseButton = true;
    // The frame's close button closes it as Done does.
    auto opened = std::make_shared<QPointer<LumoraDialogRoute>>();
    VkMusicBrowserSessionController *session = &controller;
    // The close handler has to be in the options before show() returns the route, so it reads the
    // route through a shared pointer filled in afterwards. Until then, or once the route is gone,
    // it does nothing. The session's state is read at the moment of closing, so a sign-in made
    // while the dialog was open counts.
    const auto closeWithSession = [opened, session] {
        if (*opened)
            (*opened)->close(QVariant(session->state() == VkMusicBrowserSessionState::connected));
    };
    options.onClose = closeWithSession;
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options), false);
    *opened = route;
    QObject::connect(done, &LumoraButton::clicked, route, closeWithSession);
    return {route};
}

QCoro::Task<bool> VkMusicLoginDialog::show(QWidget *context, LumoraThemeScope &theme,
                                           std::function<QString(const QString &)> translate, Clock &clock,
                                           VkMusicBrowserSessionController &controller, VkSignInPages pages)
{
    const Parts parts = open(context, theme, std::move(translate), clock, controller, std::move(pages));
    const std::optional<QVariant> result = co_await parts.route->finished();
    // A route that finishes without a value counts as not connected.
    co_return result && result->toBool();
}
