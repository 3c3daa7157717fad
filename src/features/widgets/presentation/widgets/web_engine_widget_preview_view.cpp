/*
 * Shows a widget preview page in a Qt WebEngine view and carries JSON text between that page and
 * the host. initialize() must run first: it builds the view, page, channel and bridge and
 * registers the two scripts that later documents start with. loadHtml() then brings in the page,
 * through the page scheme handler when there is one and inline otherwise. What the page posts
 * leaves through the bridge as webMessage, and postWebMessage() goes the opposite way. dispose()
 * and the destructor share releaseView(), after which the setters do nothing and loading or
 * posting throws.
 */
#include "features/widgets/presentation/widgets/web_engine_widget_preview_view.h"

#include "core/common/lumora_exception.h"
#include "ui/webview/webview_environment_bootstrap.h"
#include "ui/webview/webview_page_scheme_handler.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <QCoroSignal>

// The host's end of the page bridge: the page calls post() with JSON text,
// the host emits message() with JSON text.
class WebEnginePreviewBridge final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Invokable, so that the channel exposes it to the page's script as host.post().
    Q_INVOKABLE void post(const QString &json) { Q_EMIT posted(json); }

Q_SIGNALS:
    void message(const QString &json);
    void posted(const QString &json);
};

namespace {

// Makes window.lumoraWebView exist before the page's scripts run: posts
// wait until the channel is connected, host messages reach every listener
// as {data: <parsed JSON>}.
const char *previewBridgeScript = R"JS((function () {
  'use strict';
  if (window.lumoraWebView) return;
  var listeners = [];
  var waiting = [];
  var host = null;
  window.lumoraWebView = Object.freeze({
    postMessage: function (message) {
      var text = typeof message === 'string' ? message : JSON.stringify(message);
      if (host) host.post(text); else waiting.push(text);
    },
    addEventListener: function (type, listener) {
      if (type === 'message' && typeof listener === 'function') listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var index = listeners.indexOf(listener);
      if (type === 'message' && index >= 0) listeners.splice(index, 1);
    }
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.lumoraHost;
    host.message.connect(function (text) {
      var data;
      try { data = JSON.parse(text); } catch (error) { data = text; }
      listeners.slice().forEach(function (listener) { listener({ data: data }); });
    });
    waiting.splice(0).forEach(function (text) { host.post(text); });
  });
})();)JS";

// Reads the script that defines QWebChannel from Qt's own resources, and throws StateError when it
// cannot be opened.
QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The web channel library is missing."));
    return QString::fromUtf8(file.readAll());
}

} // namespace

WebEngineWidgetPreviewView::WebEngineWidgetPreviewView(QObject *parent) : WidgetPreviewWebView(parent) {}

WebEngineWidgetPreviewView::~WebEngineWidgetPreviewView()
{
    // Wherever the canvas has put the view, it goes with this object.
    releaseView();
}

// Withdraws the published page, cuts the signals to this object, then hands the view over. The
// page is a child of the view, the channel of the page and the bridge of the channel, so none of
// them is deleted here; clearing the pointers makes isInitialized() false and a second call
// harmless.
void WebEngineWidgetPreviewView::releaseView()
{
    withdrawPage();
    if (_page)
        _page->disconnect(this);
    if (_bridge)
        _bridge->disconnect(this);
    _bridge = nullptr;
    _channel = nullptr;
    _page = nullptr;
    if (_view)
        WebviewEnvironmentBootstrap::releaseView(_view);
    _view = nullptr;
}

QCoro::Task<void> WebEngineWidgetPreviewView::initialize()
{
    QWebEngineProfile *profile = WebviewEnvironmentBootstrap::profile();
    if (!profile)
        throw StateError(QStringLiteral("The web engine is not available."));
    // Read before anything is built: if it throws, _page is still null and the object counts as
    // uninitialized.
    const QString library = webChannelLibrary();
    _view = new QWebEngineView;
    _page = new QWebEnginePage(profile, _view);
    _view->setPage(_page);
    _view->setAttribute(Qt::WA_TranslucentBackground);
    _channel = new QWebChannel(_page);
    _bridge = new WebEnginePreviewBridge(_channel);
    // The name must match channel.objects.lumoraHost in the bridge script.
    _channel->registerObject(QStringLiteral("lumoraHost"), _bridge);
    _page->setWebChannel(_channel);
    // The library goes in ahead of the bridge script, which calls its QWebChannel constructor.
    addScript(QStringLiteral("lumora-web-channel"), library);
    addScript(QStringLiteral("lumora-preview-bridge"), QString::fromUtf8(previewBridgeScript));
    connect(_bridge, &WebEnginePreviewBridge::posted, this, [this](const QString &json) { Q_EMIT webMessage(json); });
    connect(_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                Q_EMIT loadError(QStringLiteral("renderProcessTerminated"));
            });
    co_return;
}

void WebEngineWidgetPreviewView::addScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    // The counter keeps names distinct: initialize() uses up 1 and 2, so the first script added
    // afterwards becomes lumora-document-script3.
    script.setName(name + QString::number(++_scripts));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's own scripts run in; in an isolated world they would not
    // see window.lumoraWebView.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    _page->scripts().insert(script);
}

void WebEngineWidgetPreviewView::denyPopupWindows()
{
    // A plain QWebEnginePage opens no window for window.open and target links.
    if (_page)
        _page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void WebEngineWidgetPreviewView::setDefaultContextMenusEnabled(bool enabled)
{
    if (_view)
        _view->setContextMenuPolicy(enabled ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void WebEngineWidgetPreviewView::setBackgroundColor(const QColor &color)
{
    if (_page)
        _page->setBackgroundColor(color);
}

void WebEngineWidgetPreviewView::addScriptOnDocumentCreated(const QString &script)
{
    if (_page)
        addScript(QStringLiteral("lumora-document-script"), script);
}

// Finishes once the load has ended or the page or this object has gone. The size limit, 2097152 -
// 65536 = 2031616, applies only without a scheme handler.
QCoro::Task<void> WebEngineWidgetPreviewView::loadHtml(const QString &html)
{
    if (!_page)
        throw StateError(QStringLiteral("The preview web view is not initialized."));
    WebviewPageSchemeHandler *pages = WebviewEnvironmentBootstrap::pages();
    // Counted in UTF-16 units, at most the UTF-8 bytes of an ASCII page.
    if (!pages && html.size() > maxInlinePageBytes)
        throw WidgetPreviewPageRefused(html.toUtf8().size());
    // Both can be destroyed while the coroutine is suspended, so they are tracked by guarded
    // pointers and tested after each resume.
    QPointer<QWebEnginePage> page = _page;
    QPointer<WebEngineWidgetPreviewView> self = this;
    std::optional<bool> finished;
    // Connected before the load starts, so that an early result is not missed. The lambda writes
    // into this coroutine's frame, hence the disconnect below.
    const auto connection =
        connect(page, &QWebEnginePage::loadFinished, this, [&finished](bool ok) { finished = ok; });
    if (pages) {
        // Through the page scheme: any size the engine can show.
        const QUrl previous = _published;
        // The new page is published before the old one is withdrawn, so _published does not name a
        // withdrawn page at any point.
        _published = pages->publish(html);
        if (!previous.isEmpty())
            pages->withdraw(previous);
        page->load(_published);
    } else {
        page->setHtml(html, QUrl(QStringLiteral("https://preview.lumora.invalid/")));
    }
    while (self && page && !finished)
        co_await qCoro(page.data(), &QWebEnginePage::loadFinished);
    if (!self)
        co_return;
    // An empty result means the page went away before finishing, which is not reported; only an
    // explicit false becomes loadError.
    disconnect(connection);
    if (finished && !*finished)
        Q_EMIT loadError(QStringLiteral("loadFailed"));
}

void WebEngineWidgetPreviewView::withdrawPage()
{
    if (_published.isEmpty())
        return;
    if (WebviewPageSchemeHandler *pages = WebviewEnvironmentBootstrap::pages())
        pages->withdraw(_published);
    // Cleared even when there is no handler left, so the same address is not withdrawn twice.
    _published = QUrl();
}

QCoro::Task<void> WebEngineWidgetPreviewView::postWebMessage(const QString &json)
{
    if (!_bridge)
        throw StateError(QStringLiteral("The preview web view is not initialized."));
    // Completes as soon as the signal is emitted, without waiting for the page to receive the
    // text.
    Q_EMIT _bridge->message(json);
    co_return;
}

void WebEngineWidgetPreviewView::stop()
{
    if (_page)
        _page->triggerAction(QWebEnginePage::Stop);
}

QCoro::Task<void> WebEngineWidgetPreviewView::dispose()
{
    releaseView();
    co_return;
}

QWidget *WebEngineWidgetPreviewView::widget() const { return _view.data(); }

#include "moc_web_engine_widget_preview_view.cpp"
#include "web_engine_widget_preview_view.moc"
