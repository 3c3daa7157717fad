/*
 * Shows an image chosen for the draft and lets the user replace or remove it. The field holds a
 * media id, asks the state's store for the matching file and hands that to a thumbnail, which
 * decodes and paints it. Choosing runs a coroutine that awaits the picker and then the state's
 * import, while removing applies an empty id through the same setter. A new id comes back through
 * setMediaId(), which rebuilds the row.
 */
#include "features/links/presentation/lumora_links_media_field.h"

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/links/presentation/lumora_links_pieces.h"
#include "features/links/presentation/lumora_links_view_context.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

LumoraLinksThumbnail::LumoraLinksThumbnail(LumoraThemeScope &theme, QSize size, qreal radius, QWidget *parent)
    : QWidget(parent), _theme(theme), _size(size), _radius(radius)
{
    setFixedSize(size);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Decodes at once and keeps the image, so painting does not touch the disk. The path alone is
// compared: the same path is not read again once it gave a picture or failed to decode.
void LumoraLinksThumbnail::setFile(const std::optional<QString> &file)
{
    if (file == _file && _look != Look::missing)
        return;
    _file = file;
    _image = QImage();
    if (!file) {
        _look = Look::missing;
    } else {
        QImageReader reader(*file);
        // Applies the orientation stored in the file, so a photo taken sideways is shown upright.
        reader.setAutoTransform(true);
        _image = reader.read();
        _look = _image.isNull() ? Look::broken : Look::picture;
    }
    update();
}

void LumoraLinksThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraPalette &palette = _theme.theme().palette();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _radius, _radius);
    // Painted first, so it shows through transparent pictures and behind the icons.
    painter.fillPath(shape, palette.surfacePressed);
    if (_look == Look::picture) {
        painter.setClipPath(shape);
        // Cropped to fill the tile, centred.
        const QSizeF scaled = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // A 200x100 picture in a 56x48 tile scales to 96x48, so the target starts at x = -20 and
        // the clip cuts 20 px from either side.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, _image);
        return;
    }
    // In a 56x48 tile the icon is 48 * 0.45 = 21.6 px square, placed at (17.2, 13.2).
    const qreal icon = std::min(width(), height()) * 0.45;
    const QRectF box((width() - icon) / 2, (height() - icon) / 2, icon, icon);
    paintLumoraIcon(painter, box,
                    _look == Look::broken ? QStringLiteral("assets/svg/warning.svg")
                                          : QStringLiteral("assets/svg/image.svg"),
                    _look == Look::broken ? palette.danger : palette.textMuted);
}

// The context and state are kept by reference and must outlive the field. rebuildRow() comes last
// because it needs the row and the hint holder's layout in place.
LumoraLinksMediaField::LumoraLinksMediaField(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                                             const QString &label, QString mediaId, Apply onChanged, QWidget *parent)
    : QWidget(parent), _context(context), _state(state), _mediaId(std::move(mediaId)), _onChanged(std::move(onChanged)),
      _row(new QHBoxLayout), _hintHolder(new QWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new LumoraText(context.theme, label, [](const LumoraTextTheme &t) { return t.labelMedium; },
                                     LumoraTextColor::primary));
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(10);
    layout->addLayout(_row);
    auto *hintLayout = new QVBoxLayout(_hintHolder);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_hintHolder);
    rebuildRow();
}

QString LumoraLinksMediaField::hintText() const
{
    return _context.text(_mediaId.isEmpty() ? "imagePickHint" : "imagePending");
}

// Takes an id from outside without calling the change callback, so showing a draft does not edit
// it. An equal id keeps the present widgets.
void LumoraLinksMediaField::setMediaId(const QString &mediaId)
{
    if (mediaId == _mediaId)
        return;
    _mediaId = mediaId;
    rebuildRow();
}

void LumoraLinksMediaField::rebuildRow()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The widget is hidden at once and deleted later, because a rebuild can be set off
    // from a click on one of these very widgets.
    while (QLayoutItem *item = _row->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The old widgets are on their way out, so the accessors must not return them. Both stay null
    // while no image is set.
    _thumbnail = nullptr;
    _menu = nullptr;
    if (!_mediaId.isEmpty()) {
        _thumbnail = new LumoraLinksThumbnail(_context.theme, QSize(56, 48), 8);
        // Without a file for the id, the thumbnail shows its missing look.
        _thumbnail->setFile(_state.store().mediaFileNow(_mediaId));
        _row->addWidget(_thumbnail);
    }
    auto *chooseButton = new LumoraButton(_context.theme, _context.text("chooseImage"), LumoraButtonVariant::secondary,
                                    LumoraButtonSize::small);
    chooseButton->setLeadingIcon(QStringLiteral("assets/svg/image.svg"));
    connect(chooseButton, &LumoraButton::clicked, this, [this] { choose(); });
    _row->addWidget(chooseButton);
    if (!_mediaId.isEmpty()) {
        // The menu action can run after the field is gone, so it goes through a guarded pointer
        // and then does nothing.
        QPointer<LumoraLinksMediaField> self(this);
        auto *menu = new LumoraActionMenuButton(
            _context.theme, {LumoraActionMenuItem{_context.text("removeImage"), QStringLiteral("assets/svg/trash.svg"),
                                                  [self] {
                                                      if (self)
                                                          self->_state.change([&](LumoraLinksDraft &draft) {
                                                              self->_onChanged(draft, QString());
                                                          });
                                                  },
                                                  true, false}});
        _menu = menu;
        _row->addWidget(menu);
    }
    // The loop above removed the previous stretch too, so it is added anew to keep the controls at
    // the left.
    _row->addStretch(1);
    if (_hint) {
        _hint->hide();
        _hint->deleteLater();
    }
    _hint = LumoraLinksPieces::muted(_context.theme, hintText());
    _hintHolder->layout()->addWidget(_hint);
}

// Copies what the coroutine needs into locals, so that nothing after a suspension reads this
// field.
void LumoraLinksMediaField::choose()
{
    // The field may be rebuilt while the dialog is open; the state outlives it.
    const QPointer<LumoraLinksEditorState> state(&_state);
    const LumoraLinksViewContext::ImagePicker picker = _context.pickImage;
    const Apply apply = _onChanged;
    QWidget *parent = window();
    // The lambda captures nothing on purpose: captures would live in the closure, which dies when
    // choose() returns, whereas parameters taken by value are kept in the coroutine frame.
    auto run = [](QPointer<LumoraLinksEditorState> owner, LumoraLinksViewContext::ImagePicker pick, Apply set,
                  QWidget *dialogParent) -> QCoro::Task<void> {
        std::optional<QString> picked;
        try {
            // Thrown into the catch below, so an absent picker is reported just like one that
            // fails.
            if (!pick)
                throw std::runtime_error("no image picker");
            picked = co_await pick(dialogParent);
        } catch (...) {
            if (owner)
                owner->reportImageFailure();
            co_return;
        }
        // No picked file ends quietly, without a failure report. The pointer is tested before
        // isDisposed() because the state may have been destroyed while the dialog was open.
        if (!picked || !owner || owner->isDisposed())
            co_return;
        co_await owner->importImage(*picked, set);
    };
    // A QCoro task starts at once and keeps running after its Task object is destroyed, so
    // dropping it here does not cancel the import.
    QCoro::Task<void> detached = run(state, picker, apply, parent);
}

#include "moc_lumora_links_media_field.cpp"
