#include "features/stream/presentation/stream_user_avatar.h"

#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/domain/stream_viewer_text.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

namespace {

QString streamUserAvatarResolvedUrl(const StreamViewContext &context, const PlatformUser &user)
{
    const QString url = user.avatarUrl().value_or(QString()).trimmed();
    return url.isEmpty() ? QString() : context.facade.resolvePlatformMediaUrl(url);
}

// The disc behind the initial or picture. Every row of a busy chat brings a
// new avatar, and most share a size and colour, so the anti-aliased disc is
// drawn once per size, pixel ratio and colour and shared from Qt's pixmap
// cache (unless `shared` is off).
QPixmap streamAvatarDisc(qreal size, qreal ratio, const QColor &color, bool shared)
{
    const QString key = shared ? QStringLiteral("lumora-avatar-disc:%1:%2:%3")
                                     .arg(size)
                                     .arg(ratio)
                                     .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                               : QString();
    QPixmap disc;
    if (shared && QPixmapCache::find(key, &disc))
        return disc;
    const int side = static_cast<int>(std::ceil(size));
    disc = QPixmap(QSize(side, side) * ratio);
    disc.setDevicePixelRatio(ratio);
    disc.fill(Qt::transparent);
    {
        QPainter face(&disc);
        face.setRenderHint(QPainter::Antialiasing);
        face.setPen(Qt::NoPen);
        face.setBrush(color);
        face.drawEllipse(QRectF(0, 0, size, size));
    }
    if (shared)
        QPixmapCache::insert(key, disc);
    return disc;
}

} // namespace

StreamUserAvatar::StreamUserAvatar(const StreamViewContext &context, const PlatformUser &user,
                                   const QString &displayName, qreal size, std::function<void()> onTap,
                                   QWidget *parent)
    : StreamUserAvatar(context.theme, &context.images, streamUserAvatarResolvedUrl(context, user), displayName,
                       StreamAvatarTone::of(user.platform()), size, std::move(onTap), parent)
{
}

StreamUserAvatar::StreamUserAvatar(LumoraThemeScope &theme, LumoraImageLoader *images, const QString &resolvedUrl,
                                   const QString &displayName, StreamAvatarTone tone, qreal size,
                                   std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _theme(theme),
      _accent(tone.platform ? std::optional<QColor>(streamPlatformColor(*tone.platform)) : std::nullopt), _size(size),
      _onTap(std::move(onTap))
{
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (_accent) {
        _initialFont = accentInitialFont(size);
    } else {
        LumoraTextStyle style = theme.textTheme().labelSmall.withWeight(700);
        style.fontSize = std::max<qreal>(8, size * 0.42);
        _initialFont = theme.font(style);
        // The neutral colours come from the theme.
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }
    setInitial(displayName);
    showPicture(images, resolvedUrl);
}

void StreamUserAvatar::showUser(const StreamViewContext &context, const PlatformUser &user, const QString &displayName)
{
    const QColor accent = streamPlatformColor(user.platform());
    if (!_accent)
        _initialFont = accentInitialFont(_size);
    if (_accent != accent) {
        _accent = accent;
        _face = QPixmap();
    }
    if (streamAvatarInitial(displayName) != _initial)
        setInitial(displayName);
    _name = displayName;
    showPicture(&context.images, streamUserAvatarResolvedUrl(context, user));
    update();
}

LumoraAccessibleFacts StreamUserAvatar::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _onTap ? QAccessible::Button : QAccessible::Graphic;
    facts.name = _name;
    facts.leaf = true;
    return facts;
}

void StreamUserAvatar::accessiblePress(int item)
{
    if (item < 0 && _onTap)
        _onTap();
}

QFont StreamUserAvatar::accentInitialFont(qreal size) const
{
    // The chat's letter keeps its size; a larger disc (the enlarged avatar)
    // keeps the chat's proportion, so its letter does not shrink in it.
    LumoraTextStyle style = _theme.textTheme().labelLarge.withWeight(700);
    style.fontSize = std::max(style.fontSize, style.fontSize * size / chatDiameter);
    return _theme.font(style);
}

void StreamUserAvatar::setInitial(const QString &displayName)
{
    _name = displayName;
    _initial = streamAvatarInitial(displayName);
    _initialText.setText(_initial);
    _initialText.setPerformanceHint(QStaticText::AggressiveCaching);
    _initialText.prepare(QTransform(), _initialFont);
    _face = QPixmap();
}

void StreamUserAvatar::showPicture(LumoraImageLoader *images, const QString &resolvedUrl)
{
    const QString url = resolvedUrl.trimmed();
    if (!images || url.isEmpty()) {
        if (_picture) {
            _picture->hide();
            _picture->deleteLater();
            _picture = nullptr;
        }
        return;
    }
    if (_picture) {
        _picture->setUrl(url);
        return;
    }
    _picture = new LumoraNetworkImage(*images, this);
    _picture->setFit(LumoraImageFit::cover);
    _picture->setRetryPolicy(std::chrono::seconds(15), 2);
    const auto initialPainter = [this](QPainter &painter, const QRectF &box) { paintInitial(painter, box); };
    _picture->setPlaceholder(initialPainter);
    _picture->setLoadingPainter(initialPainter);
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->setUrl(url);
    _picture->setGeometry(rect());
    // The picture is clipped to the circle by the mask.
    _picture->setMask(QRegion(rect(), QRegion::Ellipse));
    // Made in an avatar already on screen, it shows itself.
    if (isVisible())
        _picture->show();
}

StreamUserAvatar::~StreamUserAvatar() = default;

LumoraNetworkImage *StreamUserAvatar::picture() const
{
    return _picture;
}

void StreamUserAvatar::setTapAction(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StreamUserAvatar::setDiameter(qreal size)
{
    if (qFuzzyCompare(size, _size))
        return;
    _size = size;
    _resized = true;
    _face = QPixmap();
    if (_accent) {
        _initialFont = accentInitialFont(size);
        _initialText.prepare(QTransform(), _initialFont);
    }
    const int side = static_cast<int>(std::ceil(size));
    // The picture takes the new circle in the resize that follows.
    setFixedSize(side, side);
    update();
}

QSize StreamUserAvatar::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(_size));
    return QSize(side, side);
}

void StreamUserAvatar::resizeEvent(QResizeEvent *)
{
    if (_picture) {
        _picture->setGeometry(rect());
        _picture->setMask(QRegion(rect(), QRegion::Ellipse));
    }
}

QColor StreamUserAvatar::discColor() const
{
    if (_accent)
        return streamWithAlpha(*_accent, 0.12);
    return LumoraWorkspacePalette::resolve(_theme.theme()).pressedSurface;
}

QColor StreamUserAvatar::initialColor() const
{
    return _accent ? *_accent : _theme.palette().textPrimary;
}

void StreamUserAvatar::paintInitial(QPainter &painter, const QRectF &box) const
{
    painter.setFont(_initialFont);
    painter.setPen(initialColor());
    const QSizeF size = _initialText.size();
    painter.drawStaticText(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2),
                           _initialText);
}

void StreamUserAvatar::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QColor disc = discColor();
    // No initial under a picture: the picture's placeholder draws its own.
    const QColor ink = _picture ? QColor() : initialColor();
    if (_face.isNull() || !qFuzzyCompare(_face.devicePixelRatio(), ratio) || disc != _faceColor || ink != _faceInk) {
        _faceColor = disc;
        _faceInk = ink;
        _face = streamAvatarDisc(_size, ratio, disc, !_resized);
        // The initial is drawn onto this avatar's copy of the disc once: a
        // row that opens repaints its avatar a strip at a time, and the
        // letter's glyph cost more than copying the strip. In a picture the
        // letter is smoothed in grey levels, without the colour fringes
        // some displays give text; a bold letter of this size shows none.
        if (ink.isValid()) {
            QPainter face(&_face);
            paintInitial(face, QRectF(0, 0, _size, _size));
        }
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, _face);
}

void StreamUserAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto onTap = _onTap;
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

#include "moc_stream_user_avatar.cpp"
