#pragma once

#include "core/common/json_preference_file.h"

#include <QString>

#include <optional>

// Keeps the loopback host's remembered port in "widget_host_port.json"
// ({"port": 17818}): the port the streamer's copied browser-source addresses
// carry, so a later start takes it again while it is free and those
// addresses keep reaching the host. Reads and writes are synchronous: the
// host chooses its port in one piece of work on the event loop. Given the
// program's FileSaves, a write the disk refused is kept, told once and
// written again once there is room (see JsonPreferenceFile); a read meanwhile
// gives the port asked for.
class WidgetHostPortStore {
public:
    static QString fileName() { return QStringLiteral("widget_host_port.json"); }

    explicit WidgetHostPortStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // The stored port; none when the file is missing or broken, or when its
    // "port" is not a whole number from 1 to 65535.
    std::optional<quint16> read() const;
    // Replaces the file. Without FileSaves, throws StateError when it cannot
    // be written; with them the write runs in its turn and never throws.
    void write(quint16 port);

private:
    JsonPreferenceFile _file;
};
