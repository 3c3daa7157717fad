/*
 * Downloads the parts of a hosted widget renderer over HTTP and joins them into one HTML string.
 * pageFor puts a time limit around loadPage and turns exceptions into an empty result plus a
 * diagnostic line. loadPage checks the two manifests before it downloads any script or style
 * sheet, gathers further theme styles for two widget kinds, and hands the texts to pageShell. The
 * coroutines that go on using the object after a wait hold a token of the shared _lifetime guard
 * and test it first, because the provider may be destroyed while a request is pending.
 */
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/net/http_client.h"
#include "features/widgets/domain/widget_theme_config.h"

#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <typeinfo>

namespace {

// The whole page load has run out of time.
class RendererPageTimeout : public LumoraException {
public:
    // Raised by the time limit in pageFor and caught in the same method, so callers see an empty
    // page instead of this type.
    RendererPageTimeout() : LumoraException(QStringLiteral("The renderer page took too long.")) {}
    QString toString() const override { return QStringLiteral("TimeoutException"); }
};

// Percent-encoding also covers the slash, so a value stays one path segment: "a/b" becomes
// "a%2Fb".
QString encodedAssetSegment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The manifest's field, or null when it has none.
const Json &manifestField(const Json &manifest, const char *key)
{
    // Static, because the function returns a reference that must outlive the call. A found field
    // refers into the manifest itself, so the manifest must outlive that reference too.
    static const Json none;
    const auto found = manifest.find(key);
    return found == manifest.end() ? none : *found;
}

// The field is the integer `expected` (a real such as 1.0 is not a version).
bool hasManifestVersion(const Json &manifest, const char *key, qint64 expected)
{
    const Json &version = manifestField(manifest, key);
    // The allowed range is expected..expected, so the conversion yields a value just for an exact
    // match: with 1 expected, 2 lies outside 1..1 and is refused.
    return isJsonInteger(version) && jsonInteger(version, expected, expected, OutOfRange::refuse).has_value();
}

// A theme manifest of the theme API version that lists the widget kind.
bool themeManifestFits(const Json &manifest, const QString &widgetType, qint64 themeApiVersion)
{
    const Json &supported = manifestField(manifest, "supportedWidgetTypes");
    // A missing list arrives here as null and fails the array test before the search starts. The
    // kind is wrapped in Json so that it is compared with the entries as a JSON string, case
    // included.
    return hasManifestVersion(manifest, "themeApiVersion", themeApiVersion) && supported.is_array()
           && std::find(supported.begin(), supported.end(), Json(widgetType)) != supported.end();
}

// Style text placed in a style element cannot end it early.
QString escapeStyleText(const QString &text)
{
    // HTML ends a style element at its closing tag in any letter case, hence the option. In CSS
    // the written "\/" is an escaped slash, so a string that held the text keeps its meaning.
    static const QRegularExpression closing(QStringLiteral("</style"), QRegularExpression::CaseInsensitiveOption);
    QString escaped = text;
    return escaped.replace(closing, QStringLiteral("<\\/style"));
}

// The argument must already be a complete JavaScript string literal, since it lands directly
// inside JSON.parse(...). The single arg call does not scan the inserted text again, so a "%1"
// inside a theme's CSS stays as it is. In the script, mounting comes first and a failure there
// ends the run before any connection is opened. applyTheme runs before renderer.receive, so a
// frame is handled with its theme already in place. Without a bootstrap object on the window the
// mode is browserSource.
QString rendererBootstrapScript(const QString &themeStylesLiteral)
{
    // The page speaks the runtime protocol: over a WebSocket to the local
    // host in a browser source, over the embedded web view's bridge
    // (window.lumoraWebView: postMessage and "message" events) in the preview.
    return QStringLiteral(R"JS((function () {
  'use strict';
  var themeStyles = JSON.parse(%1);
  var root = document.getElementById('lumora-widget-root');
  var boot = window.__LUMORA_RUNTIME_BOOTSTRAP__;
  var mode = boot && boot.mode ? String(boot.mode) : 'browserSource';
  var bridge = window.lumoraWebView;
  function applyTheme(frame) {
    if (!frame || (frame.type !== 'welcome' && frame.type !== 'themeUpdate') || !frame.theme) return;
    var id = frame.theme.themeId;
    if (typeof id === 'string' && Object.prototype.hasOwnProperty.call(themeStyles, id)) {
      var style = document.getElementById('lumora-theme-css');
      if (style) style.textContent = themeStyles[id];
    }
  }
  function report(type, error) {
    if (mode !== 'preview' || !bridge || typeof bridge.postMessage !== 'function') return;
    var message = error && error.message ? error.message : (error != null ? String(error) : 'Renderer failure');
    bridge.postMessage({ type: type, message: message });
  }
  var renderer;
  try {
    var api = window.LumoraWidgetRenderer;
    if (!api || typeof api.mount !== 'function') throw new Error('Renderer mount API is unavailable');
    renderer = api.mount(root);
    if (!renderer || typeof renderer.receive !== 'function') throw new Error('Renderer receive API is unavailable');
  } catch (error) {
    root.setAttribute('data-runtime-state', 'error');
    report('rendererError', error);
    return;
  }
  function receive(raw) {
    var frame;
    try {
      frame = typeof raw === 'string' ? JSON.parse(raw) : raw;
      applyTheme(frame);
      renderer.receive(frame);
    } catch (error) {
      report('rendererMessageError', error);
    }
    return frame;
  }
  if (mode === 'preview') {
    if (bridge && typeof bridge.addEventListener === 'function') {
      bridge.addEventListener('message', function (event) { receive(event.data); });
      bridge.postMessage({ type: 'rendererReady', protocolVersion: 1 });
    }
    return;
  }
  var segments = window.location.pathname.split('/');
  var instanceId = '';
  try { instanceId = decodeURIComponent(segments[segments.length - 1] || ''); } catch (error) { instanceId = ''; }
  var accessKey = new URLSearchParams(window.location.hash.replace(/^#/, '')).get('key') || '';
  if (!instanceId || !accessKey) {
    root.setAttribute('data-runtime-state', 'error');
    return;
  }
  // A browser source stays open for hours: when the desktop restarts or
  // closes the socket for a reason that passes, the page comes back by
  // itself, waiting 1 s, then twice as long each time up to 30 s; a welcome
  // starts the wait over. A refused key (4401), a page the desktop cannot
  // talk to (4400) or a deleted widget (4404) stays closed; a key the
  // running account does not have now (4410) is tried again.
  // Every connection starts with the whole picture (welcome, state, chat
  // history): once the renderer has shown frames, it is told "reset" before
  // the first frame of the next connection, so nothing shows twice.
  var retryDelayMs = 1000;
  var framesShown = false;
  function connect() {
    root.setAttribute('data-runtime-state', 'connecting');
    var socket = new WebSocket('ws://' + window.location.host + '/widget-runtime');
    var firstFrame = true;
    socket.onopen = function () {
      socket.send(JSON.stringify({ type: 'hello', protocolVersion: 1, instanceId: instanceId, accessKey: accessKey }));
    };
    socket.onmessage = function (event) {
      if (firstFrame && framesShown) receive({ type: 'reset', protocolVersion: 1 });
      firstFrame = false;
      framesShown = true;
      var frame = receive(event.data);
      if (frame && frame.type === 'welcome') retryDelayMs = 1000;
    };
    socket.onclose = function (event) {
      if (event.code === 4400 || event.code === 4401 || event.code === 4404) {
        root.setAttribute('data-runtime-state', 'error');
        return;
      }
      root.setAttribute('data-runtime-state', 'disconnected');
      setTimeout(connect, retryDelayMs);
      retryDelayMs = Math.min(retryDelayMs * 2, 30000);
    };
    socket.onerror = function () { root.setAttribute('data-runtime-state', 'error'); };
  }
  connect();
})();)JS")
        .arg(themeStylesLiteral);
}

} // namespace

// The clock is kept by reference and must outlive the provider.
HostedWidgetRendererAssetProvider::HostedWidgetRendererAssetProvider(QUrl bootstrapAddress, DiagnosticSink diagnostic,
                                                                     Clock &clock)
    : _bootstrapAddress(std::move(bootstrapAddress)), _diagnostic(std::move(diagnostic)), _clock(clock),
      _http(std::make_unique<HttpClient>())
{
}

HostedWidgetRendererAssetProvider::~HostedWidgetRendererAssetProvider()
{
    // The guard goes first, so a coroutine that resumes because the client closes finds its token
    // false and leaves the members alone.
    _lifetime.dispose();
    _http->close();
}

QString HostedWidgetRendererAssetProvider::escapeScriptText(const QString &text)
{
    // In a JavaScript string "\/" means "/", so a literal that held the closing tag keeps its
    // value while the HTML parser no longer sees the tag. The replacement is lower case whatever
    // the input was: "</SCRIPT" becomes "<\/script".
    static const QRegularExpression closing(QStringLiteral("</script"), QRegularExpression::CaseInsensitiveOption);
    QString escaped = text;
    return escaped.replace(closing, QStringLiteral("<\\/script"));
}

// The path is tested twice, as written and after resolving, because dot segments take effect only
// in the resolved address. With a base path of "/app/", "assets/a.js" gives "/app/assets/a.js" and
// passes, while "../a.js" gives "/a.js" and is refused.
std::optional<QUrl> HostedWidgetRendererAssetProvider::assetAddress(const Json &path) const
{
    // This also catches the null that manifestField returns for a missing entry.
    if (!path.is_string())
        return std::nullopt;
    const QString text = jsonStringValue(path);
    // A text that starts with two slashes names another host, and an empty one would resolve to
    // the base address itself.
    if (text.isEmpty() || text.startsWith(QStringLiteral("//")))
        return std::nullopt;
    // Strict mode reports malformed text as invalid instead of repairing it.
    const QUrl relative(text, QUrl::StrictMode);
    if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.authority().isEmpty())
        return std::nullopt;
    const QUrl base = baseAddress();
    const QUrl resolved = base.resolved(relative);
    // The base path ends in a slash because it was resolved against ".", so the prefix test
    // compares whole folder names: "/application/a.js" does not pass for "/app/".
    if (resolved.scheme() != base.scheme() || resolved.host() != base.host() || resolved.port() != base.port()
        || !resolved.path().startsWith(base.path()))
        return std::nullopt;
    return resolved;
}

// Parameters are taken by value because a coroutine can outlive its caller's arguments. A status
// other than 200 and a malformed body both give an empty result, while an exception from the
// request itself passes on to the caller. No member is used after the wait, so no lifetime token
// is needed here.
QCoro::Task<std::optional<Json>> HostedWidgetRendererAssetProvider::fetchJson(QUrl address, bool noCache)
{
    QNetworkRequest request(address);
    // This limit is about a stalled transfer: Qt aborts when no bytes move for that long. A slow
    // but steady download can last longer, and the page limit in pageFor covers that case.
    request.setTransferTimeout(fetchTimeoutMs);
    if (noCache)
        request.setRawHeader("Cache-Control", "no-cache");
    const HttpResponse response = co_await _http->send(request, "GET");
    if (response.statusCode != 200)
        co_return std::nullopt;
    try {
        co_return parseJson(response.body);
    } catch (const FormatException &) {
        co_return std::nullopt;
    }
}

// Works like fetchJson without the parsing. An empty body with status 200 still counts as a
// result, so an empty style sheet does not stop the page.
QCoro::Task<std::optional<QString>> HostedWidgetRendererAssetProvider::fetchText(QUrl address)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(fetchTimeoutMs);
    request.setRawHeader("Cache-Control", "no-cache");
    const HttpResponse response = co_await _http->send(request, "GET");
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return response.bodyText();
}

QCoro::Task<std::optional<QString>> HostedWidgetRendererAssetProvider::pageFor(QString widgetType, WidgetThemeConfig theme)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        // The limit covers the whole of loadPage, including the preloading of other themes, and
        // not a single request.
        const std::optional<QString> page =
            co_await firstOf<std::optional<QString>>(loadPage(widgetType, theme), CancellationToken(), _clock,
                                                     std::chrono::seconds(pageTimeoutSeconds),
                                                     [] { return std::make_exception_ptr(RendererPageTimeout()); });
        // Tested before report, which reads a member. A page that finished after the provider was
        // destroyed is dropped.
        if (!alive)
            co_return std::nullopt;
        // An empty page here means an expected refusal, such as a status other than 200 or a
        // manifest that does not fit. Exceptions, the timeout among them, are reported in the
        // catch below.
        if (page)
            report(QStringLiteral("Widget Preview loaded %1 renderer from hosted assets.").arg(widgetType));
        else
            report(QStringLiteral("Widget Preview hosted assets for %1 are unavailable.").arg(widgetType));
        co_return page;
    } catch (const std::exception &error) {
        // The exception may have come from the closing of the client during destruction, so the
        // token is tested here as well.
        if (alive)
            report(QStringLiteral("Widget Preview hosted assets failed for %1 (%2).")
                       .arg(widgetType, exceptionText(error)));
        co_return std::nullopt;
    }
}

// The steps run one after another and the first one that fails ends the load with an empty result.
// After a wait the token is tested before anything else, since baseAddress and the fetch methods
// need the living object.
QCoro::Task<std::optional<QString>> HostedWidgetRendererAssetProvider::loadPage(QString widgetType, WidgetThemeConfig theme)
{
    const LifetimeToken alive = _lifetime.token();
    const QUrl base = baseAddress();
    const std::optional<Json> renderer =
        co_await fetchJson(base.resolved(QUrl(QStringLiteral("widget-web/renderers/") + widgetType + QStringLiteral("/manifest"))), true);
    if (!alive || !renderer || !renderer->is_object())
        co_return std::nullopt;
    // The manifest must name the very kind that was asked for. Protocol version 1 is the one the
    // bootstrap script sends in its hello and rendererReady messages.
    if (manifestField(*renderer, "widgetType") != Json(widgetType) || !hasManifestVersion(*renderer, "protocolVersion", 1)
        || !hasManifestVersion(*renderer, "themeApiVersion", 1))
        co_return std::nullopt;
    const QUrl themeManifestAddress = base.resolved(QUrl(QStringLiteral("widget-web/themes/") + encodedAssetSegment(widgetType)
                                                         + QLatin1Char('/') + encodedAssetSegment(theme.themeId())
                                                         + QStringLiteral("/manifest")));
    const std::optional<Json> themeManifest = co_await fetchJson(themeManifestAddress, true);
    if (!alive || !themeManifest || !themeManifest->is_object())
        co_return std::nullopt;
    // The version comes from the requested theme here, whereas preloadThemeStyle compares with a
    // fixed 1.
    if (!themeManifestFits(*themeManifest, widgetType, theme.themeApiVersion()))
        co_return std::nullopt;
    // All three addresses are worked out before the first text is downloaded, so one unusable
    // entry costs no further requests.
    const std::optional<QUrl> scriptAddress = assetAddress(manifestField(*renderer, "entryJs"));
    const std::optional<QUrl> rendererCssAddress = assetAddress(manifestField(*renderer, "entryCss"));
    const std::optional<QUrl> themeCssAddress = assetAddress(manifestField(*themeManifest, "entryCss"));
    if (!scriptAddress || !rendererCssAddress || !themeCssAddress)
        co_return std::nullopt;
    const std::optional<QString> script = co_await fetchText(*scriptAddress);
    if (!alive || !script)
        co_return std::nullopt;
    const std::optional<QString> rendererCss = co_await fetchText(*rendererCssAddress);
    if (!alive || !rendererCss)
        co_return std::nullopt;
    const std::optional<QString> themeCss = co_await fetchText(*themeCssAddress);
    if (!alive || !themeCss)
        co_return std::nullopt;
    // Shared ownership keeps the list alive for the preloading coroutines, which append to it at
    // different times.
    auto styles = std::make_shared<ThemeStyles>();
    // The requested theme goes in first, so preloadThemeStyles skips it as known and the page can
    // later switch back to it.
    styles->append({theme.themeId(), *themeCss});
    if (widgetType == QStringLiteral("chat") || widgetType == QStringLiteral("topLikers")) {
        // Nothing is returned, because a failed preload does not fail the page. The list then
        // holds fewer themes.
        co_await preloadThemeStyles(widgetType, styles);
        if (!alive)
            co_return std::nullopt;
    }
    // The theme's style sheet is passed twice on purpose: as the text of the style element shown
    // at first, and as an entry in the map used for switching.
    co_return pageShell(*rendererCss, *script, *themeCss, *styles);
}

QCoro::Task<void> HostedWidgetRendererAssetProvider::preloadThemeStyles(QString widgetType, std::shared_ptr<ThemeStyles> styles)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        QNetworkRequest request(baseAddress().resolved(QUrl(QStringLiteral("widget-web/themes/catalog/") + widgetType)));
        request.setTransferTimeout(fetchTimeoutMs);
        const HttpResponse response = co_await _http->send(request, "GET");
        // Without a usable catalog the page keeps just the requested theme.
        if (!alive || response.statusCode != 200)
            co_return;
        const Json catalog = parseJson(response.body);
        if (!catalog.is_array())
            co_return;
        // QCoro tasks begin running when they are created, so the loop starts the requests side by
        // side and the waiting comes afterwards. The vector keeps the tasks until they are done.
        std::vector<QCoro::Task<void>> loads;
        QStringList started;
        for (const Json &entry : catalog) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string())
                continue;
            const QString id = jsonStringValue(entry["id"]);
            // A style enters the list when its download has ended, so the list alone would miss an
            // id that is still loading, and started covers that gap. With "a" as the requested
            // theme, a catalog of a, b, b starts one load, for b.
            const bool known = std::any_of(styles->cbegin(), styles->cend(), [&](const auto &s) { return s.first == id; });
            if (known || started.contains(id))
                continue;
            started.append(id);
            loads.push_back(preloadThemeStyle(widgetType, id, styles));
        }
        // One failing theme does not cut this loop short, since preloadThemeStyle catches its own
        // exceptions.
        for (QCoro::Task<void> &load : loads)
            co_await load;
    } catch (const std::exception &) {
        // A theme that cannot be preloaded only cannot be switched to.
    }
}

// Follows the same path as the requested theme in loadPage: manifest, fit, address, text. A
// failure at any step ends it without an entry.
QCoro::Task<void> HostedWidgetRendererAssetProvider::preloadThemeStyle(QString widgetType, QString themeId,
                                                                       std::shared_ptr<ThemeStyles> styles)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        const QUrl address = baseAddress().resolved(QUrl(QStringLiteral("widget-web/themes/") + encodedAssetSegment(widgetType)
                                                         + QLatin1Char('/') + encodedAssetSegment(themeId)
                                                         + QStringLiteral("/manifest")));
        const std::optional<Json> manifest = co_await fetchJson(address, true);
        if (!alive || !manifest || !manifest->is_object())
            co_return;
        if (!themeManifestFits(*manifest, widgetType, 1))
            co_return;
        const std::optional<QUrl> cssAddress = assetAddress(manifestField(*manifest, "entryCss"));
        if (!cssAddress)
            co_return;
        const std::optional<QString> css = co_await fetchText(*cssAddress);
        if (!alive || !css)
            co_return;
        // Added as the last step, so the list never holds an id without its text. Entries arrive
        // in the order the downloads finish, which does not matter because pageShell keys them by
        // id.
        styles->append({themeId, *css});
    } catch (const std::exception &) {
        // Swallowed: the page is built with what was gathered.
    }
}

QString HostedWidgetRendererAssetProvider::pageShell(const QString &rendererCss, const QString &rendererScript,
                                                     const QString &themeCss, const ThemeStyles &themeStyles)
{
    // Started as an object so that an empty list is written as "{}" and not as null, which the
    // script could not look ids up in.
    Json styles = Json::object();
    for (const auto &[id, css] : themeStyles)
        styles[id.toStdString()] = css;
    // JSON text, then once more as a string literal; "<" is written as its
    // escape so no markup can appear inside the script element.
    QString literal = dumpJsonText(Json(dumpJsonText(styles)));
    literal.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    QString page;
    page += QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">");
    page += QStringLiteral("<style>html,body,#lumora-widget-root{width:100%;height:100%;margin:0;overflow:hidden;"
                           "background:transparent}#lumora-widget-root{zoom:var(--lm-widget-zoom,1)}</style>");
    page += QStringLiteral("<style id=\"lumora-renderer-css\">") + escapeStyleText(rendererCss) + QStringLiteral("</style>");
    // Placed after the renderer's styles, so at equal specificity the theme wins. The bootstrap
    // script finds this element by its id and replaces its text when the theme changes, so the id
    // must match on both sides.
    page += QStringLiteral("<style id=\"lumora-theme-css\">") + escapeStyleText(themeCss) + QStringLiteral("</style>");
    // The root element must stand before the scripts, because the bootstrap looks it up as soon as
    // it runs.
    page += QStringLiteral("</head><body><div id=\"lumora-widget-root\" data-runtime-state=\"connecting\"></div>");
    // The renderer comes before the bootstrap, which expects window.LumoraWidgetRenderer to exist
    // already.
    page += QStringLiteral("<script>") + escapeScriptText(rendererScript) + QStringLiteral("</script>");
    page += QStringLiteral("<script>") + escapeScriptText(rendererBootstrapScript(literal)) + QStringLiteral("</script>");
    page += QStringLiteral("</body></html>");
    return page;
}

void HostedWidgetRendererAssetProvider::report(const QString &line) const
{
    // The sink may be left empty, and calling an empty std::function would throw.
    if (_diagnostic)
        _diagnostic(line);
}
