#pragma once

#include "ui/design_system/fonts/lumora_font_catalog.h"

#include <memory>

// Reads the value names of the fonts key
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts" of one registry hive.
class FontRegistry {
public:
    enum class Hive { localMachine, currentUser };
    virtual ~FontRegistry() = default;
    // The value names in the order the registry lists them: none when the key
    // cannot be opened, those listed before an error when listing fails.
    virtual QStringList fontValueNames(Hive hive) const = 0;
};

// The families installed on Windows, from the fonts keys of the local machine
// and of the current user (in that order).
class WindowsFontCatalog final : public LumoraFontCatalog {
public:
    explicit WindowsFontCatalog(std::unique_ptr<FontRegistry> registry);
    QCoro::Task<QStringList> load() override;

#ifdef Q_OS_WIN
    // The registry of this computer.
    static std::unique_ptr<FontRegistry> systemRegistry();
#endif

private:
    std::unique_ptr<FontRegistry> _registry;
};
