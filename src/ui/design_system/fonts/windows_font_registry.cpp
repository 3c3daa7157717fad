// Compiled on Windows only: the fonts keys of the Win32 registry.
#include "ui/design_system/fonts/windows_font_catalog.h"

#include <qt_windows.h>

#include <vector>

namespace {

// Lists value names through the Win32 registry calls. The key is opened and closed within each
// call, so the object holds no handle and later calls see fonts added since.
class Win32FontRegistry final : public FontRegistry {
public:
    QStringList fontValueNames(Hive hive) const override
    {
        HKEY key = nullptr;
        const HKEY root = hive == Hive::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        if (RegOpenKeyExW(root, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key)
            != ERROR_SUCCESS)
            return {};
        QStringList names;
        DWORD longestName = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                             nullptr, nullptr, nullptr)
            == ERROR_SUCCESS) {
            // The reported longest name leaves out the terminating null, hence one more: a longest
            // name of 40 needs 41.
            std::vector<wchar_t> buffer(static_cast<std::size_t>(longestName) + 1);
            for (DWORD index = 0;; ++index) {
                // RegEnumValueW overwrites the length with that of the name it read, so it must be
                // set back to the full buffer size each round; otherwise a short name would make
                // the next longer one fail.
                DWORD length = static_cast<DWORD>(buffer.size());
                const LONG status =
                    RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
                if (status != ERROR_SUCCESS)
                    break; // ERROR_NO_MORE_ITEMS ends the list; any other error stops this hive
                names.append(QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length)));
            }
        }
        RegCloseKey(key);
        return names;
    }
};

} // namespace

std::unique_ptr<FontRegistry> WindowsFontCatalog::systemRegistry()
{
    return std::make_unique<Win32FontRegistry>();
}
