/*
 * Owns the session controller and the card that displays it, and runs the sign-in as a coroutine.
 * signIn() suspends while the dialog is open and then has the controller check the session again.
 * It can still be suspended when the section is destroyed, hence the lifetime token and the fixed
 * teardown order in the destructor.
 */
#include "features/music_links/presentation/vk_music_session_section.h"

#include "features/music_links/application/vk_browser_cookies.h"
#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_links/presentation/vk_music_login_dialog.h"
#include "features/music_links/presentation/vk_music_session_card.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"

#include <QVBoxLayout>

// The controller refers to *_cookies, so cookies must not be null, and _cookies must stay declared
// before _session.
VkMusicSessionSection::VkMusicSessionSection(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                                             Clock &clock, std::unique_ptr<VkBrowserCookies> cookies,
                                             VkSignInPages signInPages, VkMusicSite site, QWidget *parent)
    : QWidget(parent), _theme(theme), _translate(std::move(translate)), _clock(clock), _cookies(std::move(cookies)),
      _signInPages(std::move(signInPages)),
      _session(std::make_unique<VkMusicBrowserSessionController>(*_cookies, std::move(site)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VkMusicBrowserSessionController *session = _session.get();
    _card = new VkMusicSessionCard(
        theme, _translate, *session,
        [this] {
            // A QCoro task starts at once and runs on after its object is dropped, so the click
            // handler does not wait for the dialog.
            QCoro::Task<void> signingIn = signIn();
            Q_UNUSED(signingIn);
        },
        [session] {
            QCoro::Task<void> signingOut = session->disconnect();
            Q_UNUSED(signingOut);
        },
        this);
    layout->addWidget(_card);
    QCoro::Task<void> checking = _session->refresh();
    Q_UNUSED(checking);
}

VkMusicSessionSection::~VkMusicSessionSection()
{
    // Work still waiting on the dialog or the browser profile ends without
    // touching the page; the dialog, which works on the session, goes first.
    _lifetime.dispose();
    delete _dialog.data();
    _session->dispose();
    // Deleted by hand because the card refers to the controller. Left to QWidget's child cleanup,
    // it would go only after _session had been destroyed.
    delete _card;
    _card = nullptr;
}

QCoro::Task<void> VkMusicSessionSection::signIn()
{
    if (_dialog && !_dialog->isClosed())
        co_return;
    // Taken before the wait: afterwards this object may be gone, and only the local token can
    // tell.
    const LifetimeToken alive = _lifetime.token();
    _dialog = VkMusicLoginDialog::open(this, _theme, _translate, _clock, *_session, _signInPages).route;
    auto closing = _dialog->finished();
    co_await closing;
    if (!alive)
        co_return;
    co_await _session->refresh();
}

#include "moc_vk_music_session_section.cpp"
