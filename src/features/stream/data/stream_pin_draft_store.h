#pragma once

#include "features/stream/domain/stream_pin_draft.h"

#include <QString>

#include <QCoroTask>

// "stream_pin_draft.json" in the application data folder. Reads never fail
// (anything unreadable is the default draft). Each write replaces the file
// atomically and runs to its end on the UI thread, so writes never overlap
// and a read always sees the last write.
class StreamPinDraftStore {
public:
    static constexpr const char *fileName = "stream_pin_draft.json";

    explicit StreamPinDraftStore(QString directory) : _directory(std::move(directory)) {}

    QString filePath() const;
    QCoro::Task<StreamPinDraft> read() const;
    // Fails with a StateError naming the file when it cannot be written.
    QCoro::Task<void> write(StreamPinDraft draft) const;

private:
    QString _directory;
};
