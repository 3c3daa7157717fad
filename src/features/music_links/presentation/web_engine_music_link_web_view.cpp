#include "features/music_links/presentation/web_engine_music_link_web_view.h"

#include "core/common/lumora_exception.h"
#include "features/music_links/application/music_link_page_scripts.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

// Gives the requests of one page a user agent of their own (the profile's
// stays as it is for every other page).
class MusicLinkUserAgentInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    QByteArray userAgent;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!userAgent.isEmpty())
            info.setHttpHeader("User-Agent", userAgent);
    }
};

// Where a pop-up wants to go: a page that is never shown and loads
// nothing; its first navigation names the address, which it hands on.
class MusicLinkPopupProbe final : public QWebEnginePage {
public:
    MusicLinkPopupProbe(QWebEngineProfile *profile, QObject *parent, std::function<void(const QUrl &)> onAddress)
        : QWebEnginePage(profile, parent), _onAddress(std::move(onAddress))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && _onAddress) {
            const auto onAddress = std::exchange(_onAddress, nullptr);
            onAddress(url);
            deleteLater();
        }
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    std::function<void(const QUrl &)> _onAddress;
};

class MusicLinkWebEnginePage final : public QWebEnginePage {
public:
    MusicLinkWebEnginePage(QWebEngineProfile *profile, WebEngineMusicLinkWebView *owner)
        : QWebEnginePage(profile, owner),
          _owner(owner),
          _documentMark(QStringLiteral("\u0001lumora-top-document:")
                        + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)))
    {
        // Every new top document says so first, from a world of its own the
        // page cannot read: the navigation that made it has committed.
        QWebEngineScript mark;
        mark.setName(QStringLiteral("lumora-top-document"));
        mark.setSourceCode(QStringLiteral("console.debug(\"\\u0001%1\");").arg(_documentMark.mid(1)));
        mark.setInjectionPoint(QWebEngineScript::DocumentCreation);
        mark.setWorldId(QWebEngineScript::ApplicationWorld);
        mark.setRunsOnSubFrames(false);
        scripts().insert(mark);
        // A load that has ended takes no more redirects.
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                _acceptedLoadRunning = false;
        });
    }

    std::function<void(const QString &)> onMessage;
    std::function<bool(const QUrl &)> pageRule;

protected:
    // The top document goes only where the rule allows (a frame's
    // top.location, a link or form aimed at the top, the page's own
    // location changes). Qt WebEngine tells a client redirect (a
    // location.replace, a meta refresh) by the same type as a server's; a
    // server redirects only before the navigation commits. So only a
    // redirect while a navigation the rule accepted loads and has made no
    // document yet goes ahead unchecked; any other meets the rule as a
    // navigation of its own. Child frames navigate as they like: they never
    // speak for the request.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        const bool serverRedirect = type == NavigationTypeRedirect && _acceptedLoadRunning && !_acceptedLoadCommitted;
        if (isMainFrame && pageRule && !serverRedirect) {
            if (!pageRule(url))
                return false;
            _acceptedLoadRunning = true;
            _acceptedLoadCommitted = false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        if (message == _documentMark) {
            _acceptedLoadCommitted = true;
            return;
        }
        static const QString marker = QString::fromUtf8(MusicLinkPageScripts::messageMarker);
        if (onMessage && message.startsWith(marker))
            onMessage(message.mid(marker.size()));
    }
    // A pop-up takes this same page when the rule allows its address; the
    // probe learns the address without loading anything. One probe at a time.
    QWebEnginePage *createWindow(WebWindowType) override
    {
        if (_popup)
            _popup->deleteLater();
        const QPointer<MusicLinkWebEnginePage> self(this);
        _popup = new MusicLinkPopupProbe(profile(), this, [self](const QUrl &address) {
            if (!self || !self->pageRule || !self->pageRule(address))
                return;
            // After the probe's navigation has been answered, not inside it.
            QMetaObject::invokeMethod(
                self,
                [self, address] {
                    if (self && self->pageRule && self->pageRule(address))
                        self->load(address);
                },
                Qt::QueuedConnection);
        });
        return _popup;
    }

private:
    WebEngineMusicLinkWebView *_owner;
    QPointer<MusicLinkPopupProbe> _popup;
    // What the top document's own script says once it exists.
    const QString _documentMark;
    // A top-document navigation the rule accepted is loading, and has made
    // its document.
    bool _acceptedLoadRunning = false;
    bool _acceptedLoadCommitted = false;
};

// Script results by call number, completed from the engine's callbacks.
struct WebEngineMusicLinkWebView::ScriptResults {
    QHash<int, std::pair<Completion, std::shared_ptr<Json>>> pending;
};

WebEngineMusicLinkWebView::WebEngineMusicLinkWebView(QWebEngineProfile *profile, QObject *parent)
    : MusicLinkWebView(parent), _profile(profile), _results(std::make_shared<ScriptResults>())
{
}

WebEngineMusicLinkWebView::~WebEngineMusicLinkWebView()
{
    // The view and its page go with this object, wherever the surface has
    // put the view.
    releasePage();
    const auto pending = std::exchange(_results->pending, {});
    for (const auto &entry : pending)
        entry.first.fail(std::make_exception_ptr(StateError(QStringLiteral("The web view was disposed."))));
}

QCoro::Task<void> WebEngineMusicLinkWebView::initialize()
{
    if (_view)
        co_return;
    if (!_profile)
        throw StateError(QStringLiteral("The web view environment is not available."));
    _view = new QWebEngineView();
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    _view->setAttribute(Qt::WA_TransparentForMouseEvents);
    _view->setFocusPolicy(Qt::NoFocus);
    _page = new MusicLinkWebEnginePage(_profile, this);
    _page->onMessage = [this](const QString &text) { Q_EMIT pageMessage(text); };
    _interceptor = std::make_unique<MusicLinkUserAgentInterceptor>();
    _page->setUrlRequestInterceptor(_interceptor.get());
    _page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    _page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    connect(_page, &QWebEnginePage::urlChanged, this, &MusicLinkWebView::addressChanged);
    connect(_page, &QWebEnginePage::loadFinished, this, &MusicLinkWebView::pageLoaded);
    connect(_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            Q_EMIT loadError(info.errorString().isEmpty() ? QString::number(info.errorCode()) : info.errorString());
    });
    _view->setPage(_page);
    co_return;
}

bool WebEngineMusicLinkWebView::isInitialized() const { return _view && _page; }

void WebEngineMusicLinkWebView::setPageRule(std::function<bool(const QUrl &)> allows)
{
    if (_page)
        _page->pageRule = std::move(allows);
}

QUrl WebEngineMusicLinkWebView::address() const { return _page ? _page->url() : QUrl(); }

void WebEngineMusicLinkWebView::setBackgroundColor(QColor color)
{
    if (_page)
        _page->setBackgroundColor(color);
}

void WebEngineMusicLinkWebView::setUserAgent(const QString &userAgent)
{
    if (_interceptor)
        _interceptor->userAgent = userAgent.toUtf8();
}

void WebEngineMusicLinkWebView::setLayoutSize(QSize size)
{
    if (_view)
        _view->setFixedSize(size);
}

void WebEngineMusicLinkWebView::addDocumentScript(const QString &source, bool childFrames)
{
    if (!_page)
        return;
    QWebEngineScript script;
    script.setName(QStringLiteral("lumora-%1").arg(_page->scripts().count()));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(childFrames);
    _page->scripts().insert(script);
}

QCoro::Task<void> WebEngineMusicLinkWebView::load(QUrl url)
{
    if (!_page)
        throw StateError(QStringLiteral("The web view is not initialized."));
    Completion loaded;
    QMetaObject::Connection finished
        = connect(_page, &QWebEnginePage::loadFinished, this, [loaded](bool) {
              if (!loaded.isSettled())
                  loaded.complete();
          });
    _page->load(url);
    const QPointer<WebEngineMusicLinkWebView> self(this);
    co_await loaded.wait();
    if (self)
        disconnect(finished);
}

QCoro::Task<Json> WebEngineMusicLinkWebView::runScript(QString source)
{
    if (!_page)
        throw StateError(QStringLiteral("The web view is not initialized."));
    const int id = ++_scriptCount;
    Completion done;
    auto result = std::make_shared<Json>(nullptr);
    _results->pending.insert(id, {done, result});
    const std::weak_ptr<ScriptResults> results = _results;
    _page->runJavaScript(source, QWebEngineScript::MainWorld, [results, id](const QVariant &value) {
        const std::shared_ptr<ScriptResults> live = results.lock();
        // A page disposed meanwhile has failed its scripts already.
        if (!live || !live->pending.contains(id))
            return;
        const auto entry = live->pending.take(id);
        if (entry.first.isSettled())
            return;
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isObject() || json.isArray()) {
            try {
                *entry.second = parseJson(json.isObject() ? QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)
                                                          : QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
            } catch (...) {
            }
        } else if (json.isBool()) {
            *entry.second = json.toBool();
        } else if (json.isDouble()) {
            *entry.second = json.toDouble();
        } else if (json.isString()) {
            *entry.second = toJsonString(json.toString());
        }
        entry.first.complete();
    });
    co_await done.wait();
    co_return Json(*result);
}

QCoro::Task<void> WebEngineMusicLinkWebView::stop()
{
    if (_page)
        _page->triggerAction(QWebEnginePage::Stop);
    co_return;
}

QCoro::Task<void> WebEngineMusicLinkWebView::dispose()
{
    const auto pending = std::exchange(_results->pending, {});
    for (const auto &entry : pending)
        entry.first.fail(std::make_exception_ptr(StateError(QStringLiteral("The web view was disposed."))));
    releasePage();
    co_return;
}

void WebEngineMusicLinkWebView::releasePage()
{
    if (_page) {
        // The interceptor is this object's: the page must not call it later.
        _page->setUrlRequestInterceptor(nullptr);
        _page->onMessage = nullptr;
        _page->pageRule = nullptr;
        _page->disconnect(this);
    }
    if (_view)
        WebviewEnvironmentBootstrap::releaseView(_view);
    else
        delete _page;
    _page = nullptr;
    _view = nullptr;
}

QWidget *WebEngineMusicLinkWebView::widget() const { return _view; }

MusicLinkWebViews webEngineMusicLinkWebViews()
{
    return {&WebviewEnvironmentBootstrap::ensureReady,
            [] { return std::make_unique<WebEngineMusicLinkWebView>(WebviewEnvironmentBootstrap::profile()); }};
}

#include "moc_web_engine_music_link_web_view.cpp"
