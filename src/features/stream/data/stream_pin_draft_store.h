#pragma once

#include "core/common/json_preference_file.h"
#include "features/stream/domain/stream_pin_draft.h"

#include <QString>

#include <QCoroTask>

// "stream_pin_draft.json" in the application data folder. Reads never fail
// (anything unreadable is the default draft). Each write replaces the file
// atomically and runs to its end on the UI thread, so writes never overlap
// and a read always sees the last write. A store without a data folder (a
// window made without one) keeps no file anywhere: reads give the default
// draft and writes do nothing.
class StreamPinDraftStore {
public:
    static constexpr const char *fileName = "stream_pin_draft.json";

    explicit StreamPinDraftStore(QString directory, FileSaves *saves = nullptr);

    // Empty without a data folder.
    QString filePath() const;
    QCoro::Task<StreamPinDraft> read() const;
    // Fails with a StateError naming the file when it cannot be written;
    // given the program's FileSaves, a refused write is kept, told once and
    // written once there is room instead (see JsonPreferenceFile).
    QCoro::Task<void> write(StreamPinDraft draft) const;

private:
    bool _hasFolder;
    // Mutable: writes queue up in the file even through a const store.
    mutable JsonPreferenceFile _file;
};
