#pragma once

// The web engine module (data/libwebengine.so beside the application
// module) exports one symbol, LUMORA_WEB_ENGINE_MODULE_ENTRY_SYMBOL, of type
// WebEngineModuleEntry (web_engine_module.h). Change
// LUMORA_WEB_ENGINE_MODULE_ABI_VERSION with any change of WebEngineModule or
// of the views it makes: the module and the application are built
// together, but an install may mix them.
#define LUMORA_WEB_ENGINE_MODULE_ABI_VERSION 4u
#define LUMORA_WEB_ENGINE_MODULE_ENTRY_SYMBOL "lumora_web_engine_module_entry"
