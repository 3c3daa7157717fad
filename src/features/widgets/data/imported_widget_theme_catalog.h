#pragma once

#include "core/common/json.h"
#include "features/widgets/data/widget_theme_archive.h"
#include "features/widgets/data/widget_theme_layout_compiler.h"
#include "features/widgets/domain/widget_theme_catalog.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class WidgetDefinitionRegistry;

// Theme packages the streamer installed: zip archives of a manifest
// ("lumora-theme.json"), a style sheet and, for a package of one kind, a
// layout file. Import validates every part before anything is written
// (the archive is outside input: see WidgetThemeArchiveReader and
// WidgetThemeCssGuard) and installs "<folder>/<theme id>" with the
// manifest, "theme.css" and "layout.json"; the id is "lumora.user." and 16
// hex digits of a digest of the package, so importing it again gives the
// same folder. Listing reads and validates every installed folder each
// time and skips a bad one. Nothing is kept in memory between calls.
// Validation failures are FormatExceptions with the offending key or value.
class ImportedWidgetThemeCatalog final : public WidgetThemeCatalog {
public:
    static constexpr qint64 maxStyleSheetBytes = 131072;
    static constexpr qint64 maxLayoutBytes = 65536;
    static constexpr qint64 maxManifestBytes = 1024 * 1024;
    static constexpr const char *googleFontsAddress = "https://fonts.googleapis.com/css2";

    ImportedWidgetThemeCatalog(QString folder, const WidgetDefinitionRegistry &registry,
                               WidgetThemeArchiveLimits limits = {});

    const QString &folder() const { return _folder; }

    // ArgumentError "Theme archive does not exist." for a missing file.
    QCoro::Task<WidgetThemeDescriptor> importPackage(QString sourcePath);
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString widgetType) override;
    // ArgumentError "Only installed user theme packages can be removed."
    // for an id that is not of an installed package; a missing folder is fine.
    QCoro::Task<void> deletePackage(QString themeId);
    // A starter package for the kind that imports as delivered.
    // ArgumentError "Unsupported widget type." for a kind that takes none.
    QCoro::Task<void> exportTemplate(QString destinationPath, QString widgetType);

    // The validated parts of a manifest.
    struct Manifest {
        QString name;
        QString author;
        int themeApiVersion = 1;
        QStringList supportedWidgetTypes;
        QString cssFile;
        std::optional<QString> layoutFile;
        QString googleFontsImport;
        QStringList googleFontFamilies;
        QList<QPair<QString, QString>> defaultVariables;
    };
    Manifest validateManifest(const Json &manifest) const;
    // FormatException "Theme CSS is too large." or "Theme CSS contains
    // unsupported token \"<token>\".".
    static void validateStyleSheet(const QString &css);
    // The "@import url(...)" line for the manifest's googleFonts; empty for none.
    static QString googleFontsImportLine(const Json &googleFonts, QStringList *families = nullptr);
    // "Theme file names must be root-level file names." unless safe.
    static QString safeFileName(const QString &name);
    static bool isInstalledThemeId(const QString &id);

private:
    WidgetThemeDescriptor readInstalled(const QString &packageFolder) const;
    QList<QPair<QString, QString>> validateDefaultVariables(const Json &variables, const QStringList &types) const;

    QString _folder;
    const WidgetDefinitionRegistry &_registry;
    WidgetThemeArchiveLimits _limits;
    WidgetThemeLayoutCompiler _compiler;
};
