#pragma once

#include "features/widgets/application/widget_media_player.h"
#include "features/widgets/presentation/widget_studio_context.h"

#include <QPointer>

class LumoraDialogRoute;
class LumoraThemeScope;
class Translator;
class WidgetStudioFacade;

// The studio's questions as the kit's dialogs over the window, and the
// system's file dialogs.
class LumoraWidgetStudioDialogs final : public WidgetStudioDialogs {
public:
    LumoraWidgetStudioDialogs(LumoraThemeScope &theme, const Translator &translator);

    // Where the media library dialog reads and imports media, and how it
    // makes its players; without a facade the library picks nothing.
    void setMediaLibrary(WidgetStudioFacade *facade, WidgetMediaPlayerFactory players);

    QCoro::Task<std::optional<QString>> chooseWidgetType(QWidget *context,
                                                         QList<WidgetDefinition> definitions) override;
    QCoro::Task<std::optional<QString>> chooseInstanceAction(QWidget *context, bool available, QString name) override;
    QCoro::Task<std::optional<QString>> askWidgetName(QWidget *context, QString currentName) override;
    QCoro::Task<std::optional<WidgetMediaAsset>> openMediaLibrary(QWidget *context,
                                                                  std::optional<WidgetMediaKind> kind,
                                                                  std::optional<QString> selectedAssetId) override;
    QCoro::Task<bool> confirm(QWidget *context, Confirmation confirmation) override;
    QCoro::Task<std::optional<QString>> openFile(QWidget *context, QString groupLabel, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *context, QString suggestedName) override;

    // The dialogs opened without waiting, for callers that are not coroutines
    // and for tests; each closes with its answer as text.
    LumoraDialogRoute *openCatalog(QWidget *context, const QList<WidgetDefinition> &definitions);
    LumoraDialogRoute *openInstanceActions(QWidget *context, bool available, const QString &name);
    LumoraDialogRoute *openRename(QWidget *context, const QString &currentName);

    // Whether a kind matches the catalog's search (trimmed, any case) in
    // its name, description, category or platform.
    static bool catalogMatches(const WidgetDefinition &definition, const QString &query, const Translator &translator);
    struct CatalogGroup {
        QString category;
        QList<WidgetDefinition> definitions;
    };
    // The matching kinds by category text, in the order each first occurs.
    static QList<CatalogGroup> catalogGroups(const QList<WidgetDefinition> &definitions, const QString &query,
                                             const Translator &translator);

    // A name the rename dialog accepts: trimmed, 1 to 120 characters.
    static std::optional<QString> validWidgetName(const QString &typed);

private:
    LumoraThemeScope &_theme;
    const Translator &_translator;
    QPointer<WidgetStudioFacade> _mediaFacade;
    WidgetMediaPlayerFactory _mediaPlayers;
};
