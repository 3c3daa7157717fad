/*
 * Shows the player page in a Qt WebEngine view and turns marked console lines of that page into
 * messages. initialize() builds the view, the page and the injected script; before it is done
 * runScript() throws, while load() and stop() do nothing. A message travels from the script's
 * postMessage to the console, through the page class to consoleLine(), which checks the secret of
 * this view and emits messageReceived. Pop-ups get windows of their own on the same profile and
 * are released together with the view.
 */
#include "features/apple_music/presentation/web_engine_apple_music_player_view.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <QRandomGenerator>

#include <memory>

namespace {

// Hands the page's marked console lines to the view.
class AppleMusicEnginePage final : public QWebEnginePage {
public:
    AppleMusicEnginePage(QWebEngineProfile *profile, WebEngineAppleMusicPlayerView *owner)
        : QWebEnginePage(profile), _owner(owner)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &sourceId) override
    {
        // The page can outlive the view object, which only hands it over for release, so lines may
        // still arrive when the owner is gone.
        if (_owner)
            _owner->consoleLine(message, sourceId);
    }
    // A pop-up (Apple's sign-in) opens in a window of its own: in this page
    // it would replace the player.
    QWebEnginePage *createWindow(WebWindowType) override { return _owner ? _owner->openPopup() : nullptr; }

private:
    QPointer<WebEngineAppleMusicPlayerView> _owner;
};

// The shim of the main frame only: a child frame never learns the secret,
// so a line it writes with the marker is not taken for a message.
QString appleMusicBridgeScript(const QString &secret)
{
    // Each line is marker, secret, colon, origin, newline and message. Values other than strings
    // are sent as JSON, and one that cannot be converted is dropped by the catch. The flag at the
    // start keeps a second run in the same document from installing the function again.
    return QStringLiteral(
               "(function(){if(window.__lumoraAppleMusicBridge)return;window.__lumoraAppleMusicBridge=true;"
               "var tag='%1'+'%2'+':';"
               "var post=function(m){try{console.info(tag+location.origin+'\\n'+"
               "(typeof m==='string'?m:JSON.stringify(m)));}catch(e){}};"
               "window.chrome=window.chrome||{};window.chrome.webview=window.chrome.webview||{};"
               "window.chrome.webview.postMessage=post;})();")
        .arg(QString::fromLatin1(WebEngineAppleMusicPlayerView::messageMarker), secret);
}

} // namespace

WebEngineAppleMusicPlayerView::WebEngineAppleMusicPlayerView()
{
    // Four 32-bit numbers fill the 16 bytes, which become 32 hex digits. Each view draws its own
    // secret from the system's random source.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    _secret = QString::fromLatin1(bytes.toHex());
}

WebEngineAppleMusicPlayerView::~WebEngineAppleMusicPlayerView()
{
    for (const QPointer<QWebEngineView> &popup : std::as_const(_popups)) {
        // A pop-up the user has closed has deleted itself and left a null pointer here.
        if (popup)
            WebviewEnvironmentBootstrap::releaseView(popup);
    }
    // The controller drops this view also from the page's own signals
    // (a failed load reloads the player): the page goes once the event
    // loop turns, and its renderer process with it.
    if (_view) {
        // Cut first, so that a load ending while the page waits for its release cannot emit from
        // an object being destroyed.
        _view->page()->disconnect(this);
        WebviewEnvironmentBootstrap::releaseView(_view);
    }
}

QWebEnginePage *WebEngineAppleMusicPlayerView::openPopup()
{
    // A null page makes the web engine refuse the pop-up.
    if (!_view)
        return nullptr;
    // On the player's profile, so a sign-in there counts for the player.
    auto *window = new QWebEngineView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("appleMusicPopup"));
    window->setWindowTitle(QStringLiteral("Apple Music"));
    auto *page = new QWebEnginePage(_view->page()->profile(), window);
    window->setPage(page);
    connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    connect(page, &QWebEnginePage::titleChanged, window, [window](const QString &title) {
        // A page without a usable title keeps the window's previous one.
        if (!title.trimmed().isEmpty())
            window->setWindowTitle(title);
    });
    window->resize(520, 720);
    // Entries of closed windows are dropped here, so the list does not grow with each pop-up.
    _popups.removeAll(nullptr);
    _popups.append(window);
    window->show();
    return page;
}

QList<QWidget *> WebEngineAppleMusicPlayerView::popupWindows() const
{
    QList<QWidget *> open;
    for (const QPointer<QWebEngineView> &popup : _popups) {
        if (popup)
            open.append(popup.data());
    }
    return open;
}

QCoro::Task<void> WebEngineAppleMusicPlayerView::initialize(QColor background)
{
    // The view may be destroyed while the environment starts, so no member may be touched after
    // the wait without this check.
    const QPointer<WebEngineAppleMusicPlayerView> self(this);
    co_await WebviewEnvironmentBootstrap::ensureReady();
    if (!self)
        co_return;
    QWebEngineProfile *profile = WebviewEnvironmentBootstrap::profile();
    if (!profile)
        throw StateError(QStringLiteral("The embedded web view is not available."));
    auto *view = new QWebEngineView;
    auto *page = new AppleMusicEnginePage(profile, this);
    page->setParent(view);
    page->setBackgroundColor(background);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("lumora-apple-music-bridge"));
    // The script has to run before the page's own scripts, which may post at once, and in their
    // world, since objects set in an isolated world are invisible to them.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    bridge.setSourceCode(appleMusicBridgeScript(_secret));
    page->scripts().insert(bridge);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // Query and user info are cut from the address, so they do not end up in the error text.
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        if (!ok)
            Q_EMIT loadFailed(page->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) +
                              QStringLiteral(" could not be loaded"));
    });
    // Set last: isInitialized() turns true only when the page, its script and its signals are in
    // place.
    _view = view;
}

// Lines without the full tag are ordinary console output and are ignored. The tag has 19 + 32 + 1
// = 52 characters; with the newline at 70, the origin is the 18 characters from 52 and the message
// starts at 71.
void WebEngineAppleMusicPlayerView::consoleLine(const QString &line, const QString &)
{
    const QString tag = QString::fromLatin1(messageMarker) + _secret + QLatin1Char(':');
    if (!line.startsWith(tag))
        return;
    const qsizetype newline = line.indexOf(QLatin1Char('\n'), tag.size());
    // Without the newline, origin and message cannot be told apart, so the line is dropped.
    if (newline < 0)
        return;
    Q_EMIT messageReceived(line.mid(newline + 1), QUrl(line.mid(tag.size(), newline - tag.size())));
}

void WebEngineAppleMusicPlayerView::load(const QUrl &address)
{
    if (_view)
        _view->load(address);
}

QCoro::Task<void> WebEngineAppleMusicPlayerView::runScript(QString script)
{
    if (!_view)
        throw StateError(QStringLiteral("The Apple Music player is not open."));
    // The callback comes after this function has suspended. The script's return value is ignored;
    // the wait only tells that it has run.
    Completion done;
    _view->page()->runJavaScript(script, [done](const QVariant &) { done.complete(); });
    co_await done.wait();
}

void WebEngineAppleMusicPlayerView::stop()
{
    if (_view)
        _view->stop();
}

QWidget *WebEngineAppleMusicPlayerView::widget() const { return _view.data(); }

bool WebEngineAppleMusicPlayerView::isInitialized() const { return !_view.isNull(); }

#include "moc_web_engine_apple_music_player_view.cpp"
