/*
 * Sets up GET routes on a FakeHttpServer so that a page can read a manifest and then fetch the
 * script and style sheet that it names. Both constructors end in publish(), which registers the
 * bootstrap page, the renderer routes of each kind and then two themes. Route paths go through
 * path(), which adds the prefix, while the asset paths written inside manifests stay without it.
 * The theme ids published so far are kept by kind in _catalog, because publishTheme() rebuilds a
 * kind's whole catalog answer each time.
 */
#include "support/fake_widget_web_site.h"

namespace {

// A kind must be listed here to get its renderer routes and both standard themes from publish().
const QStringList fakeWidgetSiteKinds{QStringLiteral("chat"),        QStringLiteral("alerts"),
                                      QStringLiteral("topLikers"),   QStringLiteral("topDonators"),
                                      QStringLiteral("ticker"),      QStringLiteral("spotifyQueue")};

} // namespace

QByteArray FakeWidgetWebSite::rendererScript()
{
    // A "welcome" frame does two things: it applies the theme's CSS and sets data-runtime-state to
    // "live", which a test can wait for. Text is written through textContent, so markup in a
    // message shows up as plain characters. An event that is not a chat message shows its
    // giftName, or its kind when there is none: user "Ann" with kind "follow" gives "Ann: follow".
    return R"JS(
window.LumoraWidgetRenderer = {
  mount: function (root) {
    var log = document.createElement('div');
    log.id = 'lumora-test-log';
    root.appendChild(log);
    var custom = document.createElement('style');
    custom.id = 'lumora-test-custom-css';
    document.head.appendChild(custom);
    window.__lumoraFrames = [];
    root.setAttribute('data-mounted', 'yes');
    function line(kind, text) {
      var element = document.createElement('div');
      element.className = kind;
      element.textContent = text;
      log.appendChild(element);
    }
    return {
      receive: function (frame) {
        window.__lumoraFrames.push(frame);
        // A complete new set of frames follows: what was shown goes.
        if (frame.type === 'reset') log.textContent = '';
        if (frame.type === 'welcome' || frame.type === 'themeUpdate') custom.textContent = frame.theme.customCss;
        if (frame.type === 'welcome') root.setAttribute('data-runtime-state', 'live');
        if (frame.type === 'event') {
          var user = frame.event.user, payload = frame.event.payload;
          var text = payload.kind === 'chatMessage' ? payload.plainText : (payload.giftName || payload.kind);
          line('lumora-test-event', user.displayName + ': ' + text);
        }
        if (frame.type === 'alertShow') line('lumora-test-alert', frame.alert.text);
      }
    };
  }
};
)JS";
}

QByteArray FakeWidgetWebSite::bootstrapPage()
{
    // URLSearchParams decodes the fields, so they are encoded again for the new address: instance
    // "a b" becomes "/widget/a%20b". The key moves from fragment to fragment, which a browser does
    // not send to the server. A missing field, or a port that is not one to five digits, leaves
    // the message on the page and stops there.
    return R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Lumora widget</title></head>
<body style="background:transparent">
<script>
(function () {
  'use strict';
  var fields = new URLSearchParams(window.location.hash.slice(1));
  var instance = fields.get('instance') || '', key = fields.get('key') || '', port = fields.get('port') || '';
  if (!instance || !key || !/^[0-9]{1,5}$/.test(port)) {
    document.body.textContent = 'This widget address is incomplete: copy it again from Lumora Desk.';
    return;
  }
  window.location.replace('http://127.0.0.1:' + port + '/widget/' + encodeURIComponent(instance) +
                          '#key=' + encodeURIComponent(key));
})();
</script>
</body></html>
)HTML";
}

// _ownServer is declared before _server in the class, so it is already filled when its pointer is
// taken here. Swapping the two members would break this.
FakeWidgetWebSite::FakeWidgetWebSite() : _ownServer(std::make_unique<FakeHttpServer>()), _server(_ownServer.get())
{
    publish();
}

FakeWidgetWebSite::FakeWidgetWebSite(FakeHttpServer &server, const QString &prefix) : _server(&server), _prefix(prefix)
{
    publish();
}

FakeWidgetWebSite::~FakeWidgetWebSite() = default;

void FakeWidgetWebSite::publish()
{
    _server->route("GET", path(QStringLiteral("widget")), FakeResponse::text(200, bootstrapPage(), "text/html; charset=utf-8"));
    for (const QString &kind : fakeWidgetSiteKinds) {
        // Registers the manifest only; the two files it names follow below.
        publishRenderer(kind);
        _server->route("GET", path(QStringLiteral("widget-web/renderers/%1/renderer.css").arg(kind)),
                       FakeResponse::text(200, "#lumora-test-log{font-family:sans-serif;padding:8px 12px;"
                                                 "text-shadow:0 1px 2px rgba(0,0,0,0.8)}", "text/css"));
        _server->route("GET", path(QStringLiteral("widget-web/renderers/%1/renderer.js").arg(kind)),
                       FakeResponse::text(200, rendererScript(), "text/javascript"));
    }
    // The order matters for the catalogs: ids are appended, so "lumora.default" is listed before
    // "lumora.night".
    publishTheme(QStringLiteral("lumora.default"), "#lumora-widget-root{color:rgb(250, 250, 250)}", fakeWidgetSiteKinds);
    publishTheme(QStringLiteral("lumora.night"), "#lumora-widget-root{color:rgb(1, 2, 3)}", fakeWidgetSiteKinds);
}

void FakeWidgetWebSite::publishRenderer(const QString &widgetType)
{
    Json manifest = Json::object();
    manifest["widgetType"] = widgetType;
    manifest["protocolVersion"] = 1;
    manifest["themeApiVersion"] = 1;
    // Must stay in step with the routes in publish(), less the prefix: for "chat" under "/api/v1"
    // the manifest says "widget-web/renderers/chat/renderer.js" and the route is
    // "/api/v1/widget-web/renderers/chat/renderer.js".
    manifest["entryJs"] = QStringLiteral("widget-web/renderers/%1/renderer.js").arg(widgetType);
    manifest["entryCss"] = QStringLiteral("widget-web/renderers/%1/renderer.css").arg(widgetType);
    _server->route("GET", path(QStringLiteral("widget-web/renderers/%1/manifest").arg(widgetType)),
                   FakeResponse::json(200, manifest));
}

void FakeWidgetWebSite::publishRendererScript(const QString &widgetType, const QByteArray &script)
{
    // The same route as in publish(), so the manifest stays valid and needs no change.
    _server->route("GET", path(QStringLiteral("widget-web/renderers/%1/renderer.js").arg(widgetType)),
                   FakeResponse::text(200, script, "text/javascript"));
}

void FakeWidgetWebSite::publishTheme(const QString &themeId, const QByteArray &css, const QStringList &widgetTypes)
{
    for (const QString &kind : widgetTypes) {
        // Asset paths in manifests are relative to the bootstrap page's folder.
        const QString folder = QStringLiteral("widget-web/themes/%1/%2").arg(kind, themeId);
        Json manifest = Json::object();
        manifest["themeApiVersion"] = 1;
        Json supported = Json::array();
        supported.push_back(kind);
        manifest["supportedWidgetTypes"] = supported;
        manifest["entryCss"] = folder + QStringLiteral("/theme.css");
        _server->route("GET", path(folder + QStringLiteral("/manifest")), FakeResponse::json(200, manifest));
        _server->route("GET", path(folder + QStringLiteral("/theme.css")), FakeResponse::text(200, css, "text/css"));
        QStringList &ids = _catalog[kind];
        // Publishing a theme again, for instance with new CSS, must not list its id twice.
        if (!ids.contains(themeId))
            ids.append(themeId);
        // The route holds a finished answer, so the catalog is built anew from all ids and
        // registered again.
        Json catalog = Json::array();
        for (const QString &id : std::as_const(ids))
            catalog.push_back(Json{{"id", id}});
        _server->route("GET", path(QStringLiteral("widget-web/themes/catalog/%1").arg(kind)), FakeResponse::json(200, catalog));
    }
}

void FakeWidgetWebSite::goOffline()
{
    // A shared server also carries routes that belong to others, so it is left alone.
    if (!_ownServer)
        return;
    // The fallback is for requests that no route takes, so the routes have to go first.
    _server->clearRoutes();
    _server->setFallback([](const RecordedRequest &) { return FakeResponse::text(503, "offline"); });
}
