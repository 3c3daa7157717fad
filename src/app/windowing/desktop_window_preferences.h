#pragma once

#include <QRect>
#include <QString>

#include <optional>

// Where and how the main window was last shown, and whether it stays on top.
struct DesktopWindowPlacement {
    QRect geometry;
    bool maximized = false;
};

struct DesktopWindowPreferences {
    bool alwaysOnTop = true;
    std::optional<DesktopWindowPlacement> placement;
};

// "desktop_window_preferences.json" in the application's data folder. A
// missing or unreadable file gives the defaults; every member is read on its
// own, so one bad member keeps the others. Writes replace the file atomically.
class DesktopWindowPreferencesStore {
public:
    static constexpr const char *fileName = "desktop_window_preferences.json";

    explicit DesktopWindowPreferencesStore(QString directory);

    DesktopWindowPreferences read() const;
    // Throws StateError when the file cannot be written.
    void write(const DesktopWindowPreferences &preferences) const;

    QString path() const;

private:
    QString _directory;
};
