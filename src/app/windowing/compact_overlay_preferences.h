#pragma once

#include <QString>

#include <QCoroTask>

// What the compact overlay shows and how, kept in
// "compact_overlay_preferences.json". Every number is clamped to its range
// when read.
struct CompactOverlayPreferences {
    static constexpr int schemaVersion = 3;

    bool locked = false;
    bool showChat = true;
    bool showCounters = true;
    bool showEvents = true;
    bool showImportant = false;
    int maxMessages = 10;        // 4..30
    int maxEvents = 1;           // 1..12
    double contentOpacity = 0.96;    // 0.25..1.0
    double backgroundOpacity = 0.38; // 0.0..0.92
    double fontScale = 1.0;          // 0.75..1.5

    bool operator==(const CompactOverlayPreferences &) const = default;
};

// Reads the preferences file of the application support folder: the
// defaults, field by field, for a missing file, bad JSON or a wrong type.
class CompactOverlayPreferencesStore {
public:
    static QString fileName() { return QStringLiteral("compact_overlay_preferences.json"); }

    explicit CompactOverlayPreferencesStore(QString directory);

    QString filePath() const;
    QCoro::Task<CompactOverlayPreferences> read() const;

private:
    QString _directory;
};
