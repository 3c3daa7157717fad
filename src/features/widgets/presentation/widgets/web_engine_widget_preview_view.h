#pragma once

#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QPointer>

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

    QPointer<QWebEngineView> _view;
    QWebEnginePage *_page = nullptr;
    QWebChannel *_channel = nullptr;
    WebEnginePreviewBridge *_bridge = nullptr;
    int _scripts = 0;
};
