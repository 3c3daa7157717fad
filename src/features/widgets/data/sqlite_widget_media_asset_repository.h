#pragma once

#include "features/widgets/domain/widget_media_asset.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class LumoraDatabase;

// Reads the widget_media_assets table. A row whose media kind is unknown
// fails the read with FormatException "Unknown widget media kind "<value>".".
class SqliteWidgetMediaAssetRepository {
public:
    explicit SqliteWidgetMediaAssetRepository(LumoraDatabase &database);

    QCoro::Task<std::optional<WidgetMediaAsset>> findById(QString assetId);
    // Newest first.
    QCoro::Task<QList<WidgetMediaAsset>> all();
    QCoro::Task<QList<WidgetMediaAsset>> byKind(WidgetMediaKind kind);
    QCoro::Task<std::optional<WidgetMediaAsset>> findByHash(WidgetMediaKind kind, QString sha256Hex);
    // Fails on the unique index of kind and hash when the content is stored already.
    QCoro::Task<void> insert(WidgetMediaAsset asset);

private:
    LumoraDatabase &_database;
};
