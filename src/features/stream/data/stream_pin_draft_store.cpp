#include "features/stream/data/stream_pin_draft_store.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString StreamPinDraftStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<StreamPinDraft> StreamPinDraftStore::read() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        co_return StreamPinDraft();
    try {
        co_return StreamPinDraft::fromJson(parseJson(file.readAll()));
    } catch (const std::exception &) {
        co_return StreamPinDraft();
    }
}

QCoro::Task<void> StreamPinDraftStore::write(StreamPinDraft draft) const
{
    const QString path = filePath();
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder of %1.").arg(path));
    QSaveFile file(path);
    const QByteArray bytes = dumpJsonBytes(draft.toJson());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    co_return;
}
