#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Serves pages the program builds in memory to its web views, under the
// scheme "lumora-page" ("lumora-page://page/<n>"). A page loaded this way
// may be of any size: the engine's setHtml() takes only what fits a data
// address (about 2 MB). The scheme is registered once per process before
// the application exists (WebviewEnvironmentBootstrap::prepareProcess); a page is
// answered while it is published.
class WebviewPageSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    static constexpr const char *scheme = "lumora-page";

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Registers the scheme with the engine; before the application exists.
    static void registerScheme();

    // The address that answers `html` until it is withdrawn.
    QUrl publish(const QString &html);
    void withdraw(const QUrl &address);
    int publishedCount() const { return static_cast<int>(_pages.size()); }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QHash<QString, QByteArray> _pages;
    quint64 _next = 0;
};
