#include "features/music_links/data/music_link_request_store.h"

#include "features/music/data/music_json_file.h"

#include <QDir>

MusicLinkRequestStore::MusicLinkRequestStore(QString directory) : _directory(std::move(directory)) {}

QString MusicLinkRequestStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<MusicLinkStoredState> MusicLinkRequestStore::read() const
{
    co_return MusicJsonFile::readRequestFile<MusicLinkStoredState, MusicLinkSettings, MusicLinkRequest>(filePath(),
                                                                                                  historyLimit);
}

QCoro::Task<void> MusicLinkRequestStore::write(MusicLinkStoredState state) const
{
    MusicJsonFile::writeRequestFile(filePath(), state.settings, state.history, historyLimit);
    co_return;
}
