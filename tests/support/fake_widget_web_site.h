#pragma once

#include "support/fake_http_server.h"

#include <QString>
#include <QUrl>

// The widget web site on 127.0.0.1: renderer manifests, renderer scripts
// and style sheets, theme manifests, style sheets and catalogs under
// "/widget-web/". Its renderer script follows the mount/receive contract:
// it keeps every frame in window.__lumoraFrames and writes what it shows
// into the page as text (chat lines, alerts, the theme's own CSS). Themes
// "lumora.default" and "lumora.night" exist for every kind; the night
// theme paints the root rgb(1, 2, 3).
class FakeWidgetWebSite {
public:
    FakeWidgetWebSite();

    // The bootstrap page address (".../widget"); the asset base is its folder.
    QUrl bootstrapAddress() const { return _server.url(QStringLiteral("/widget")); }
    FakeHttpServer &server() { return _server; }

    // Publishes a theme for the kinds with the given CSS.
    void publishTheme(const QString &themeId, const QByteArray &css, const QStringList &widgetTypes);
    // Replaces the renderer script of a kind.
    void publishRendererScript(const QString &widgetType, const QByteArray &script);
    // Every request answers 503 from now on.
    void goOffline();

    static QByteArray rendererScript();

private:
    void publishRenderer(const QString &widgetType);

    FakeHttpServer _server;
    QHash<QString, QStringList> _catalog;
};
