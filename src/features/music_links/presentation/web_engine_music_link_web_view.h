#pragma once

#include "core/common/completion.h"
#include "features/music_links/application/music_link_web_view.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class MusicLinkWebEnginePage;
class MusicLinkUserAgentInterceptor;

// A link player page in Qt WebEngine on the shared profile. Page messages
// arrive as console lines that start with the message marker; pop-ups never
// get a window: one the page rule allows loads in this view, any other is
// dropped before it loads, and the top document navigates only where the
// rule allows. Context menus are off, and the view takes no
// pointer input (the application drives the page with its scripts).
class WebEngineMusicLinkWebView final : public MusicLinkWebView {
    Q_OBJECT

public:
    explicit WebEngineMusicLinkWebView(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebEngineMusicLinkWebView() override;

    QCoro::Task<void> initialize() override;
    bool isInitialized() const override;
    void setBackgroundColor(QColor color) override;
    void setUserAgent(const QString &userAgent) override;
    void setLayoutSize(QSize size) override;
    void addDocumentScript(const QString &source, bool childFrames) override;
    void setPageRule(std::function<bool(const QUrl &)> allows) override;
    QUrl address() const override;
    QCoro::Task<void> load(QUrl url) override;
    QCoro::Task<Json> runScript(QString source) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    QWidget *widget() const override;

private:
    struct ScriptResults;

    // Lets the view and its page go (the page's renderer process ends).
    void releasePage();

    QPointer<QWebEngineProfile> _profile;
    QPointer<QWebEngineView> _view;
    MusicLinkWebEnginePage *_page = nullptr;
    std::unique_ptr<MusicLinkUserAgentInterceptor> _interceptor;
    std::shared_ptr<ScriptResults> _results;
    int _scriptCount = 0;
};

// Link player pages in Qt WebEngine on the shared web view environment.
MusicLinkWebViews webEngineMusicLinkWebViews();
