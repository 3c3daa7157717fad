/*
 * Finds the module file, calls its entry point once and keeps the outcome, either the module or an
 * error text, for later calls.
 */
#include "app/web_engine/web_engine_module_library.h"

#include "core/common/shared_library_check.h"

#include <QDir>
#include <QFileInfo>


QString WebEngineModuleLibrary::defaultPath()
{
    // The running executable itself, wherever it was started from.
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    // Resolving the link matters: /proc/self/exe pointing to /opt/app/program gives /opt/app,
    // where the unresolved path would give /proc/self.
    const QString folder = QFileInfo(executable.canonicalFilePath()).absolutePath();
    return QDir(folder).filePath(QStringLiteral("data/") + QLatin1String(fileName));
}

// Leaves _module null, so later load() calls return null with this same error.
WebEngineModule *WebEngineModuleLibrary::fail(QString reason)
{
    _error = QStringLiteral("Could not load the web engine module %1: %2").arg(QDir::toNativeSeparators(_path), reason);
    return nullptr;
}

WebEngineModule *WebEngineModuleLibrary::load()
{
    // One attempt: a module that failed fails the same way again.
    if (_tried)
        return _module;
    _tried = true;
    const LibraryEntry entry = loadLibraryEntry(_path, LUMORA_WEB_ENGINE_MODULE_ENTRY_SYMBOL);
    if (!entry.entry)
        return fail(entry.failure);
    uint32_t moduleVersion = 0;
    WebEngineModule *module =
        reinterpret_cast<WebEngineModuleEntry>(entry.entry)(LUMORA_WEB_ENGINE_MODULE_ABI_VERSION, &moduleVersion);
    // Checked before the null test: a module of another version returns null too, and only this
    // message names both versions.
    if (moduleVersion != LUMORA_WEB_ENGINE_MODULE_ABI_VERSION)
        return fail(QStringLiteral("it has interface version %1, this program needs version %2")
                        .arg(moduleVersion)
                        .arg(LUMORA_WEB_ENGINE_MODULE_ABI_VERSION));
    if (!module)
        return fail(QStringLiteral("its entry point gave no interface"));
    _module = module;
    return _module;
}
