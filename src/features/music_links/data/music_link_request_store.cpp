#include "features/music_links/data/music_link_request_store.h"

MusicLinkRequestStore::MusicLinkRequestStore(QString directory)
    : _file(std::move(directory), QString::fromLatin1(fileName))
{
}

QString MusicLinkRequestStore::filePath() const { return _file.path(); }

QCoro::Task<MusicLinkStoredState> MusicLinkRequestStore::read() const
{
    auto content = MusicRequestFile::read<MusicLinkSettings, MusicLinkRequest>(_file, historyLimit);
    MusicLinkStoredState state;
    state.settings = std::move(content.settings);
    state.history = std::move(content.history);
    state.skippedEntries = content.skippedEntries;
    co_return state;
}

QCoro::Task<void> MusicLinkRequestStore::write(MusicLinkStoredState state) const
{
    Json json = MusicRequestFile::toJson(state.settings, state.history, historyLimit);
    co_await _file.write(std::move(json));
}
