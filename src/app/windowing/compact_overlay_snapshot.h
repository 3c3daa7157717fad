#pragma once

#include "app/windowing/compact_overlay_preferences.h"
#include "core/common/json.h"

#include <QList>
#include <QString>

// One chat line of the compact overlay. A spoiler's text is already covered
// by the main window; a hidden message keeps its text and is marked.
struct CompactOverlayMessageEntry {
    bool hidden = false;
    QString id;
    QString platform;
    bool spoiler = false;
    QString text;
    QString user;
    bool operator==(const CompactOverlayMessageEntry &) const = default;
};

struct CompactOverlayImportantEntry {
    QString id;
    QString platform;
    QString text;
    QString user;
    bool operator==(const CompactOverlayImportantEntry &) const = default;
};

// One event line: a one-line title and who it came from.
struct CompactOverlayEventEntry {
    QString id;
    QString platform;
    QString title;
    QString user;
    bool operator==(const CompactOverlayEventEntry &) const = default;
};

struct CompactOverlayPlatformEntry {
    QString label;
    QString platform;
    QString status;
    int viewers = 0;
    bool viewersAvailable = false;
    bool operator==(const CompactOverlayPlatformEntry &) const = default;
};

// What the main window pushes to the overlay window: the preferences and
// the live lists, oldest first. Crosses the link as JSON; the reader never
// rejects a message as a whole (a wrong field falls back on its own).
struct CompactOverlaySnapshot {
    int generation = 0;
    CompactOverlayPreferences preferences;
    QList<CompactOverlayMessageEntry> messages;
    QList<CompactOverlayImportantEntry> importantMessages;
    QList<CompactOverlayEventEntry> events;
    QList<CompactOverlayPlatformEntry> platforms;

    Json toJson() const;
    static CompactOverlaySnapshot fromJson(const Json &object);

    bool operator==(const CompactOverlaySnapshot &) const = default;
};
