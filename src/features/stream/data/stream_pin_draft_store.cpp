#include "features/stream/data/stream_pin_draft_store.h"

StreamPinDraftStore::StreamPinDraftStore(QString directory, FileSaves *saves)
    : _hasFolder(!directory.isEmpty()), _file([directory] { return directory; }, QString::fromLatin1(fileName), saves)
{
}

QString StreamPinDraftStore::filePath() const { return _hasFolder ? _file.path() : QString(); }

QCoro::Task<StreamPinDraft> StreamPinDraftStore::read() const
{
    // Without a data folder the file name alone would be read from (and
    // written to) the working directory.
    if (!_hasFolder)
        co_return StreamPinDraft();
    const std::optional<Json> json = _file.readObject();
    co_return json ? StreamPinDraft::fromJson(*json) : StreamPinDraft();
}

QCoro::Task<void> StreamPinDraftStore::write(StreamPinDraft draft) const
{
    if (!_hasFolder)
        co_return;
    co_await _file.write(draft.toJson());
}
