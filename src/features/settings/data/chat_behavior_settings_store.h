#pragma once

#include "core/common/json_preference_file.h"
#include "features/settings/domain/chat_behavior_settings.h"

// Keeps the chat behaviour settings in "chat_behavior_preferences.json" in
// the application support directory.
class ChatBehaviorSettingsStore {
public:
    static QString fileName() { return QStringLiteral("chat_behavior_preferences.json"); }

    explicit ChatBehaviorSettingsStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // Never fails: the defaults for a missing, unreadable or malformed file or
    // one whose top level is no object (the file is left as it is); field by
    // field otherwise.
    QCoro::Task<ChatBehaviorSettings> read() const;
    // Replaces the file atomically, after every earlier write has ended;
    // failures reach the caller.
    QCoro::Task<void> write(ChatBehaviorSettings settings);
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
