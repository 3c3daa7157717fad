#pragma once

#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QRectF>
#include <QString>

#include <QCoroTask>

#include <optional>

// The main window's behaviour and its last restored placement, kept across
// restarts. An immutable value: changes go through copyWith().
struct DesktopWindowPreferences {
    // A restored placement narrower or lower than this is not kept.
    static constexpr double minimumSavedWidth = 480;
    static constexpr double minimumSavedHeight = 320;

    bool startWithWindows = false; // start at login
    bool closeToTray = true;
    bool minimizeToTray = false;
    bool alwaysOnTop = true;
    std::optional<QRectF> normalBounds; // logical pixels
    std::optional<QString> monitorId;
    bool maximized = false;

    // Every field set in a change replaces the current one; an unset bounds
    // or monitor keeps the old one (neither can be cleared this way).
    struct Change {
        std::optional<bool> startWithWindows = std::nullopt;
        std::optional<bool> closeToTray = std::nullopt;
        std::optional<bool> minimizeToTray = std::nullopt;
        std::optional<bool> alwaysOnTop = std::nullopt;
        std::optional<QRectF> normalBounds = std::nullopt;
        std::optional<QString> monitorId = std::nullopt;
        std::optional<bool> maximized = std::nullopt;
    };
    DesktopWindowPreferences copyWith(const Change &change) const;

    // Never fails: a missing member or one of the wrong type gives that
    // member's default.
    static DesktopWindowPreferences fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const DesktopWindowPreferences &) const = default;
};

// "desktop_window_preferences.json" in the application's data folder. Reads
// fall back to the defaults; writes replace the file atomically, in the
// order they were started, and a failed write is swallowed (the controller's
// value stays the truth for the run).
class DesktopWindowPreferencesStore {
public:
    static constexpr const char *fileName = "desktop_window_preferences.json";

    explicit DesktopWindowPreferencesStore(QString directory, FileSaves *saves = nullptr);

    DesktopWindowPreferences read() const;
    QCoro::Task<void> write(DesktopWindowPreferences preferences);
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const;

    QString path() const;

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file->setAside(); }

private:
    std::shared_ptr<JsonPreferenceFile> _file;
};
