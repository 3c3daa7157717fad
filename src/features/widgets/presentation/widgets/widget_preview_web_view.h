#pragma once

#include "core/common/lumora_exception.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class QWidget;

// The page can never load in this web view: it is larger than the view can
// take, so loading it again would fail the same way.
class WidgetPreviewPageRefused : public LumoraException {
public:
    explicit WidgetPreviewPageRefused(qint64 pageBytes)
        : LumoraException(QStringLiteral("The preview page (%1 bytes) is too large for this web view.").arg(pageBytes)),
          _pageBytes(pageBytes)
    {
    }
    qint64 pageBytes() const { return _pageBytes; }

private:
    qint64 _pageBytes;
};

// The embedded web view a live preview runs its renderer page in: created
// per start of the page and disposed when the preview restarts or closes.
// Page-to-host messages and load errors arrive as signals.
class WidgetPreviewWebView : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~WidgetPreviewWebView() override = default;

    virtual QCoro::Task<void> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual void denyPopupWindows() = 0;
    virtual void setDefaultContextMenusEnabled(bool enabled) = 0;
    virtual void setBackgroundColor(const QColor &color) = 0;
    // Runs at the creation of every document, before the page's own scripts.
    virtual void addScriptOnDocumentCreated(const QString &script) = 0;
    // Completes when the page has loaded (a failed load is also a load
    // error). Fails with WidgetPreviewPageRefused for a page this view can
    // never show.
    virtual QCoro::Task<void> loadHtml(const QString &html) = 0;
    // Hands the page one message (JSON text); fails when it cannot.
    virtual QCoro::Task<void> postWebMessage(const QString &json) = 0;
    virtual void stop() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // The view to show; none before initialize() or after dispose().
    virtual QWidget *widget() const = 0;

Q_SIGNALS:
    // A message the page posted: JSON text, or any other value.
    void webMessage(const QVariant &message);
    void messageStreamFailed(const QString &error);
    void messageStreamEnded();
    // The name of the load error's status.
    void loadError(const QString &status);
};

// How previews get their web views: ensureReady prepares the engine once
// (never fails) and is awaited before each create; create gives none where
// no view can be made.
struct WidgetPreviewWebViews {
    std::function<QCoro::Task<void>()> ensureReady;
    std::function<std::unique_ptr<WidgetPreviewWebView>()> create;
};
