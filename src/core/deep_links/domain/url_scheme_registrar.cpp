/*
 * Chooses the registrar at compile time and works out the path it registers. Windows gets a
 * wrapper that keeps the registry and its registrar together; other platforms get the
 * freedesktop.org one. Both branches use runningExecutablePath().
 */
#include "core/deep_links/domain/url_scheme_registrar.h"

#include "core/deep_links/data/windows_protocol_registrar.h"
#include "core/deep_links/data/xdg_url_scheme_registrar.h"
#include "core/deep_links/domain/registry_writer.h"

#include <QCoreApplication>
#include <QFileInfo>

QString UrlSchemeRegistrar::runningExecutablePath()
{
    // An AppImage runs from a temporary mount; the image itself is what
    // the desktop must start.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString path = appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
    // Follows symbolic links. The result is empty when the file does not exist, and then the
    // unresolved path is returned.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

#ifdef Q_OS_WIN
namespace {
// Owns the registry that the registrar writes through.
class CurrentUserProtocolRegistrar final : public UrlSchemeRegistrar {
public:
    CurrentUserProtocolRegistrar()
        : _registry(RegistryWriter::currentUser()), _registrar(*_registry, runningExecutablePath())
    {
    }
    QCoro::Task<void> registerScheme() override { return _registrar.registerScheme(); }

private:
    // Must stay declared before `_registrar`, which holds a reference to it: members are built in
    // this order and destroyed in reverse.
    std::unique_ptr<RegistryWriter> _registry;
    WindowsProtocolRegistrar _registrar;
};
} // namespace
#endif

std::unique_ptr<UrlSchemeRegistrar> UrlSchemeRegistrar::forThisPlatform()
{
#ifdef Q_OS_WIN
    return std::make_unique<CurrentUserProtocolRegistrar>();
#else
    return std::make_unique<XdgUrlSchemeRegistrar>(runningExecutablePath());
#endif
}
