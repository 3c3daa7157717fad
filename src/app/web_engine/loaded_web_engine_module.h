#pragma once

#include "app/web_engine/web_engine_module.h"
#include "app/web_engine/web_engine_module_library.h"

// The program's web pages through the web engine module, loaded at the
// first need: the engine start after the first frame, or a screen's first
// page, whichever comes first. While the module cannot be loaded the
// engine counts as prepared and failed: every view says why it cannot run.
class LoadedWebEngineModule final : public WebEngineModule {
public:
    explicit LoadedWebEngineModule(QString path = WebEngineModuleLibrary::defaultPath());

    // The module, loaded now if it was not; none when it cannot be loaded.
    WebEngineModule *module();
    // Why the module could not be loaded; empty when it was (or was not tried yet).
    QString error() const { return _library.error(); }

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

private:
    WebEngineModuleLibrary _library;
    WebEngineModule *_module = nullptr;
    bool _failed = false;
    QString _storageDirectory;
    Clock *_clock = nullptr;
};
