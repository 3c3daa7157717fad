#pragma once

#include "core/common/completion.h"
#include "core/common/json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// One small JSON preference file in the application support directory.
// Writes run one after another in the order of the calls, each after the
// previous one has ended (failed or not), so two quick changes always leave
// the later one on disk; each write replaces the file atomically (a
// temporary sibling, flushed, then renamed over), so a crash leaves either
// the old or the new file, never a torn or missing one. Each write's own
// task reports its own failure.
class JsonPreferenceFile {
public:
    using DirectoryProvider = std::function<QString()>;

    JsonPreferenceFile(DirectoryProvider directory, QString fileName);

    QString path() const;
    // The file's JSON object; none when the file is missing, unreadable or
    // holds no JSON object.
    std::optional<Json> readObject() const;
    QCoro::Task<void> write(Json json);
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const;

private:
    void writeNow(const Json &json) const;

    DirectoryProvider _directory;
    QString _fileName;
    Completion _tail;
};
