#pragma once

#include "app/module/lumora_app_module.h"

#include <QString>

// The application module, loaded once for the life of the process (it is
// never unloaded: its types stay registered with Qt until the end).
class AppModuleLibrary final {
public:
    // The module's file name in the program's "data" folder.
    static constexpr const char *fileName = "libapp.so";

    // "<folder of the executable>/data/libapp.so".
    static QString defaultPath();

    explicit AppModuleLibrary(QString path) : _path(std::move(path)) {}

    // Loads the module and checks its entry and interface version; false
    // with error() naming the reason (the loader's own words where it has them).
    bool load();

    const QString &path() const { return _path; }
    const QString &error() const { return _error; }
    // The module's table once loaded.
    const LumoraAppModule *module() const { return _module; }

private:
    bool fail(QString reason);

    QString _path;
    QString _error;
    const LumoraAppModule *_module = nullptr;
};
