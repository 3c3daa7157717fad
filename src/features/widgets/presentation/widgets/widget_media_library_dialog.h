#pragma once

#include "features/widgets/application/widget_media_player.h"
#include "features/widgets/domain/widget_media_asset.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LumoraDialogRoute;
class LumoraThemeScope;
class Translator;
class WidgetMediaLibraryController;
class WidgetStudioFacade;

// One asset of the media library: thumbnail or sound icon, name and
// details, the preview button of a sound and the kind's chip. In selection
// mode a click on the thumbnail or the texts chooses the asset.
class WidgetMediaAssetRow final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        WidgetMediaAsset asset;
        QString details;
        bool selected = false;
        bool selectable = false;
        bool playing = false;
        // The image's file once looked up (none inside: no file).
        std::optional<std::optional<QString>> imageFile;
        std::function<void()> onChoose;
        std::function<void()> onTogglePreview;
    };

    WidgetMediaAssetRow(LumoraThemeScope &theme, const Translator &translator, Inputs inputs,
                        QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    QWidget *chooseArea() const { return _chooseArea; }
    // Whether the thumbnail shows the image (else the image icon).
    bool showsThumbnail() const { return _showsThumbnail; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QWidget *_chooseArea;
    std::function<void()> _onChoose;
    bool _selected;
    bool _selectable;
    bool _showsThumbnail = false;
};

// The media library as a dialog over `context`: every image and sound with
// both imports (library mode), or one kind (selection mode, with
// `selectionKind`) that yields the asset the streamer chooses or imports.
struct WidgetMediaLibraryDialogInputs {
    WidgetStudioFacade &facade;
    WidgetMediaPlayerFactory players;
    std::optional<WidgetMediaKind> selectionKind;
    std::optional<QString> selectedAssetId;
    // The system's open-file dialog: a group label and its extensions.
    std::function<QCoro::Task<std::optional<QString>>(QString groupLabel, QStringList extensions)> pickFile;
};

class WidgetMediaLibraryDialog {
public:
    // Opens the dialog without waiting; it closes with the chosen asset's
    // id. `chosen` receives the asset itself.
    static LumoraDialogRoute *open(QWidget *context, LumoraThemeScope &theme, const Translator &translator,
                                   WidgetMediaLibraryDialogInputs inputs,
                                   std::shared_ptr<std::optional<WidgetMediaAsset>> chosen);
    // The dialog's controller while it is open.
    static WidgetMediaLibraryController *controllerOf(LumoraDialogRoute *route);
    static QCoro::Task<std::optional<WidgetMediaAsset>> show(QWidget *context, LumoraThemeScope &theme,
                                                             const Translator &translator,
                                                             WidgetMediaLibraryDialogInputs inputs);
};
