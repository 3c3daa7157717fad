#ifndef LUMORA_APP_MODULE_H
#define LUMORA_APP_MODULE_H

/*
 * The C interface between the lumora_desk program and the application
 * module it loads from its "data" folder (data/libapp.so). Plain C, so
 * that the program needs nothing of the application but this header: the
 * module exports one symbol, LUMORA_APP_MODULE_ENTRY_SYMBOL, and hides
 * every other one.
 *
 * Change LUMORA_APP_MODULE_ABI_VERSION with any change of this file that
 * an older program or module could misread; both sides refuse a partner
 * of another version.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUMORA_APP_MODULE_ABI_VERSION 1u
#define LUMORA_APP_MODULE_ENTRY_SYMBOL "lumora_app_module_entry"

/* The registrar names of the program's native services, in the order the
 * program registers them for the main window. A further window (the
 * compact overlay) gets only window management. */
#define LUMORA_SERVICE_DEEP_LINKS "deep_links"
#define LUMORA_SERVICE_FILE_DIALOGS "file_dialogs"
#define LUMORA_SERVICE_APP_PLATFORM_CORE "app_platform_core"
#define LUMORA_SERVICE_SECURE_STORAGE "secure_storage"
#define LUMORA_SERVICE_HOTKEYS "hotkeys"
#define LUMORA_SERVICE_MEDIA_PLAYER "media_player"
#define LUMORA_SERVICE_WINDOW_MANAGEMENT "window_management"
#define LUMORA_SERVICE_URL_OPENING "url_opening"
#define LUMORA_SERVICE_WEB_VIEW "web_view"
#define LUMORA_SERVICE_SINGLE_INSTANCE_LOCK "single_instance_lock"

/* A list of UTF-8 strings; the module copies what it keeps. */
typedef struct LumoraUtf8List {
    const char *const *items;
    size_t count;
} LumoraUtf8List;

/* The application running in one top-level window, with its own state. */
typedef struct LumoraAppEngine LumoraAppEngine;

/* A top-level window of the program. On this platform it is the QWidget
 * the program created; program and module share the one Qt of the
 * process. The program owns it. */
typedef void LumoraHostWindow;

/* Installed by the program: creates a further top-level window, hidden,
 * and runs the module's application on it with `arguments` (the window
 * id first, then what the application asked for). Returns the window,
 * also when its application could not start; the program keeps it until
 * it is closed. Called on the main thread. */
typedef LumoraHostWindow *(*LumoraWindowCreatedCallback)(void *host, const LumoraUtf8List *arguments);

typedef struct LumoraAppModule {
    /* Always the first field, in every version. */
    uint32_t abiVersion;

    /* Before the program creates its QApplication. */
    void (*prepareProcess)(void);

    /* Offers this launch's arguments (deep link included) to an instance
     * that already runs; 1 when one took them, else 0. */
    int (*offerToRunningInstance)(const LumoraUtf8List *arguments);

    /* An application for `window`, started with `arguments`; nothing runs
     * until runEngine. Null when it cannot be created. */
    LumoraAppEngine *(*createEngine)(LumoraHostWindow *window, const LumoraUtf8List *arguments);

    /* Makes the named native service available to the engine; 0 when
     * registered, -1 for a name this module does not know. */
    int (*registerService)(LumoraAppEngine *engine, const char *serviceName);

    /* The callback through which the engine's window management opens
     * further windows (needs window management registered). */
    void (*setWindowCreatedCallback)(LumoraAppEngine *engine, LumoraWindowCreatedCallback callback, void *host);

    /* Starts the application: the compact overlay when the arguments are
     * its launch, the main application otherwise. 0 when started; else
     * engineError tells why. Returns at once: the application runs in the
     * program's event loop and ends the process itself. */
    int (*runEngine)(LumoraAppEngine *engine);

    /* The last failure of the engine, UTF-8; valid until the next call. */
    const char *(*engineError)(const LumoraAppEngine *engine);

    /* Ends the engine's application and frees what it holds. */
    void (*destroyEngine)(LumoraAppEngine *engine);
} LumoraAppModule;

/* The one exported function: the module's table. The module answers
 * whatever the program's version; the program checks the table's. */
typedef const LumoraAppModule *(*LumoraAppModuleEntry)(uint32_t programAbiVersion);

#ifdef __cplusplus
}
#endif

#endif
