#include "app/web_engine/loaded_web_engine_module.h"

#include "app/web_engine/unavailable_web_views.h"
#include "features/music_links/application/vk_sign_in_page.h"
#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QDebug>

LoadedWebEngineModule::LoadedWebEngineModule(QString path) : _library(std::move(path)) {}

WebEngineModule *LoadedWebEngineModule::module()
{
    // Either outcome is final: after a failure this returns null without trying again, so the
    // warning is logged once.
    if (_module || _failed)
        return _module;
    _module = _library.load();
    if (!_module) {
        _failed = true;
        qWarning().noquote() << _library.error();
        return nullptr;
    }
    // Replays what was set before the load, ahead of the caller's first use of the module. An
    // unset directory is skipped, while the clock is passed on even when null.
    if (!_storageDirectory.isEmpty())
        _module->setStorageDirectory(_storageDirectory);
    _module->setClock(_clock);
    return _module;
}

void LoadedWebEngineModule::setStorageDirectory(const QString &applicationDataDirectory)
{
    _storageDirectory = applicationDataDirectory;
    if (_module)
        _module->setStorageDirectory(applicationDataDirectory);
}

void LoadedWebEngineModule::setClock(Clock *clock)
{
    _clock = clock;
    if (_module)
        _module->setClock(clock);
}

QCoro::Task<void> LoadedWebEngineModule::ensureReady()
{
    if (WebEngineModule *engine = module())
        co_await engine->ensureReady();
}

std::unique_ptr<MusicLinkWebView> LoadedWebEngineModule::createMusicLinkWebView()
{
    if (WebEngineModule *engine = module())
        return engine->createMusicLinkWebView();
    // error() is read after module() has tried the load, so the text describes that failure.
    return std::make_unique<UnavailableMusicLinkWebView>(error());
}

std::unique_ptr<WidgetPreviewWebView> LoadedWebEngineModule::createWidgetPreviewView()
{
    if (WebEngineModule *engine = module())
        return engine->createWidgetPreviewView();
    return nullptr;
}

std::unique_ptr<AppleMusicPlayerView> LoadedWebEngineModule::createAppleMusicPlayerView()
{
    if (WebEngineModule *engine = module())
        return engine->createAppleMusicPlayerView();
    return std::make_unique<UnavailableAppleMusicPlayerView>(error());
}

std::unique_ptr<VkBrowserCookies> LoadedWebEngineModule::createBrowserCookies()
{
    if (WebEngineModule *engine = module())
        return engine->createBrowserCookies();
    return std::make_unique<UnavailableBrowserCookies>(error());
}

std::unique_ptr<VkSignInPage> LoadedWebEngineModule::createVkSignInPage(QWidget *parent)
{
    if (WebEngineModule *engine = module())
        return engine->createVkSignInPage(parent);
    return nullptr;
}

void LoadedWebEngineModule::deleteReleasedViews()
{
    // A module never loaded has made no view.
    if (_module)
        _module->deleteReleasedViews();
}

void LoadedWebEngineModule::trimMemory()
{
    // Not loaded, the engine holds nothing.
    if (_module)
        _module->trimMemory();
}
