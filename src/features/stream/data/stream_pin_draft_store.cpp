#include "features/stream/data/stream_pin_draft_store.h"

StreamPinDraftStore::StreamPinDraftStore(QString directory)
    : _file([directory] { return directory; }, QString::fromLatin1(fileName))
{
}

QString StreamPinDraftStore::filePath() const { return _file.path(); }

QCoro::Task<StreamPinDraft> StreamPinDraftStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? StreamPinDraft::fromJson(*json) : StreamPinDraft();
}

QCoro::Task<void> StreamPinDraftStore::write(StreamPinDraft draft) const
{
    co_await _file.write(draft.toJson());
}
