#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

// Makes this executable the handler of the "lumora" URL scheme for the
// current user, so that opening such an address starts (or reaches) the
// program. Written again at every start; running it twice leaves the same
// registration. Failures (a denied write) reach the caller, which goes on
// starting without deep links.
class UrlSchemeRegistrar {
public:
    virtual ~UrlSchemeRegistrar() = default;
    virtual QCoro::Task<void> registerScheme() = 0;

    // The registrar of this platform for the running executable.
    static std::unique_ptr<UrlSchemeRegistrar> forThisPlatform();
    // The running executable's resolved path (the AppImage itself when the
    // program runs from one).
    static QString runningExecutablePath();
};
