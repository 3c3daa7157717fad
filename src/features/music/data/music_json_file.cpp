/*
 * Forwards reads, writes and waits to one shared JsonPreferenceFile, which copies of the wrapper
 * have in common.
 */
#include "features/music/data/music_json_file.h"

#include <QDebug>

MusicJsonFile::MusicJsonFile(QString directory, QString fileName, FileSaves *saves)
    : _file(std::make_shared<JsonPreferenceFile>([directory] { return directory; }, std::move(fileName), saves))
{
}

QCoro::Task<void> MusicJsonFile::write(Json json) const
{
    // Holding the file here keeps it alive for a write nobody awaits.
    const std::shared_ptr<JsonPreferenceFile> file = _file;
    co_await file->write(std::move(json));
}

QCoro::Task<void> MusicJsonFile::idle() const
{
    // The local copy keeps the file alive while this waits, even if the wrapper is destroyed
    // meanwhile.
    const std::shared_ptr<JsonPreferenceFile> file = _file;
    co_await file->idle();
}

namespace MusicRequestFile {

void reportSkippedEntries(const QString &path, int count)
{
    // A read that skipped nothing stays silent, so callers can report after every read.
    if (count > 0)
        qWarning().noquote() << QStringLiteral("Skipped %1 unreadable request entries of %2; the rest is kept.")
                                    .arg(count)
                                    .arg(path);
}

} // namespace MusicRequestFile
