/*
 * Opens a new SQLite database in a temporary folder for each test and builds the widget
 * repositories and services over it. SetUp works from the bottom up: the database, the
 * repositories, the media folder, then the services that take those repositories by reference. The
 * services also get a virtual clock and a fake credential store. The insert helpers write rows
 * with plain SQL, so a test can start from stored data that did not pass through a service.
 */
#pragma once

#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/storage/database/lumora_database.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"
#include "features/widgets/data/sqlite_widget_media_asset_repository.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A real database in a temporary folder with the widget services over it.
class WidgetStoreFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        database = awaitTask(LumoraDatabase::openAt(folder.filePath(QStringLiteral("lumora.sqlite"))));
        // The callback captures this, which holds because the repository is declared after
        // diagnostics and so is destroyed before it.
        instanceRepository = std::make_unique<SqliteWidgetInstanceRepository>(
            *database, registry, [this](const QString &line) { diagnostics.append(line); });
        mediaRepository = std::make_unique<SqliteWidgetMediaAssetRepository>(*database);
        ASSERT_TRUE(QDir().mkpath(mediaFolder()));
        mediaLibrary = std::make_unique<WidgetMediaLibraryService>(*mediaRepository, ids, mediaFolder(), clock);
        instances = std::make_unique<WidgetInstanceService>(keyStore, ids, registry, *instanceRepository, clock);
    }

    void TearDown() override
    {
        // gtest runs TearDown even after a failed assertion in SetUp, so the database may never
        // have been opened.
        if (database)
            awaitTask(database->close());
    }

    QString mediaFolder() const { return folder.filePath(QStringLiteral("widget_media")); }

    // The name is derived from the id ("a" becomes "Widget a"), and createdAt fills both time
    // columns, so a new row looks as if it was never updated.
    void insertInstance(const QString &id, const QString &type, const QByteArray &settingsJson, int schemaVersion = 1,
                        const QByteArray &themeJson = R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})",
                        qint64 createdAt = 100)
    {
        const QString sql = QStringLiteral(
            "INSERT INTO widget_instances (widget_id, widget_type, name, settings_json, settings_schema_version, "
            "theme_json, created_at_us, updated_at_us) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        awaitTask(database->execute(sql, {id, type, QStringLiteral("Widget ") + id, QString::fromUtf8(settingsJson),
                                          schemaVersion, QString::fromUtf8(themeJson), createdAt, createdAt}));
    }

    void insertMedia(const QString &assetId, const QString &storedFileName, const QByteArray &bytes,
                     const QString &mimeType = QStringLiteral("image/png"))
    {
        const QString sql = QStringLiteral(
            "INSERT INTO widget_media_assets (asset_id, media_kind, display_name, stored_file_name, mime_type, "
            "byte_size, sha256_hex, created_at_us) VALUES (?, 'image', ?, ?, ?, ?, ?, ?)");
        // The hash column gets the asset id plus "-hash", not a digest of the bytes; it differs
        // between assets as long as their ids do.
        awaitTask(database->execute(sql, {assetId, QStringLiteral("picture.png"), storedFileName, mimeType,
                                          static_cast<qint64>(bytes.size()), assetId + QStringLiteral("-hash"),
                                          static_cast<qint64>(200)}));
        QFile file(QDir(mediaFolder()).filePath(storedFileName));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Order matters from here on: ids is built from clock and keyStore from credentials, and
    // destruction in reverse removes the services first and the folder, with the database file in
    // it, last.
    QTemporaryDir folder;
    VirtualClock clock;
    MonotonicIdGenerator ids{clock};
    WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    FakeCredentialStore credentials;
    SecureWidgetAccessKeyStore keyStore{credentials};
    QStringList diagnostics;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteWidgetInstanceRepository> instanceRepository;
    std::unique_ptr<SqliteWidgetMediaAssetRepository> mediaRepository;
    std::unique_ptr<WidgetMediaLibraryService> mediaLibrary;
    std::unique_ptr<WidgetInstanceService> instances;
};
