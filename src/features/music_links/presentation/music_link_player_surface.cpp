/*
 * Draws one model at a time. setModel() drops the layers of the previous model, picks one of four
 * modes from the request, the service and the page's readiness, and builds just the widgets that
 * mode needs; layoutLayers() then places them, again after each resize while framed. The page
 * widget is borrowed: it is moved between parents here but must never be a child of something
 * about to be deleted. The layer pointers double as the answers to the shows...() queries.
 */
#include "features/music_links/presentation/music_link_player_surface.h"

#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// In ARGB order, so the leading FF makes the fill fully opaque; the VK cover relies on that to
// hide what lies beneath it.
constexpr QRgb surfaceBackground = 0xFF050607;

// A plain filled layer (the frame, the cover, the error veil).
class SurfaceFill final : public QWidget {
public:
    SurfaceFill(QColor color, QWidget *parent) : QWidget(parent), _color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor _color;
};

// The colour is a fixed near-white, whatever the theme, because these labels sit on fills that are
// dark in every theme.
LumoraText *surfaceText(LumoraThemeScope &theme, const QString &text, bool bold, QWidget *parent)
{
    auto *label = new LumoraText(
        theme, text,
        [bold](const LumoraTextTheme &t) { return bold ? t.bodyMedium.withWeight(700) : t.bodySmall; },
        [](const LumoraTheme &) { return QColor(0xF2, 0xF4, 0xF8); }, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

MusicLinkPlayerSurface::MusicLinkPlayerSurface(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                                               LumoraImageLoader *images, QWidget *parent)
    : QWidget(parent), _theme(theme), _translate(std::move(translate)), _images(images)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Runs before QWidget's own destructor, which would delete the page along with the other children.
// The tracked pointer is null if the page has already been deleted.
MusicLinkPlayerSurface::~MusicLinkPlayerSurface()
{
    // The web view belongs to the player's state, never to this surface.
    if (_heldView && _heldView->parentWidget())
        _heldView->setParent(nullptr);
}

// setModel() nulls each layer pointer before it builds anew, so a non-null pointer means the
// current model has that layer.
bool MusicLinkPlayerSurface::showsVkCover() const { return _cover != nullptr; }
bool MusicLinkPlayerSurface::showsErrorLayer() const { return _error != nullptr; }
bool MusicLinkPlayerSurface::showsSpinner() const { return _spinner != nullptr; }
bool MusicLinkPlayerSurface::showsInteractionBanner() const { return _banner != nullptr; }
QString MusicLinkPlayerSurface::vkStatusText() const { return _vkStatus; }

void MusicLinkPlayerSurface::setModel(const Model &model)
{
    // Take the web view out before the old layers go, so it survives them.
    if (_heldView && _heldView != model.webView && _heldView->parentWidget())
        _heldView->setParent(nullptr);
    _heldView = model.webView;
    // A page that stays in use is lifted out of the old clip, since deleting the clip would delete
    // its children too. setParent() also hides a widget, which is why the branches that display
    // the page call show() again.
    if (model.webView && _clip && model.webView->parentWidget() == _clip)
        model.webView->setParent(this);
    for (QPointer<QWidget> *layer : {&_clip, &_frame, &_spinner, &_cover, &_error, &_banner}) {
        delete layer->data();
        *layer = nullptr;
    }
    _vkStatus.clear();
    _model = model;

    if (!model.request) {
        // The mode is set before the size in each branch, because a resize event delivered by the
        // size change reads it.
        _layer = Layer::none;
        setFixedSize(0, 0);
        return;
    }
    const MusicLinkTrack &track = model.request->track();
    // Yandex Music takes this box whether visible or not; the other services only while hidden
    // without a ready page. A hidden VK track with webViewReady false stops here, while the same
    // track made visible goes on to the framed mode.
    if (track.provider == MusicLinkProvider::yandex || (!model.visible && (!model.webView || !model.webViewReady))) {
        _layer = Layer::emptyBox;
        setFixedSize(1, 1);
        return;
    }
    // The test above has returned for a missing or unready page, so webView is non-null in this
    // branch.
    if (!model.visible) {
        _layer = Layer::hidden;
        setFixedSize(1, 1);
        _clip = new QWidget(this);
        _clip->setGeometry(0, 0, 1, 1);
        model.webView->setParent(_clip);
        model.webView->setMinimumSize(0, 0);
        model.webView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A child is clipped to its parent's rectangle, so at (0, 0) in the 1 x 1 clip only the
        // page's top left pixel shows, while the page itself is still laid out at the full hidden
        // size.
        model.webView->setFixedSize(model.hiddenSize);
        model.webView->move(0, 0);
        model.webView->show();
        _clip->show();
        return;
    }

    _layer = Layer::framed;
    // Lifts the fixed size left by an earlier mode; otherwise the surface would stay at 1 x 1 or 0
    // x 0. Only a minimum height follows, so the host's layout may make it larger.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumHeight(model.height);
    _frame = new SurfaceFill(QColor::fromRgba(surfaceBackground), this);
    _frame->show();
    if (model.webView && model.webViewReady) {
        if (model.webView->parentWidget() != this)
            model.webView->setParent(this);
        model.webView->setMinimumSize(0, 0);
        model.webView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        model.webView->show();
    } else if (!model.errorText) {
        _spinner = new LumoraSpinner(_theme, 24, 2, this);
        _spinner->show();
    }
    // An error rules out both the spinner and the cover. A VK track whose page is not ready gets
    // both, and the cover is raised over that spinner and brings its own.
    if (track.provider == MusicLinkProvider::vk && !model.errorText) {
        _cover = buildVkCover(*model.request, model.vkPlaying);
        _cover->show();
    }
    if (model.errorText) {
        // Alpha 0xB8 is 184 of 255, about 72 percent black, so what lies below stays faintly
        // visible. The equal stretches above and below centre the text.
        _error = new SurfaceFill(QColor(0, 0, 0, 0xB8), this);
        auto *column = new QVBoxLayout(_error);
        column->addStretch(1);
        // Shown as plain text: it may come from a page.
        auto *text = surfaceText(_theme, *model.errorText, false, _error);
        text->setWrap(true);
        column->addWidget(text);
        column->addStretch(1);
        _error->show();
    }
    if (track.requiresInteraction && track.provider != MusicLinkProvider::vk) {
        _banner = new SurfaceFill(QColor(0x11, 0x14, 0x1C, 0xE0), this);
        auto *row = new QVBoxLayout(_banner);
        row->setContentsMargins(10, 6, 10, 6);
        row->addWidget(surfaceText(_theme, _translate(QStringLiteral("ui.vkUsesTheLocalLumoraBrowserSession_e03d18")),
                                   false, _banner));
        _banner->show();
    }
    // Called directly because new layers have no geometry yet, and no resize event comes if the
    // surface's size has not changed.
    layoutLayers();
}

// Returns the cover unshown, as a child of the surface, for setModel() to store and show. It also
// fills _vkStatus, which setModel() has cleared beforehand.
QWidget *MusicLinkPlayerSurface::buildVkCover(const MusicLinkRequest &request, bool playing)
{
    auto *cover = new SurfaceFill(QColor::fromRgba(surfaceBackground), this);
    auto *column = new QVBoxLayout(cover);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    column->addStretch(1);
    const MusicLinkTrack &track = request.track();
    // A missing or blank address, such as one of spaces only, becomes empty here and leads to the
    // note icon. Both variants are 64 pixels wide, so the text below does not shift.
    const QString artwork = track.artworkUrl.value_or(QString()).trimmed();
    if (!artwork.isEmpty() && _images) {
        auto *image = new LumoraNetworkImage(*_images, cover);
        image->setFixedSize(64, 64);
        image->setUrl(artwork);
        column->addWidget(image, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/music.svg"), 64, QColor(0x6B, 0xA9, 0xF8), cover),
                          0, Qt::AlignHCenter);
    }
    auto *title = surfaceText(_theme, track.title, true, cover);
    title->setWrap(true);
    title->setMaximumHeight(44);
    column->addWidget(title);
    // The test passes only if author holds a value, which makes the dereference valid; the label
    // shows the author untrimmed.
    if (!track.author.value_or(QString()).trimmed().isEmpty())
        column->addWidget(surfaceText(_theme, *track.author, false, cover));
    auto *status = new QHBoxLayout;
    status->addStretch(1);
    if (!playing) {
        status->addWidget(new LumoraSpinner(_theme, 14, 2, cover));
        _vkStatus = _translate(QStringLiteral("ui.startingVKMusic_1fa30f"));
    } else {
        _vkStatus = _translate(QStringLiteral("ui.playingThroughVKMusic_875d05"));
    }
    status->addWidget(surfaceText(_theme, _vkStatus, false, cover));
    status->addStretch(1);
    column->addLayout(status);
    column->addStretch(1);
    return cover;
}

void MusicLinkPlayerSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The other modes fix their size and place any clip when it is built, so they have nothing to
    // lay out.
    if (_layer == Layer::framed)
        layoutLayers();
}

void MusicLinkPlayerSurface::layoutLayers()
{
    const QRect all = rect();
    if (_frame)
        _frame->setGeometry(all);
    // The page is placed only while it is a direct child. It is inset by one pixel on each side:
    // in a 400 x 200 surface it gets 398 x 198 at (1, 1).
    if (_heldView && _heldView->parentWidget() == this)
        _heldView->setGeometry(all.adjusted(1, 1, -1, -1));
    if (_spinner)
        _spinner->setGeometry(QRect(all.center() - QPoint(12, 12), QSize(24, 24)));
    if (_cover)
        _cover->setGeometry(all);
    if (_error)
        _error->setGeometry(all);
    if (_banner) {
        const int height = 34;
        _banner->setGeometry(0, all.height() - height, all.width(), height);
    }
    // Each raise() puts a layer on top of the ones before, so this order leaves the banner above
    // the error and the error above the cover.
    for (QWidget *layer : {_cover.data(), _error.data(), _banner.data()})
        if (layer)
            layer->raise();
}

#include "moc_music_link_player_surface.cpp"
