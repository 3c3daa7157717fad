#pragma once

#include "ui/webview/web_engine_process.h"

#include <QString>

#include <QCoroTask>

class QWebEngineProfile;
class QWebEngineView;
class WebEngineMemoryTrim;
class WebEngineProfileCookies;
class WebviewPageSchemeHandler;

// The embedded web engine's environment, prepared once per process: one
// persistent profile in the application's data folder whose pages may play
// audio without a click (widget previews, music players, sign-in pages).
// Every screen that creates a web view awaits ensureReady() first and builds
// its pages on profile(); create web views only while a screen shows them,
// as each costs a lot of memory, and let each go through releaseView(): a
// page's renderer process ends only once the page is deleted.
class WebviewEnvironmentBootstrap {
public:
    static constexpr const char *autoplayArgument = WebEngineProcess::autoplayArgument;
    static constexpr const char *profileName = "lumora";

    WebviewEnvironmentBootstrap() = delete;

    // Everything at once, before the QApplication exists, in a process that
    // links the engine (tests, tools): WebEngineProcess::prepare() and
    // registerPageScheme().
    static void prepareProcess();
    // The scheme of in-memory pages (WebviewPageSchemeHandler). The engine
    // reads its schemes once, when it starts: call this before the first
    // ensureReady() (the application may exist already).
    static void registerPageScheme();
    // Where the persistent profile lives; read by the first ensureReady().
    static void setStorageDirectory(const QString &applicationDataDirectory);
    // Completes once the environment is prepared or its preparation failed;
    // never fails. Every call shares the one preparation.
    static QCoro::Task<void> ensureReady();
    // The profile after ensureReady(); none when the preparation failed.
    static QWebEngineProfile *profile();
    // The in-memory pages of the profile (WebviewPageSchemeHandler); none
    // when the preparation failed or the scheme was not registered before it.
    static WebviewPageSchemeHandler *pages();
    // Which cookies the profile holds, read before the profile was made and
    // followed since; none when the preparation failed.
    static WebEngineProfileCookies *profileCookies();
    // How many preparations ran in this process (at most one).
    static int preparationCount();

    // Lets a web view go once nothing shows it: hides it, takes it out of
    // its window and deletes it with its page (also a page it does not
    // own) when the event loop next turns: not at once, as the call may
    // come from one of the page's own signals.
    static void releaseView(QWebEngineView *view);
    // Deletes the released views still waiting for the event loop, which
    // no longer turns once the application ends: a page still alive when
    // the profile goes keeps its renderer process and the engine warns.
    // The memory trim forgets its clock.
    static void deleteReleasedViews();
    // Released views not deleted yet.
    static int releasedViewsWaiting();
    // Gives memory back a settle time after the engine started and after
    // the last released view was deleted, on the clock the application
    // gives it (not at all without one).
    static WebEngineMemoryTrim &memoryTrim();
};
