#pragma once

#include "app/web_engine/web_engine_module.h"

// The program's web pages on Qt WebEngine, over the shared web view
// environment (WebviewEnvironmentBootstrap). The web engine module is this
// class behind its entry point; tests that show real pages use it directly.
class QtWebEngineModule final : public WebEngineModule {
public:
    // Registers the scheme of in-memory pages, which the engine reads once
    // when it starts.
    QtWebEngineModule();

    void setStorageDirectory(const QString &applicationDataDirectory) override;
    void setClock(Clock *clock) override;
    QCoro::Task<void> ensureReady() override;
    std::unique_ptr<MusicLinkWebView> createMusicLinkWebView() override;
    std::unique_ptr<WidgetPreviewWebView> createWidgetPreviewView() override;
    std::unique_ptr<AppleMusicPlayerView> createAppleMusicPlayerView() override;
    std::unique_ptr<VkBrowserCookies> createBrowserCookies() override;
    std::unique_ptr<VkSignInPage> createVkSignInPage(QWidget *parent) override;
    void deleteReleasedViews() override;
    void trimMemory() override;
};
