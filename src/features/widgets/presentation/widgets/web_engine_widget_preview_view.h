#pragma once

#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QPointer>
#include <QUrl>

class QWebChannel;
class QWebEnginePage;
class QWebEngineView;
class WebEnginePreviewBridge;

// The live preview's web view on Qt WebEngine. The page reaches the host
// through window.lumoraWebView (postMessage and "message" events), carried
// by a web channel; messages the page posts before the channel is up wait
// in the page.
class WebEngineWidgetPreviewView final : public WidgetPreviewWebView {
    Q_OBJECT

public:
    // What setHtml() takes: the engine turns the page into a data address,
    // which it refuses above 2 MB. Larger pages need the page scheme.
    static constexpr qsizetype maxInlinePageBytes = 2 * 1024 * 1024 - 64 * 1024;

    explicit WebEngineWidgetPreviewView(QObject *parent = nullptr);
    ~WebEngineWidgetPreviewView() override;

    QCoro::Task<void> initialize() override;
    bool isInitialized() const override { return _page != nullptr; }
    void denyPopupWindows() override;
    void setDefaultContextMenusEnabled(bool enabled) override;
    void setBackgroundColor(const QColor &color) override;
    void addScriptOnDocumentCreated(const QString &script) override;
    QCoro::Task<void> loadHtml(const QString &html) override;
    QCoro::Task<void> postWebMessage(const QString &json) override;
    void stop() override;
    QCoro::Task<void> dispose() override;
    QWidget *widget() const override;

    QWebEnginePage *page() const { return _page; }

private:
    // Lets the view and its page go (the page's renderer process ends).
    void releaseView();
    void addScript(const QString &name, const QString &source);
    void withdrawPage();

    QPointer<QWebEngineView> _view;
    QWebEnginePage *_page = nullptr;
    QWebChannel *_channel = nullptr;
    WebEnginePreviewBridge *_bridge = nullptr;
    int _scripts = 0;
    // The in-memory page this view shows, withdrawn with the view.
    QUrl _published;
};
