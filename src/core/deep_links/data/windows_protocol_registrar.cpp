#include "core/deep_links/data/windows_protocol_registrar.h"

#include "core/deep_links/domain/registry_writer.h"


WindowsProtocolRegistrar::WindowsProtocolRegistrar(RegistryWriter &registry, QString executablePath)
    : _registry(registry), _executablePath(std::move(executablePath))
{
}

QCoro::Task<void> WindowsProtocolRegistrar::registerScheme()
{
    const QString executable = QString(_executablePath).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString quoted = QLatin1Char('"') + executable + QLatin1Char('"');
    // Declared in opening order, so they close in reverse: the command key,
    // the icon key, then the scheme key, also when a write throws.
    const std::unique_ptr<RegistryKey> schemeKey = _registry.createKey(QStringLiteral("Software\\Classes\\lumora"));
    schemeKey->setString(QString(), QStringLiteral("URL:Lumora Protocol"));
    schemeKey->setString(QStringLiteral("URL Protocol"), QString());
    const std::unique_ptr<RegistryKey> iconKey = schemeKey->createSubKey(QStringLiteral("DefaultIcon"));
    iconKey->setString(QString(), quoted + QStringLiteral(",0"));
    const std::unique_ptr<RegistryKey> commandKey = schemeKey->createSubKey(QStringLiteral("shell\\open\\command"));
    commandKey->setString(QString(), quoted + QStringLiteral(" \"%1\""));
    co_return;
}
