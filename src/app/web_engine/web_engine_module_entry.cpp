// The web engine module's one exported symbol (web_engine_module.map).

#include "app/web_engine/qt_web_engine_module.h"

extern "C" __attribute__((visibility("default"))) WebEngineModule *
lumora_web_engine_module_entry(uint32_t programAbiVersion, uint32_t *moduleAbiVersion)
{
    if (moduleAbiVersion)
        *moduleAbiVersion = LUMORA_WEB_ENGINE_MODULE_ABI_VERSION;
    if (programAbiVersion != LUMORA_WEB_ENGINE_MODULE_ABI_VERSION)
        return nullptr;
    // Made at the first call, on the thread of the application, and kept
    // for the life of the process, as the module is never unloaded.
    static QtWebEngineModule module;
    return &module;
}
