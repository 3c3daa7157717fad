#pragma once

#include "support/fake_http_server.h"

#include <QString>
#include <QUrl>

#include <memory>

// The widget web site on 127.0.0.1: renderer manifests, renderer scripts
// and style sheets, theme manifests, style sheets and catalogs under
// "/widget-web/", and the bootstrap page "/widget" that a copied
// browser-source address opens. Its renderer script follows the
// mount/receive contract: it keeps every frame in window.__lumoraFrames and
// writes what it shows into the page as text (chat lines, alerts, the
// theme's own CSS). Themes "lumora.default" and "lumora.night" exist for
// every kind; the night theme paints the root rgb(1, 2, 3).
class FakeWidgetWebSite {
public:
    // On a server of its own, at its root.
    FakeWidgetWebSite();
    // On `server`, beside what that server already answers, under `prefix`
    // (e.g. "/api/v1", where a development widget web address resolves to
    // for an API at that path).
    FakeWidgetWebSite(FakeHttpServer &server, const QString &prefix);
    ~FakeWidgetWebSite();

    // The bootstrap page address (".../widget"); the asset base is its folder.
    QUrl bootstrapAddress() const { return _server->url(_prefix + QStringLiteral("/widget")); }
    FakeHttpServer &server() { return *_server; }

    // Publishes a theme for the kinds with the given CSS.
    void publishTheme(const QString &themeId, const QByteArray &css, const QStringList &widgetTypes);
    // Replaces the renderer script of a kind.
    void publishRendererScript(const QString &widgetType, const QByteArray &script);
    // Every request answers 503 from now on (only on a server of its own).
    void goOffline();

    static QByteArray rendererScript();
    // The page a browser-source address opens: it reads "instance", "key" and
    // "port" from its fragment and goes on to the desktop's loopback page of
    // that instance, which opens the runtime socket with the key.
    static QByteArray bootstrapPage();

private:
    void publish();
    void publishRenderer(const QString &widgetType);
    QString path(const QString &relative) const { return _prefix + QLatin1Char('/') + relative; }

    std::unique_ptr<FakeHttpServer> _ownServer;
    FakeHttpServer *_server = nullptr;
    QString _prefix;
    QHash<QString, QStringList> _catalog;
};
