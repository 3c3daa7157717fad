#pragma once

#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_media_asset.h"
#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class LifetimeToken;
class LumoraFontCatalog;
struct WidgetDetailEditors;
class LumoraThemeScope;
class LumoraToastController;
class QWidget;
class Translator;

// The questions the studio asks the streamer. Each yields none (or false)
// when the streamer cancels or the dialog is dismissed.
class WidgetStudioDialogs {
public:
    struct Confirmation {
        QString title;
        QString message;
        QString confirmLabel;
        QString cancelLabel;
        QString icon;
    };

    virtual ~WidgetStudioDialogs() = default;

    // The chosen widget type.
    virtual QCoro::Task<std::optional<QString>> chooseWidgetType(QWidget *context,
                                                                 QList<WidgetDefinition> definitions) = 0;
    // "copy", "rename", "duplicate" or "delete"; duplicate is offered only
    // for an available instance.
    virtual QCoro::Task<std::optional<QString>> chooseInstanceAction(QWidget *context, bool available,
                                                                     QString name) = 0;
    // The new name, trimmed, 1 to 120 characters.
    virtual QCoro::Task<std::optional<QString>> askWidgetName(QWidget *context, QString currentName) = 0;
    // The media library; with a kind it yields the chosen asset.
    virtual QCoro::Task<std::optional<WidgetMediaAsset>> openMediaLibrary(QWidget *context,
                                                                          std::optional<WidgetMediaKind> kind,
                                                                          std::optional<QString> selectedAssetId) = 0;
    // A destructive step, asked with the danger look.
    virtual QCoro::Task<bool> confirm(QWidget *context, Confirmation confirmation) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(QWidget *context, QString groupLabel,
                                                         QStringList extensions) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget *context, QString suggestedName) = 0;
};

// What every view of the widgets studio is built with.
struct WidgetStudioContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    LumoraToastController &toasts;
    Clock &clock;
    WidgetStudioDialogs &dialogs;
    std::function<void(const QString &text)> copyToClipboard;
    WidgetPreviewWebViews webViews;
    std::function<void(const QString &line)> diagnostic;
    // The settings editors of the detail page.
    std::shared_ptr<const WidgetDetailEditors> editors;
    // The fonts installed on this computer, for the font pickers.
    std::shared_ptr<LumoraFontCatalog> fontCatalog;

    QString text(const char *key) const;
    QString text(const char *key, const QHash<QString, QString> &arguments) const;
};

// Runs a studio action: awaits it, then, while the view that started it is
// still shown, a success toast with the key's text or the failure's toast
// ("widgets.feedback.widgetWebNotConfigured" for an unusable widget web
// address, "widgets.feedback.error" otherwise). True when it succeeded.
QCoro::Task<bool> runWidgetStudioAction(const WidgetStudioContext &context, LifetimeToken shown,
                                        QCoro::Task<void> action, QString successKey);
// The failure's toast alone.
void reportWidgetStudioFailure(const WidgetStudioContext &context, const std::exception_ptr &error);
