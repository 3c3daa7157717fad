#pragma once

#include "core/deep_links/domain/url_scheme_registrar.h"

#include <QString>

class RegistryWriter;

// The Windows registration of the "lumora" scheme for the current user,
// under "Software\Classes\lumora": the protocol marker, the icon and the
// open command of this executable, all plain strings.
class WindowsProtocolRegistrar final : public UrlSchemeRegistrar {
public:
    WindowsProtocolRegistrar(RegistryWriter &registry, QString executablePath);

    // Throws the registry's failure; every key opened is closed either way.
    QCoro::Task<void> registerScheme() override;

private:
    RegistryWriter &_registry;
    QString _executablePath;
};
