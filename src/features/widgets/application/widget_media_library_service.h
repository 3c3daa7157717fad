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
// library folder. An import is checked from the file's bytes (size and
// content type), stored under a name of our own (asset id and extension)
// and kept once per content; nothing is ever removed.
class WidgetMediaLibraryService {
public:
    WidgetMediaLibraryService(SqliteWidgetMediaAssetRepository &repository, IdGenerator &idGenerator, QString folder,
                              Clock &clock);

    static constexpr qint64 megabyte = 1'048'576;

    // Imports the file, or answers the asset that already holds the same
    // content of the kind. ArgumentError "File does not exist."; StateError
    // "<kind> file must contain 1-<n> MB." and "Unsupported <kind> file type
    // .<ext>." (also for bytes that are not of that type).
    QCoro::Task<WidgetMediaAsset> importFile(WidgetMediaKind kind, QString sourcePath);

    QCoro::Task<std::optional<WidgetMediaAsset>> findById(QString assetId);
    // Newest first.
    QCoro::Task<QList<WidgetMediaAsset>> all();
    QCoro::Task<QList<WidgetMediaAsset>> byKind(WidgetMediaKind kind);

    // The largest file of the kind in bytes (20 MB images, 50 MB sounds).
    static qint64 sizeLimit(WidgetMediaKind kind);
    // The lower-cased text after the last "." of the path's last segment
    // (backslashes count as separators); empty without one.
    static QString extensionOf(const QString &path);
    // The MIME type of an accepted extension of the kind, else none.
    static std::optional<QString> mimeTypeFor(WidgetMediaKind kind, const QString &extension);
    // The file's first bytes are of the type the MIME type names.
    static bool contentMatches(const QString &mimeType, const QByteArray &head);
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
    void ensureMediaFolder() const;

    SqliteWidgetMediaAssetRepository &_repository;
    IdGenerator &_idGenerator;
    QString _folder;
    Clock &_clock;
};
