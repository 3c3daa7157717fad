/*
 * Shows media assets as rows in a dialog, imports new files and hands a chosen asset back to the
 * caller. show() opens the dialog through open() and waits for its route; open() ties together the
 * import buttons, the controller and a body that rebuilds its rows whenever the controller reports
 * a change. A choice, made on a row or by a finished import of the wanted kind, goes through one
 * function that fills a slot shared with show() and closes the route. Imports are coroutines that
 * can outlast the dialog, so they hold guarded pointers and test them after both of their waits.
 */
#include "features/widgets/presentation/widgets/widget_media_library_dialog.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/widgets/presentation/controllers/widget_media_library_controller.h"
#include "features/widgets/presentation/widget_media_formatters.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The 48 px square of an image row: the picture scaled to cover, rounded.
class MediaAssetThumbnail final : public QWidget {
public:
    explicit MediaAssetThumbnail(QImage image) : _image(std::move(image)) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        // The clip must be set before the picture is drawn: scaled to cover, a picture that isn't
        // square reaches past the widget on two sides, and the clip cuts that off along with the
        // corners.
        painter.setClipPath(clip);
        // Centres the covering picture. A 192 x 96 image in the 48 px square scales to 96 x 48, so
        // x is (48 - 96) / 2 = -24 and 24 px are cut off on the left and on the right.
        const QSizeF scaled = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, _image);
    }

private:
    QImage _image;
};

// Builds the left end of a row: the decoded picture if there is one, otherwise a box with the
// kind's icon. `*thumbnail` is set to true only once decoding has worked and is left as it was
// otherwise, so the caller has to start it at false. The widget comes back without a parent; the
// layout it is added to gives it one.
QWidget *mediaAssetLeading(LumoraThemeScope &theme, const WidgetMediaAssetRow::Inputs &inputs, bool *thumbnail)
{
    // The outer optional is empty until the file has been looked up, the inner one when the lookup
    // found none. Both must hold a value before the path is read; in either empty case the row
    // falls back to the icon.
    if (inputs.asset.mediaKind == WidgetMediaKind::image && inputs.imageFile && *inputs.imageFile) {
        QImageReader reader(**inputs.imageFile);
        // Applies the orientation stored in the file when the picture is read. The size asked for
        // below is that of the stored, unrotated picture, but it covers 96 px in both directions,
        // so a quarter turn still leaves enough pixels.
        reader.setAutoTransform(true);
        // Only as large as the square needs, so a big picture costs little.
        if (const QSize full = reader.size(); full.isValid()) {
            // Twice the side of the square, in the picture's own proportions: 4000 x 3000 becomes
            // 128 x 96.
            const QSize wanted = full.scaled(QSize(96, 96), Qt::KeepAspectRatioByExpanding);
            // Small pictures are read at their own size: 60 x 40 would give 144 x 96, and decoding
            // it larger would add no detail, as painting scales it anyway.
            if (wanted.width() < full.width())
                reader.setScaledSize(wanted);
        }
        QImage image = reader.read();
        // A file that can't be decoded yields a null image, which is no error here: the code goes
        // on to the icon box.
        if (!image.isNull()) {
            *thumbnail = true;
            auto *square = new MediaAssetThumbnail(std::move(image));
            square->setObjectName(QStringLiteral("thumbnail"));
            return square;
        }
    }
    auto *box = new QWidget;
    box->setFixedSize(48, 48);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString icon = inputs.asset.mediaKind == WidgetMediaKind::audio ? QStringLiteral("assets/svg/music.svg")
                                                                          : QStringLiteral("assets/svg/image.svg");
    auto *svg = new LumoraSvgIcon(icon, 20, theme.palette().textMuted);
    svg->setObjectName(QStringLiteral("kind-icon"));
    layout->addWidget(svg, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// Lays out the row in two parts: the choose area with picture and texts, and beside it the preview
// button and the chip, so that pressing the preview doesn't count as choosing. `inputs` is the
// row's own copy; its callbacks are moved out while the other fields are still read in the body.
// The object names, with the asset's id on the row itself, let a row and its parts be found from
// outside.
WidgetMediaAssetRow::WidgetMediaAssetRow(LumoraThemeScope &theme, const Translator &translator, Inputs inputs,
                                         QWidget *parent)
    : QWidget(parent), _theme(theme), _chooseArea(new QWidget), _onChoose(std::move(inputs.onChoose)),
      _selected(inputs.selected), _selectable(inputs.selectable)
{
    setObjectName(inputs.asset.assetId);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *choose = new QHBoxLayout(_chooseArea);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(12);
    // `_showsThumbnail` has its default of false by now, since member initializers run before the
    // constructor's body, and becomes true only if a picture is shown.
    choose->addWidget(mediaAssetLeading(theme, inputs, &_showsThumbnail));
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *name = new LumoraText(theme, inputs.asset.displayName, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                LumoraTextColor::primary);
    name->setObjectName(QStringLiteral("name"));
    // With an ignored horizontal size hint a long file name can't widen the row or the dialog; the
    // label takes the width that the stretch gives it. The details below are treated alike.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    auto *details = new LumoraText(theme, inputs.details, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                   LumoraTextColor::muted);
    details->setObjectName(QStringLiteral("details"));
    details->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(details);
    choose->addLayout(texts, 1);
    _chooseArea->setObjectName(QStringLiteral("choose"));
    // Without selection the area gets no hand cursor, no event filter and no accessible press
    // action, so `_onChoose` can't run even though the body hands it to the row.
    if (_selectable) {
        _chooseArea->setCursor(Qt::PointingHandCursor);
        _chooseArea->installEventFilter(this);
        // A button named by the file's name and details: a press chooses it.
        lumoraDescribe(_chooseArea, [this] {
            LumoraAccessibleFacts facts;
            facts.name = lumoraShownText(*_chooseArea);
            facts.leaf = true;
            return facts;
        }, [this] {
            if (_onChoose)
                _onChoose();
        });
    }
    row->addWidget(_chooseArea, 1);
    if (inputs.asset.mediaKind == WidgetMediaKind::audio) {
        auto *preview = new LumoraIconButton(
            theme, inputs.playing ? QStringLiteral("assets/svg/stop.svg") : QStringLiteral("assets/svg/play.svg"),
            translator.text(inputs.playing ? QStringLiteral("ui.stopAudioPreview_ef0a2f")
                                           : QStringLiteral("ui.playAudioPreview_b5f1d5")),
            LumoraButtonVariant::secondary, LumoraButtonSize::small);
        preview->setObjectName(QStringLiteral("preview"));
        // The callback moves into the connection and so lives as long as the button; an empty one
        // makes the click do nothing.
        connect(preview, &LumoraIconButton::clicked, this, [toggle = std::move(inputs.onTogglePreview)] {
            if (toggle)
                toggle();
        });
        row->addWidget(preview);
    }
    auto *chip = new LumoraChip(theme,
                                translator.text(inputs.asset.mediaKind == WidgetMediaKind::audio
                                                    ? QStringLiteral("ui.audioLabel")
                                                    : QStringLiteral("ui.image_50e19f")),
                                LumoraChipTone::accent);
    chip->setObjectName(QStringLiteral("kind"));
    row->addWidget(chip);
    // paintEvent() reads the colours from the theme each time it runs, so a repaint is enough to
    // bring the background and border up to date.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Turns a left release on the choose area into a choice. The position is tested because the
// release still arrives here after the pointer was dragged off the area, and such a press must not
// choose. Other events, and releases without a callback, go on to the base class.
bool WidgetMediaAssetRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _chooseArea && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && _chooseArea->rect().contains(mouse->position().toPoint()) &&
            _onChoose) {
            _onChoose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetMediaAssetRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _theme.palette().surfaceHover;
    // Halves the alpha the theme colour already has instead of setting a fixed one: 0.8 becomes
    // 0.4, and a fully transparent colour stays so.
    fill.setAlphaF(fill.alphaF() * 0.5f);
    QColor border = _theme.palette().border;
    if (_selected) {
        fill = _theme.accent();
        fill.setAlphaF(0.12f);
        border = _theme.accent();
        border.setAlphaF(0.56f);
    }
    QPainterPath path;
    // A 1 px pen is centred on its path, so the path is moved in by half a pixel. On a row 300 px
    // wide it runs from 0.5 to 299.5, and the line fills exactly the first and the last pixel
    // column instead of being blurred or cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

namespace {

// The dialog's body, rebuilt whenever the controller changes.
class MediaLibraryBody final : public QWidget {
public:
    // Theme, translator and controller are kept as references and must outlive the body. `choose`
    // must not be empty, as the rows call it without a test. The first rebuild() runs here, so the
    // body has content before the controller reports its first change.
    MediaLibraryBody(LumoraThemeScope &theme, const Translator &translator, WidgetMediaLibraryController &controller,
                     bool selection, std::optional<QString> selectedAssetId, std::function<void(WidgetMediaAsset)> choose)
        : _theme(theme), _translator(translator), _controller(controller), _selection(selection),
          _selectedAssetId(std::move(selectedAssetId)), _choose(std::move(choose)), _layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("media-body"));
        _layout->setContentsMargins(0, 0, 0, 0);
        rebuild();
    }

    // Clears the layout and fills it again with one of three views: the spinner while loading, a
    // centred text when there are no assets, or the list of rows. Nothing is updated in place, so
    // a pointer to a row taken before a change must not be kept.
    void rebuild()
    {
        int scrolled = 0;
        if (_scroll)
            scrolled = _scroll->verticalScrollBar()->value();
        while (QLayoutItem *item = _layout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                // Old widgets are hidden at once, because deleteLater() leaves them in place until
                // the event loop runs. They can't be deleted directly: a click on a row's preview
                // button can reach this method through the controller while that button is still
                // sending its signal.
                old->hide();
                old->deleteLater();
            }
            // takeAt() hands the item over to the caller. Deleting it frees the layout's entry,
            // not the widget; a stretch is an entry without a widget.
            delete item;
        }
        // The old scroll area is on its way out, and the two early returns below create no new
        // one, so the pointer must not survive them.
        _scroll = nullptr;
        const auto centred = [this](QWidget *widget) {
            _layout->addStretch(1);
            _layout->addWidget(widget, 0, Qt::AlignCenter);
            _layout->addStretch(1);
        };
        if (_controller.isLoading()) {
            auto *spinner = new LumoraSpinner(_theme, 28, 3);
            spinner->setObjectName(QStringLiteral("media-loading"));
            centred(spinner);
            return;
        }
        const QList<WidgetMediaAsset> &assets = _controller.assets();
        if (assets.isEmpty()) {
            // With no assets an error takes the place of the "nothing imported yet" text, since an
            // empty list after a failure doesn't mean that the library is empty.
            const bool failed = _controller.error().has_value();
            auto *text = new LumoraText(
                _theme,
                failed ? *_controller.error() : _translator.text(QStringLiteral("ui.noMediaHasBeenImportedYet_b83fdf")),
                [](const LumoraTextTheme &t) { return t.bodyMedium; },
                failed ? LumoraTextColor::danger : LumoraTextColor::muted);
            text->setObjectName(failed ? QStringLiteral("media-error") : QStringLiteral("media-empty"));
            text->setWrap(true);
            text->setAlignment(Qt::AlignCenter);
            centred(text);
            return;
        }
        // Here there are assets, so the error becomes a line above the list and the rows stay
        // usable.
        if (_controller.error()) {
            auto *error = new LumoraText(_theme, *_controller.error(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                         LumoraTextColor::danger);
            error->setObjectName(QStringLiteral("media-error"));
            error->setWrap(true);
            _layout->addWidget(error);
        }
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        WidgetMediaLibraryController *controller = &_controller;
        for (const WidgetMediaAsset &asset : assets) {
            WidgetMediaAssetRow::Inputs row;
            row.asset = asset;
            QStringList details{formatWidgetMediaBytes(asset.byteSize), asset.mimeType};
            if (asset.mediaKind == WidgetMediaKind::audio) {
                // The duration may not be known yet, in which case a dash stands in its place.
                // Seconds become whole milliseconds by cutting off the rest: 12.3456 s gives 12345
                // ms.
                const std::optional<double> seconds = _controller.durationOf(asset.assetId);
                details << _translator.text(
                    QStringLiteral("ui.mediaAudioDuration"),
                    {{QStringLiteral("duration"),
                      seconds ? formatWidgetMediaDuration(std::chrono::milliseconds(static_cast<qint64>(*seconds * 1000)))
                              : QStringLiteral("—")}});
            }
            row.details = details.join(QStringLiteral(" · "));
            // An empty `_selectedAssetId` equals no id, so without a preselected asset no row is
            // marked.
            row.selected = _selectedAssetId == asset.assetId;
            row.selectable = _selection;
            row.playing = _controller.playingAssetId() == asset.assetId;
            row.imageFile = _controller.imageFileFor(asset.assetId);
            // Both callbacks copy the asset. `assets` is the controller's own list, and a
            // reference into it could be invalid by the time of a click.
            row.onChoose = [choose = _choose, asset] { choose(asset); };
            row.onTogglePreview = [controller, asset] { controller->toggleAudioPreview(asset); };
            column->addWidget(new WidgetMediaAssetRow(_theme, _translator, std::move(row)));
        }
        // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
        column->addStretch(1);
        _scroll = newLumoraScrollArea(_theme, list, true, nullptr);
        _scroll->setObjectName(QStringLiteral("media-list"));
        _layout->addWidget(_scroll, 1);
        _scroll->verticalScrollBar()->setValue(scrolled);
    }

private:
    LumoraThemeScope &_theme;
    const Translator &_translator;
    WidgetMediaLibraryController &_controller;
    bool _selection;
    std::optional<QString> _selectedAssetId;
    std::function<void(WidgetMediaAsset)> _choose;
    QVBoxLayout *_layout;
    QScrollArea *_scroll = nullptr;
};

// Runs one import from the dialog: the file dialog, then the controller;
// in selection mode of that kind the new asset closes the dialog.
QCoro::Task<void> importIntoMediaLibrary(QPointer<LumoraDialogRoute> route,
                                         QPointer<WidgetMediaLibraryController> controller,
                                         std::shared_ptr<WidgetMediaLibraryDialogInputs> inputs, WidgetMediaKind kind,
                                         QString label,
                                         QStringList extensions, std::function<void(WidgetMediaAsset)> choose)
{
    const std::optional<WidgetMediaKind> selectionKind = inputs->selectionKind;
    // The coroutine holds its own share of the inputs, so `pickFile` stays alive while the file
    // dialog is open, even if the media dialog goes away meanwhile.
    const std::optional<QString> path = co_await inputs->pickFile(label, extensions);
    // No path means that nothing was picked. The media dialog may also have been closed or
    // destroyed during the wait; a destroyed object turns its QPointer null, so the pointer is
    // tested before isClosed().
    if (!path || !route || route->isClosed() || !controller)
        co_return;
    const std::optional<WidgetMediaAsset> asset = co_await controller->importMedia(kind, *path);
    // Tested again after the second wait: an import that ends after the dialog was closed must not
    // make a choice any more.
    if (!asset || !route || route->isClosed())
        co_return;
    // In library mode `selectionKind` is empty and equals no kind, so the dialog stays open after
    // an import. With audio wanted, an imported sound is chosen straight away.
    if (selectionKind == kind)
        choose(*asset);
}

} // namespace

// Shows the dialog first, because its route becomes the controller's parent, then adds the body to
// the content that is already in place. `chosen` must not be null: it is written through without a
// test. The theme and the translator are kept by reference and must outlive the dialog.
LumoraDialogRoute *WidgetMediaLibraryDialog::open(QWidget *context, LumoraThemeScope &theme,
                                                  const Translator &translator, WidgetMediaLibraryDialogInputs inputs,
                                                  std::shared_ptr<std::optional<WidgetMediaAsset>> chosen)
{
    const bool selection = inputs.selectionKind.has_value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // Library mode offers both imports, selection mode the one of its kind. A button that isn't
    // offered stays null, which is why the later uses test the pointers.
    const bool offersImages = !selection || inputs.selectionKind == WidgetMediaKind::image;
    const bool offersSounds = !selection || inputs.selectionKind == WidgetMediaKind::audio;
    LumoraButton *importImage = nullptr;
    LumoraButton *importAudio = nullptr;
    if (offersImages) {
        importImage = new LumoraButton(theme, translator.text(QStringLiteral("ui.importImage_5fa34d")),
                                       LumoraButtonVariant::primary);
        importImage->setLeadingIcon(QStringLiteral("assets/svg/image.svg"));
        importImage->setObjectName(QStringLiteral("import-image"));
        buttons->addWidget(importImage);
    }
    if (offersSounds) {
        importAudio = new LumoraButton(theme, translator.text(QStringLiteral("ui.importAudio_4fbd51")),
                                       LumoraButtonVariant::primary);
        importAudio->setLeadingIcon(QStringLiteral("assets/svg/music.svg"));
        importAudio->setObjectName(QStringLiteral("import-audio"));
        buttons->addWidget(importAudio);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    LumoraDialogOptions options;
    options.title = translator.text(selection ? QStringLiteral("ui.chooseMedia_7c2482")
                                              : QStringLiteral("ui.mediaLibrary_490b38"));
    options.subtitle = translator.text(selection ? QStringLiteral("ui.reuseAnExistingAssetOrImportA_801a77")
                                                 : QStringLiteral("ui.reusableImagesAndSoundsForAllLumora_18cbf1"));
    options.icon = selection ? QStringLiteral("assets/svg/attachment.svg") : QStringLiteral("assets/svg/image.svg");
    options.maxWidth = 760;
    options.maxHeight = 680;
    options.showCloseButton = true;
    options.expandContent = true;
    options.content = content;
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options));

    auto *controller = new WidgetMediaLibraryController(inputs.facade, inputs.selectionKind, inputs.players,
                                                        translator, route);
    controller->setObjectName(QStringLiteral("media-library-controller"));
    // The one way to choose. The slot is filled before the route closes, since closing lets show()
    // go on and read it. Once the route is closed, a second choice, such as the other half of a
    // double click, is dropped and can't overwrite the first.
    const auto choose = [route, chosen](const WidgetMediaAsset &asset) {
        if (route->isClosed())
            return;
        *chosen = asset;
        route->close(asset.assetId);
    };
    // Like the controller above, the body takes its values from `inputs` before they are moved
    // into the shared copy below; after that move they must not be read here.
    auto *body = new MediaLibraryBody(theme, translator, *controller, selection, inputs.selectedAssetId, choose);
    column->addWidget(body, 1);
    // The inputs live as long as the dialog: imports read them.
    auto shared = std::make_shared<WidgetMediaLibraryDialogInputs>(std::move(inputs));
    const auto refresh = [controller, importImage, importAudio, body] {
        for (LumoraButton *button : {importImage, importAudio})
            if (button)
                button->setEnabled(!controller->isImporting());
        body->rebuild();
    };
    // With the body as context the connection ends when the body is destroyed, so `refresh` can't
    // run on a deleted one.
    QObject::connect(controller, &WidgetMediaLibraryController::changed, body, refresh);
    // Disposal comes with the closing and doesn't wait for the controller's destruction, which
    // follows later with its parent, the route.
    QObject::connect(route, &LumoraOverlay::closed, controller, [controller] { controller->dispose(); });
    // The click handlers copy these guards into the import, which may resume after the dialog is
    // gone. `choose` holds the route as a plain pointer, so the import calls it only after testing
    // the guard.
    QPointer<LumoraDialogRoute> routeGuard(route);
    QPointer<WidgetMediaLibraryController> controllerGuard(controller);
    if (importImage)
        QObject::connect(importImage, &LumoraButton::clicked, route, [=, &translator] {
        importIntoMediaLibrary(routeGuard, controllerGuard, shared, WidgetMediaKind::image,
                               translator.text(QStringLiteral("ui.images_09e871")),
                               {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                QStringLiteral("webp"), QStringLiteral("gif")},
                               choose);
    });
    if (importAudio)
        QObject::connect(importAudio, &LumoraButton::clicked, route, [=, &translator] {
        importIntoMediaLibrary(routeGuard, controllerGuard, shared, WidgetMediaKind::audio,
                               translator.text(QStringLiteral("ui.audioLabel")),
                               {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"),
                                QStringLiteral("m4a"), QStringLiteral("aac")},
                               choose);
    });
    // Comes last, so that a change reported while load() is still running already reaches the body
    // and the buttons.
    controller->load();
    return route;
}

// Finds the controller by the object name that open() gives it; the two strings must match. A null
// route, or one without such a child, gives null.
WidgetMediaLibraryController *WidgetMediaLibraryDialog::controllerOf(LumoraDialogRoute *route)
{
    return route ? route->findChild<WidgetMediaLibraryController *>(QStringLiteral("media-library-controller"))
                 : nullptr;
}

// Waits for the route to finish. The result's value, the asset's id, isn't used: it just tells a
// closing with a result from one without, which gives nullopt. The asset itself comes from the
// slot that this coroutine shares with the dialog's choose function.
QCoro::Task<std::optional<WidgetMediaAsset>> WidgetMediaLibraryDialog::show(QWidget *context, LumoraThemeScope &theme,
                                                                            const Translator &translator,
                                                                            WidgetMediaLibraryDialogInputs inputs)
{
    auto chosen = std::make_shared<std::optional<WidgetMediaAsset>>();
    LumoraDialogRoute *route = open(context, theme, translator, std::move(inputs), chosen);
    const std::optional<QVariant> result = co_await route->finished();
    if (!result)
        co_return std::nullopt;
    co_return *chosen;
}
