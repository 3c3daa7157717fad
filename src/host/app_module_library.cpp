/*
 * Locates the application module, loads it and gives out its function table only once it has been
 * checked. load() finds the entry symbol, asks it for the table and compares versions before it
 * looks at the functions. The first step that fails goes through fail(), which stores the message
 * and leaves module() null, so a later load() tries again; after a success it returns at once.
 */
#include "app_module_library.h"

#include "core/common/shared_library_check.h"

#include <QDir>
#include <QFileInfo>


QString AppModuleLibrary::defaultPath()
{
    // The running executable itself, wherever it was started from.
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    // The canonical path follows the link to the real program; without it the folder would be
    // /proc/self.
    const QString folder = QFileInfo(executable.canonicalFilePath()).absolutePath();
    return QDir(folder).filePath(QStringLiteral("data/") + QLatin1String(fileName));
}

bool AppModuleLibrary::fail(QString reason)
{
    _error = QStringLiteral("Could not load the application module %1: %2").arg(QDir::toNativeSeparators(_path), reason);
    _module = nullptr;
    return false;
}

bool AppModuleLibrary::load()
{
    if (_module)
        return true;
    const LibraryEntry entry = loadLibraryEntry(_path, LUMORA_APP_MODULE_ENTRY_SYMBOL);
    if (!entry.entry)
        return fail(entry.failure);
    const auto moduleEntry = reinterpret_cast<LumoraAppModuleEntry>(entry.entry);
    const LumoraAppModule *module = moduleEntry(LUMORA_APP_MODULE_ABI_VERSION);
    if (!module)
        return fail(QStringLiteral("its entry point gave no interface"));
    // Compared before the function pointers are read, as the table's layout can be relied on only
    // when the versions match.
    if (module->abiVersion != LUMORA_APP_MODULE_ABI_VERSION)
        return fail(QStringLiteral("it has interface version %1, this program needs version %2")
                        .arg(module->abiVersion)
                        .arg(LUMORA_APP_MODULE_ABI_VERSION));
    if (!module->prepareProcess || !module->offerToRunningInstance || !module->createEngine ||
        !module->registerService || !module->setWindowCreatedCallback || !module->runEngine ||
        !module->engineError || !module->destroyEngine)
        return fail(QStringLiteral("its interface is incomplete"));
    _module = module;
    _error.clear();
    return true;
}
