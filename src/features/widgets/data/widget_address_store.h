#pragma once

#include "core/common/json_preference_file.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What became of the browser-source addresses handed to the streamer, kept
// in "widget_addresses.json" beside the database:
//   {"ports": {"<widget id>": 17817, …}, "deleted": ["<widget id>", …]}
// - per widget, the port its last copied address carries, so a later start
//   can serve that port too and name the widgets whose port it cannot;
// - the widgets deleted since (the newest `maxDeletedWidgets`, oldest
//   first): a page pasted with such an address is told for good that its
//   widget is gone, however long it was away.
// Reads come from memory after the first one; every change replaces the
// file. Given the program's FileSaves, a write the disk refused is kept,
// told once and written once there is room (see JsonPreferenceFile).
class WidgetAddressStore {
public:
    static QString fileName() { return QStringLiteral("widget_addresses.json"); }
    // A page may keep an address for as long as the streamer keeps the
    // source; the bound only keeps the file small.
    static constexpr int maxDeletedWidgets = 1000;
    // More widgets than any account keeps: a file holding more ports was
    // not written by the program, and only the first ones are read.
    static constexpr int maxCopiedPorts = 10000;

    explicit WidgetAddressStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // The port the widget's last copied address carries; none when no copy
    // of it was recorded.
    std::optional<quint16> copiedPort(const QString &widgetId) const;
    // Every recorded widget's port.
    QHash<QString, quint16> copiedPorts() const;
    bool wasDeleted(const QString &widgetId) const;

    // The widget's address was copied with `port`. Held in memory at once;
    // without FileSaves, throws StateError when the file cannot be written.
    void addressCopied(const QString &widgetId, quint16 port);
    // The widget was deleted: its port is forgotten, its id remembered.
    // Held and written as above.
    void widgetDeleted(const QString &widgetId);

private:
    struct State {
        QHash<QString, quint16> ports;
        QList<QString> deleted;
    };

    State &state() const;
    void save();

    JsonPreferenceFile _file;
    mutable std::optional<State> _state;
};
