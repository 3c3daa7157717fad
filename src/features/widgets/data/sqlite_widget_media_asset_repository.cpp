/*
 * Keeps the records of widget media files in the widget_media_assets table and turns its rows into
 * WidgetMediaAsset values. One column list feeds every SELECT and the INSERT, and one decoder
 * reads each selected row, so a row means the same whichever query found it. Each method is a
 * coroutine that awaits a single database statement, and nothing is cached between calls. The
 * database is held by reference, so it must outlive the repository and any call still waiting.
 */
#include "features/widgets/data/sqlite_widget_media_asset_repository.h"

#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"

namespace {

// The order matters to insert(), which binds its values by position: a new column needs a place
// here, one more question mark and a value there, and a read in decodeWidgetMediaRow. The decoder
// reads by column name and does not depend on the order.
const QString widgetMediaColumns = QStringLiteral(
    "asset_id, media_kind, display_name, stored_file_name, mime_type, byte_size, sha256_hex, created_at_us");

WidgetMediaAsset decodeWidgetMediaRow(const SqliteRow &row)
{
    const QString kind = row.text(u"media_kind");
    const std::optional<WidgetMediaKind> mediaKind = fromName<WidgetMediaKind>(kind);
    // One such row makes all() fail as a whole: the exception leaves its loop, and the assets
    // decoded before it are dropped.
    if (!mediaKind)
        throw FormatException(QStringLiteral("Unknown widget media kind \"%1\".").arg(kind));
    // The values go in by position. Several neighbours are plain strings, so swapping two of them
    // would still compile and mix up the fields.
    return WidgetMediaAsset{row.text(u"asset_id"),         *mediaKind,
                            row.text(u"display_name"),     row.text(u"stored_file_name"),
                            row.text(u"mime_type"),        row.integer(u"byte_size"),
                            row.text(u"sha256_hex"),       UtcTime::fromMicros(row.integer(u"created_at_us"))};
}

} // namespace

SqliteWidgetMediaAssetRepository::SqliteWidgetMediaAssetRepository(LumoraDatabase &database) : _database(database) {}

QCoro::Task<std::optional<WidgetMediaAsset>> SqliteWidgetMediaAssetRepository::findById(QString assetId)
{
    // Only the constant column list is put into the text with arg(); the id is bound to the
    // question mark, so quotes in it cannot change the statement.
    const QString sql = QStringLiteral("SELECT %1 FROM widget_media_assets WHERE asset_id = ? LIMIT 1").arg(widgetMediaColumns);
    const SqliteParams params{std::move(assetId)};
    const SqliteRows rows = co_await _database.select(sql, params);
    std::optional<WidgetMediaAsset> asset;
    if (!rows.isEmpty())
        asset = decodeWidgetMediaRow(rows.first());
    co_return asset;
}

QCoro::Task<QList<WidgetMediaAsset>> SqliteWidgetMediaAssetRepository::all()
{
    // Rows with the same microsecond have no fixed order among themselves.
    const QString sql = QStringLiteral("SELECT %1 FROM widget_media_assets ORDER BY created_at_us DESC").arg(widgetMediaColumns);
    const SqliteRows rows = co_await _database.select(sql);
    QList<WidgetMediaAsset> assets;
    assets.reserve(rows.size());
    for (const SqliteRow &row : rows)
        assets.append(decodeWidgetMediaRow(row));
    co_return assets;
}

QCoro::Task<QList<WidgetMediaAsset>> SqliteWidgetMediaAssetRepository::byKind(WidgetMediaKind kind)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM widget_media_assets WHERE media_kind = ? ORDER BY created_at_us DESC")
            .arg(widgetMediaColumns);
    const SqliteParams params{toName(kind)};
    const SqliteRows rows = co_await _database.select(sql, params);
    QList<WidgetMediaAsset> assets;
    assets.reserve(rows.size());
    for (const SqliteRow &row : rows)
        assets.append(decodeWidgetMediaRow(row));
    co_return assets;
}

QCoro::Task<std::optional<WidgetMediaAsset>> SqliteWidgetMediaAssetRepository::findByHash(WidgetMediaKind kind,
                                                                                          QString sha256Hex)
{
    // The hash counts only together with the kind: the same content stored under another kind is
    // not found here.
    const QString sql =
        QStringLiteral("SELECT %1 FROM widget_media_assets WHERE media_kind = ? AND sha256_hex = ? LIMIT 1")
            .arg(widgetMediaColumns);
    const SqliteParams params{toName(kind), std::move(sha256Hex)};
    const SqliteRows rows = co_await _database.select(sql, params);
    std::optional<WidgetMediaAsset> asset;
    if (!rows.isEmpty())
        asset = decodeWidgetMediaRow(rows.first());
    co_return asset;
}

QCoro::Task<void> SqliteWidgetMediaAssetRepository::insert(WidgetMediaAsset asset)
{
    const QString sql =
        QStringLiteral("INSERT INTO widget_media_assets (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(widgetMediaColumns);
    // The kind is stored under the name that fromName reads back, and the time in the microseconds
    // that fromMicros expects.
    const SqliteParams params{asset.assetId,      toName(asset.mediaKind), asset.displayName,
                              asset.storedFileName, asset.mimeType,        asset.byteSize,
                              asset.sha256Hex,    static_cast<qint64>(asset.createdAt.micros())};
    co_await _database.execute(sql, params);
}
