#pragma once

#include "features/widgets/domain/widget_media_asset.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class Clock;
class IdGenerator;
class SqliteWidgetMediaAssetRepository;

// The imported alert images and sounds: their rows and their files in the
// library folder.
class WidgetMediaLibraryService {
public:
    WidgetMediaLibraryService(SqliteWidgetMediaAssetRepository &repository, IdGenerator &idGenerator, QString folder,
                              Clock &clock);

    QCoro::Task<std::optional<WidgetMediaAsset>> findById(QString assetId);
    // Newest first.
    QCoro::Task<QList<WidgetMediaAsset>> all();
    // The asset and the path of its file, when the row exists, its stored
    // name is a plain file name inside the folder and the file exists.
    QCoro::Task<std::optional<std::pair<WidgetMediaAsset, QString>>> assetWithFile(QString assetId);
    // The path of the asset's file, under the same conditions.
    QCoro::Task<std::optional<QString>> fileFor(QString assetId);
    const QString &folder() const { return _folder; }
    // A new asset id: 16 bytes of the system's secure random source as
    // unpadded base64url (22 characters). Asset ids appear in media
    // addresses, so they must not be guessable from the import time.
    static QString newAssetId();

private:
    SqliteWidgetMediaAssetRepository &_repository;
    IdGenerator &_idGenerator;
    QString _folder;
    Clock &_clock;
};
