// Stand-ins of the web engine module's entry point: one built against
// another interface version, one whose entry gives no module.

#include "app/web_engine/web_engine_module_abi.h"

#include <cstdint>

// The empty module is built against the program's own version.
#ifndef LUMORA_FAKE_WEB_ENGINE_ABI_VERSION
#define LUMORA_FAKE_WEB_ENGINE_ABI_VERSION LUMORA_WEB_ENGINE_MODULE_ABI_VERSION
#endif

extern "C" __attribute__((visibility("default"))) void *lumora_web_engine_module_entry(uint32_t,
                                                                                      uint32_t *moduleAbiVersion)
{
    if (moduleAbiVersion)
        *moduleAbiVersion = LUMORA_FAKE_WEB_ENGINE_ABI_VERSION;
    return nullptr;
}
