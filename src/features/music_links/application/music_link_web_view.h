#pragma once

#include "core/common/json.h"

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>

class QWidget;

// The embedded web view the link player drives: one per bound YouTube or
// VK request. Pages talk back only through pageMessage(); the player
// controls them only through its scripts (the view takes no pointer input).
class MusicLinkWebView : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Prepares the view on the shared browser profile.
    virtual QCoro::Task<void> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual void setBackgroundColor(QColor color) = 0;
    // The user agent of this view's requests and of navigator.userAgent.
    virtual void setUserAgent(const QString &userAgent) = 0;
    // The size the page is laid out at while the view is off screen.
    virtual void setLayoutSize(QSize size) = 0;
    // A script run at the creation of every top document (and with
    // `childFrames` of every child frame too), before the page's own scripts.
    virtual void addDocumentScript(const QString &source, bool childFrames) = 0;
    // The one rule of what the top document may show. Pop-ups never open a
    // window of their own: one whose address `allows` accepts loads in this
    // same view, any other is dropped unloaded. The top document navigates
    // only to an address it accepts (a server's redirect of such a
    // navigation, before it has made its document, goes ahead; a client
    // redirect such as a location.replace or a meta refresh is a
    // navigation of its own); any other navigation is dropped and the page
    // stays. Without a rule every pop-up is dropped and navigations go ahead.
    virtual void setPageRule(std::function<bool(const QUrl &)> allows) = 0;
    // The address of the document the view shows now (its top document).
    virtual QUrl address() const = 0;
    // Completes when the page has loaded; fails when it could not.
    virtual QCoro::Task<void> load(QUrl url) = 0;
    // Runs a script in the page and gives its result as JSON (null for
    // undefined or a value that has no JSON form). A page that stops
    // answering never completes it: callers bound their wait.
    virtual QCoro::Task<Json> runScript(QString source) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // The widget that shows the page; none for views without one.
    virtual QWidget *widget() const = 0;

Q_SIGNALS:
    // A text a page script handed to the program.
    void pageMessage(const QString &text);
    // A page or one of its resources failed to load.
    void loadError(const QString &status);
    // The address of the top document changed (a load, a redirect, a
    // pushed history entry); a reload at the same address does not say so.
    void addressChanged(const QUrl &address);
    // The top document finished a load, each load and reload alike.
    void pageLoaded(bool ok);
};

// Where the link player gets its pages from.
struct MusicLinkWebViews {
    // Completes once the browser environment is prepared or could not be.
    std::function<QCoro::Task<void>()> ensureReady;
    std::function<std::unique_ptr<MusicLinkWebView>()> create;
};
