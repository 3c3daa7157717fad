// The current user's registry through the Win32 API; compiled on Windows only.
#include "core/deep_links/domain/registry_writer.h"

#include "core/common/lumora_exception.h"

#include <windows.h>

namespace {

// `status` is the registry call's own return value; these functions do not report through
// GetLastError().
LumoraException registryError(const QString &what, LONG status)
{
    // One arg() call fills both places, so a "%2" inside a key or value name stays plain text.
    return LumoraException(QStringLiteral("%1 (Windows error %2).").arg(what, QString::number(status)));
}

class WindowsRegistryKey final : public RegistryKey {
public:
    explicit WindowsRegistryKey(HKEY key) : _key(key) {}
    // The object owns the handle, so nothing else may close it.
    ~WindowsRegistryKey() override { RegCloseKey(_key); }

    std::unique_ptr<RegistryKey> createSubKey(const QString &path) override { return create(_key, path); }

    void setString(const QString &name, const QString &value) override
    {
        const std::wstring data = value.toStdWString();
        const std::wstring valueName = name.toStdWString();
        // The size is in bytes and includes the terminating null: "ab" gives (2 + 1) * 2 = 6.
        const LONG status = RegSetValueExW(_key, name.isEmpty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE *>(data.c_str()),
                                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS)
            throw registryError(QStringLiteral("Could not set the registry value \"%1\"").arg(name), status);
    }

    static std::unique_ptr<RegistryKey> create(HKEY parent, const QString &path)
    {
        HKEY key = nullptr;
        const std::wstring subKey = path.toStdWString();
        // Missing keys along the path are created too, and an existing key keeps its values. The
        // rights cover setString() and createSubKey() only; reading a value through this handle
        // would be denied.
        const LONG status = RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key, nullptr);
        // Thrown before an object exists, so the destructor never sees a handle that was not
        // opened.
        if (status != ERROR_SUCCESS)
            throw registryError(QStringLiteral("Could not open the registry key \"%1\"").arg(path), status);
        return std::make_unique<WindowsRegistryKey>(key);
    }

private:
    HKEY _key;
};

class CurrentUserRegistry final : public RegistryWriter {
public:
    std::unique_ptr<RegistryKey> createKey(const QString &path) override
    {
        // The predefined root is only passed as the parent and never wrapped, so it is not closed.
        return WindowsRegistryKey::create(HKEY_CURRENT_USER, path);
    }
};

} // namespace

std::unique_ptr<RegistryWriter> RegistryWriter::currentUser()
{
    return std::make_unique<CurrentUserRegistry>();
}
