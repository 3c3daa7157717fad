/*
 * Implements the module interface on Qt WebEngine by forwarding to the shared environment, the
 * view factories and the memory trim. The class has no data of its own: directory, clock and
 * readiness belong to the shared environment, so a setting made through one instance also applies
 * to another.
 */
#include "app/web_engine/qt_web_engine_module.h"

#include "features/apple_music/presentation/web_engine_apple_music_player_view.h"
#include "features/music_links/presentation/web_engine_browser_cookies.h"
#include "features/music_links/presentation/web_engine_music_link_web_view.h"
#include "features/music_links/presentation/web_engine_vk_sign_in_page.h"
#include "features/widgets/presentation/widgets/web_engine_widget_preview_view.h"
#include "ui/webview/web_engine_memory_trim.h"
#include "ui/webview/webview_environment_bootstrap.h"

// Registering in the constructor puts it ahead of any ensureReady or page creation made through
// this object.
QtWebEngineModule::QtWebEngineModule() { WebviewEnvironmentBootstrap::registerPageScheme(); }

void QtWebEngineModule::setStorageDirectory(const QString &applicationDataDirectory)
{
    WebviewEnvironmentBootstrap::setStorageDirectory(applicationDataDirectory);
}

// The clock goes to the environment's one memory trim object and not to the views, so it need not
// be set again for each new view.
void QtWebEngineModule::setClock(Clock *clock) { WebviewEnvironmentBootstrap::memoryTrim().setClock(clock); }

QCoro::Task<void> QtWebEngineModule::ensureReady() { return WebviewEnvironmentBootstrap::ensureReady(); }

std::unique_ptr<MusicLinkWebView> QtWebEngineModule::createMusicLinkWebView()
{
    // This view and the sign-in page come from factory objects, while the other views are
    // constructed directly.
    return webEngineMusicLinkWebViews().create();
}

std::unique_ptr<WidgetPreviewWebView> QtWebEngineModule::createWidgetPreviewView()
{
    return std::make_unique<WebEngineWidgetPreviewView>();
}

std::unique_ptr<AppleMusicPlayerView> QtWebEngineModule::createAppleMusicPlayerView()
{
    return std::make_unique<WebEngineAppleMusicPlayerView>();
}

std::unique_ptr<VkBrowserCookies> QtWebEngineModule::createBrowserCookies()
{
    return std::make_unique<WebEngineBrowserCookies>();
}

std::unique_ptr<VkSignInPage> QtWebEngineModule::createVkSignInPage(QWidget *parent)
{
    // The parent is passed to the factory, yet the caller receives a unique_ptr and owns the page.
    return webEngineVkSignInPages().create(parent);
}

void QtWebEngineModule::deleteReleasedViews() { WebviewEnvironmentBootstrap::deleteReleasedViews(); }

void QtWebEngineModule::trimMemory() { WebEngineMemoryTrim::trimProcessMemory(); }
