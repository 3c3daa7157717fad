#pragma once

#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// What the compact overlay shows and how. An immutable value: every number
// is clamped to its range when read or copied. The same JSON object is the
// preferences file and the "preferences" of every snapshot sent to the
// overlay window.
struct CompactOverlayPreferences {
    static constexpr int schemaVersion = 3;

    bool locked = false;
    bool showChat = true;
    bool showCounters = true;
    bool showEvents = true;
    bool showImportant = false;      // only carried along: nothing shows or changes it
    int maxMessages = 10;            // 4..30
    int maxEvents = 1;               // 1..12
    double contentOpacity = 0.96;    // 0.25..1.0
    double backgroundOpacity = 0.38; // 0.0..0.92
    double fontScale = 1.0;          // 0.75..1.5

    struct Change {
        std::optional<bool> locked = std::nullopt;
        std::optional<bool> showChat = std::nullopt;
        std::optional<bool> showCounters = std::nullopt;
        std::optional<bool> showEvents = std::nullopt;
        std::optional<int> maxMessages = std::nullopt;
        std::optional<int> maxEvents = std::nullopt;
        std::optional<double> contentOpacity = std::nullopt;
        std::optional<double> backgroundOpacity = std::nullopt;
        std::optional<double> fontScale = std::nullopt;
    };
    // The fields given replace the current ones; the result is clamped.
    CompactOverlayPreferences copyWith(const Change &change) const;

    // Never fails: wrong types give defaults, older files are migrated, numbers clamped.
    static CompactOverlayPreferences fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const CompactOverlayPreferences &) const = default;
};

// "compact_overlay_preferences.json" in the application support folder. A
// missing or unreadable file gives the defaults; writes replace the file
// atomically in the order they were started and their failures are swallowed.
class CompactOverlayPreferencesStore {
public:
    static QString fileName() { return QStringLiteral("compact_overlay_preferences.json"); }

    explicit CompactOverlayPreferencesStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;
    QCoro::Task<CompactOverlayPreferences> read() const;
    QCoro::Task<void> write(CompactOverlayPreferences preferences);
    QCoro::Task<void> idle() const;
    // Where the last read() kept a damaged file, for telling the streamer.
    const std::optional<QString> &setAside() const { return _file->setAside(); }

private:
    std::shared_ptr<JsonPreferenceFile> _file;
};
