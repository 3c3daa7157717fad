/*
 * Answers web view requests for in-memory HTML from a table of path to UTF-8 bytes. publish()
 * stores a page and returns its address, requestStarted() looks the path up on each load, and
 * withdraw() drops the entry, after which that address fails as not found.
 */
#include "ui/webview/webview_page_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void WebviewPageSchemeHandler::registerScheme()
{
    // An unknown name yields a scheme with an empty name, so a match means an earlier call
    // registered it.
    if (QWebEngineUrlScheme::schemeByName(scheme).name() == scheme)
        return;
    QWebEngineUrlScheme page(scheme);
    page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure origin of its own: the page may use https images and fonts,
    // and it reaches nothing on the disk.
    page.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(page);
}

QUrl WebviewPageSchemeHandler::publish(const QString &html)
{
    // The counter only rises, so a withdrawn path is not given out again.
    const QString path = QStringLiteral("/%1").arg(++_next);
    _pages.insert(path, html.toUtf8());
    QUrl address;
    address.setScheme(QString::fromLatin1(scheme));
    address.setHost(QStringLiteral("page"));
    address.setPath(path);
    return address;
}

void WebviewPageSchemeHandler::withdraw(const QUrl &address) { _pages.remove(address.path()); }

void WebviewPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    const auto page = _pages.constFind(address.path());
    if (address.host() != QStringLiteral("page") || page == _pages.cend() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Owned by the job, so the buffer lasts while the reply is read.
    auto *body = new QBuffer(job);
    body->setData(*page);
    body->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", body);
}
