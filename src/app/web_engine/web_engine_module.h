#pragma once

#include "app/web_engine/web_engine_module_abi.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>

class AppleMusicPlayerView;
class Clock;
class MusicLinkWebView;
class QWidget;
class VkBrowserCookies;
class VkSignInPage;
class WidgetPreviewWebView;


// Every web page the program shows (link players, widget previews, the
// Apple Music page, the VK sign-in), made on the embedded web engine. The
// engine's libraries (Chromium, Qt Quick, NSS…) are the largest the program
// uses; the application leaves them out of its own start-up and loads them
// with this module once the first frame is on screen.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;

    // Where the persistent browser profile lives; before ensureReady().
    virtual void setStorageDirectory(const QString &applicationDataDirectory) = 0;
    // The clock on which the heap is trimmed once closed views are gone
    // (none: never); the caller keeps it alive while it is set.
    virtual void setClock(Clock *clock) = 0;
    // Completes once the engine is prepared, or could not be; never fails.
    // Every call shares the one preparation.
    virtual QCoro::Task<void> ensureReady() = 0;

    // The views. Each is usable once ensureReady() completed; one made
    // where the engine could not be prepared fails when initialized.
    virtual std::unique_ptr<MusicLinkWebView> createMusicLinkWebView() = 0;
    virtual std::unique_ptr<WidgetPreviewWebView> createWidgetPreviewView() = 0;
    virtual std::unique_ptr<AppleMusicPlayerView> createAppleMusicPlayerView() = 0;
    virtual std::unique_ptr<VkBrowserCookies> createBrowserCookies() = 0;
    // VK's sign-in page inside `parent`; none where the engine could not be prepared.
    virtual std::unique_ptr<VkSignInPage> createVkSignInPage(QWidget *parent) = 0;

    // Deletes the views let go but not deleted yet (their pages end with
    // them): at the end of the application, once the event loop no longer
    // turns, and before the profile goes.
    virtual void deleteReleasedViews() = 0;

    // Gives back now what the engine holds and does not use: the heap's
    // free pages and its libraries' resident pages (a page shown maps them
    // again). For a change of screen, which may have used the engine.
    virtual void trimMemory() = 0;
};

extern "C" {
// The module's object for a program built against `programAbiVersion`, or
// none when the module was built against another version; the module's own
// version is written to `moduleAbiVersion` either way. The object lives as
// long as the process.
typedef WebEngineModule *(*WebEngineModuleEntry)(uint32_t programAbiVersion, uint32_t *moduleAbiVersion);
}
