#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

// The streamer's opt-in local log of what the YouTube client does: HTTP
// requests to the product API, connection status changes and the life of the
// streamed live chat, as JSON lines in "youtube-temporary-diagnostics" inside
// the application support directory. One instance per process, created by
// the application and passed to every YouTube object that records.
//
// record() never waits and never fails its caller: while recording is off,
// or when a write fails, the record is dropped. The log rotates to
// "youtube-client.jsonl.previous" once it has grown beyond 2 MiB.
class YouTubeTemporaryDiagnostics : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 rotationBytes = 2'097'152;
    static inline const QString folderName = QStringLiteral("youtube-temporary-diagnostics");
    static inline const QString flagFileName = QStringLiteral("enabled.flag");
    static inline const QString logFileName = QStringLiteral("youtube-client.jsonl");
    static inline const QString previousLogFileName = QStringLiteral("youtube-client.jsonl.previous");

    // `supportDirectory` absent: the application support directory is
    // unknown, recording stays off and setEnabled fails.
    YouTubeTemporaryDiagnostics(std::optional<QString> supportDirectory, Clock &clock, QObject *parent = nullptr);

    // Loads whether recording is on (the flag file exists); runs once, later
    // calls do nothing.
    void initialize();
    bool isLoaded() const { return _loaded; }
    bool isEnabled() const { return _enabled; }
    std::optional<QString> folder() const { return _folder; }

    // Appends one line {"at", "event", ...fields} when recording is on.
    void record(const QString &event, const Json &fields = Json::object());
    // Turns recording on or off. Throws StateError "Application storage
    // unavailable" without a folder; a failed flag write keeps the old value.
    void setEnabled(bool enabled);
    // The current log, or the empty text.
    QString exportText() const;
    // Deletes both logs; recording stays as it is.
    void clear();

    // The name of an error's type for the "errorType" fields ("NetworkException").
    static QString errorTypeName(const std::exception_ptr &error);

signals:
    // After the load and after every change of enabled.
    void changed();

private:
    QString path(const QString &name) const;
    void write(const QString &event, const Json &fields);

    std::optional<QString> _supportDirectory;
    Clock &_clock;
    std::optional<QString> _folder;
    bool _enabled = false;
    bool _loaded = false;
    bool _initialized = false;
};
