/*
 * Builds the Windows family list by passing the value names of both registry hives, local machine
 * first, to buildCatalog().
 */
#include "ui/design_system/fonts/windows_font_catalog.h"

WindowsFontCatalog::WindowsFontCatalog(std::unique_ptr<FontRegistry> registry) : _registry(std::move(registry)) {}

QCoro::Task<QStringList> WindowsFontCatalog::load()
{
    co_return buildCatalog({_registry->fontValueNames(FontRegistry::Hive::localMachine),
                            _registry->fontValueNames(FontRegistry::Hive::currentUser)});
}
