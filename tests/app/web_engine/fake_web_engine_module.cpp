// Stand-ins of the web engine module's entry point: one built against
// another interface version, one whose entry gives no module.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) void *lumora_web_engine_module_entry(uint32_t,
                                                                                      uint32_t *moduleAbiVersion)
{
    if (moduleAbiVersion)
        *moduleAbiVersion = LUMORA_FAKE_WEB_ENGINE_ABI_VERSION;
    return nullptr;
}
