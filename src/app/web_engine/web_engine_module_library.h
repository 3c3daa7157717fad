#pragma once

#include "app/web_engine/web_engine_module.h"

#include <QString>

// The web engine module file, loaded with the rules of the application
// module: only from the "data" folder beside the program, its file checked
// whole before dlopen, its one versioned entry point, its own symbols kept
// its own, and never unloaded (its types stay registered with Qt).
class WebEngineModuleLibrary final {
public:
    static constexpr const char *fileName = "libwebengine.so";

    // "<folder of the executable>/data/libwebengine.so".
    static QString defaultPath();

    explicit WebEngineModuleLibrary(QString path) : _path(std::move(path)) {}

    // Loads the module once; none with error() naming the reason.
    WebEngineModule *load();

    const QString &path() const { return _path; }
    const QString &error() const { return _error; }

private:
    WebEngineModule *fail(QString reason);

    QString _path;
    QString _error;
    WebEngineModule *_module = nullptr;
    bool _tried = false;
};
