#include "features/widgets/application/widget_media_library_service.h"

#include "features/widgets/data/sqlite_widget_media_asset_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The database file is outside input: a stored name must not lead out of the folder.
bool isPlainMediaFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

WidgetMediaLibraryService::WidgetMediaLibraryService(SqliteWidgetMediaAssetRepository &repository,
                                                     IdGenerator &idGenerator, QString folder, Clock &clock)
    : _repository(repository), _idGenerator(idGenerator), _folder(std::move(folder)), _clock(clock)
{
}

QCoro::Task<std::optional<WidgetMediaAsset>> WidgetMediaLibraryService::findById(QString assetId)
{
    return _repository.findById(std::move(assetId));
}

QCoro::Task<QList<WidgetMediaAsset>> WidgetMediaLibraryService::all() { return _repository.all(); }

QCoro::Task<std::optional<std::pair<WidgetMediaAsset, QString>>> WidgetMediaLibraryService::assetWithFile(QString assetId)
{
    const std::optional<WidgetMediaAsset> asset = co_await _repository.findById(std::move(assetId));
    std::optional<std::pair<WidgetMediaAsset, QString>> found;
    if (asset && isPlainMediaFileName(asset->storedFileName)) {
        const QString path = QDir(_folder).filePath(asset->storedFileName);
        if (QFileInfo(path).isFile())
            found.emplace(*asset, path);
    }
    co_return found;
}

QCoro::Task<std::optional<QString>> WidgetMediaLibraryService::fileFor(QString assetId)
{
    const auto found = co_await assetWithFile(std::move(assetId));
    co_return found ? std::optional<QString>(found->second) : std::nullopt;
}

QString WidgetMediaLibraryService::newAssetId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(static_cast<const char *>(static_cast<const void *>(words)), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
