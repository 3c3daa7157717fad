#pragma once

#include <QString>

#include <memory>

// An open key of the Windows registry. Destroying it closes the key.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Creates or opens a subkey ("shell\\open\\command"). Throws LumoraException.
    virtual std::unique_ptr<RegistryKey> createSubKey(const QString &path) = 0;
    // Sets a value of the plain string type; an empty name is the key's
    // default value. Throws LumoraException.
    virtual void setString(const QString &name, const QString &value) = 0;
};

// The current user's registry hive (HKEY_CURRENT_USER).
class RegistryWriter {
public:
    virtual ~RegistryWriter() = default;
    // Creates or opens a key under the current user's root. Throws LumoraException.
    virtual std::unique_ptr<RegistryKey> createKey(const QString &path) = 0;

#ifdef Q_OS_WIN
    // The real registry of the current user.
    static std::unique_ptr<RegistryWriter> currentUser();
#endif
};
