#include "ui/design_system/controls/lumora_icon_painter.h"

#include "ui/design_system/fonts/lumora_fonts.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringBuilder>
#include <QSvgRenderer>

#include <cmath>

QString lumoraIconAsset(const QString &name)
{
    return QStringLiteral("assets/svg/%1.svg").arg(name);
}

const QStringList &lumoraIconNames()
{
    static const QStringList names = QStringLiteral(
        "add apple-music arrow attachment blocked bookmark chat check chevron clock close cloud connections "
        "copy dashboard developer devices download drag edit error external-link eye-off eye focus gift google "
        "heart history hourglass image info key keyboard kick layers link list lock merge minus money more "
        "music-queue music notification palette pause payment pin play refresh reload reset save search server "
        "settings shield sign-out skip-next sparkle spotify star steam stop storage sync text tiktok trash "
        "twitch unlink user-add user users video vk-music voice volume-off volume warning waveform widgets "
        "yandex-music youtube")
                                         .split(QLatin1Char(' '));
    return names;
}

QString lumoraAssetResource(const QString &asset)
{
    if (asset.isEmpty() || asset.startsWith(QLatin1String(":/")) || asset.startsWith(QLatin1Char('/')))
        return asset;
    return QStringLiteral(":/lumora/") + asset;
}

QPixmap lumoraIconPixmap(const QString &asset, int devicePixels, const std::optional<QColor> &color)
{
    // Joined rather than formatted: icons in list rows look this up in
    // every paint.
    const QString key = QLatin1String("lumora-icon|") % asset % QLatin1Char('|') % QString::number(devicePixels) %
                        QLatin1Char('|') % (color ? QString::number(color->rgba(), 16) : QStringLiteral("own"));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    initLumoraDesignSystemResources();
    QSvgRenderer renderer(lumoraAssetResource(asset));
    if (!renderer.isValid())
        return {};
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF natural = renderer.viewBoxF().size();
        if (natural.isEmpty())
            natural = QSizeF(renderer.defaultSize());
        QSizeF fitted = natural.scaled(QSizeF(devicePixels, devicePixels), Qt::KeepAspectRatio);
        const QRectF target(QPointF((devicePixels - fitted.width()) / 2, (devicePixels - fitted.height()) / 2),
                            fitted);
        renderer.render(&p, target);
        if (color) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), *color);
        }
    }
    pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

int lumoraIconDevicePixels(const QPainter &painter, const QRectF &square)
{
    const qreal side = std::min(square.width(), square.height());
    // Render at the pixels the icon finally covers: the painter's transform
    // to the device carries the target's pixel ratio (also when a widget is
    // rendered into an image or pixmap of another ratio than its screen's,
    // where painter.device() still names the widget) and any scaling.
    const QTransform toDevice = painter.deviceTransform();
    qreal scale = std::max(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22()));
    if (!std::isfinite(scale) || scale <= 0)
        scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(1, static_cast<int>(std::ceil(side * scale - 0.01)));
}

void paintLumoraIconPixmap(QPainter &painter, const QRectF &square, QPixmap &pixmap, qreal rotationDegrees)
{
    if (pixmap.isNull() || square.isEmpty())
        return;
    const qreal side = std::min(square.width(), square.height());
    const qreal ratio = pixmap.width() / side;
    // Set on the caller's pixmap and only when it differs: setting it
    // copies the pixels of a pixmap the cache shares, and a pixmap kept
    // for the next paint then needs no copy.
    if (!qFuzzyCompare(pixmap.devicePixelRatio(), ratio))
        pixmap.setDevicePixelRatio(ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(square.center());
    if (rotationDegrees != 0)
        painter.rotate(rotationDegrees);
    painter.drawPixmap(QPointF(-side / 2, -side / 2), pixmap);
    painter.restore();
}

void paintLumoraIcon(QPainter &painter, const QRectF &square, const QString &asset,
                     const std::optional<QColor> &color, qreal rotationDegrees)
{
    if (asset.isEmpty() || square.isEmpty())
        return;
    if (color && color->alpha() == 0)
        return;
    QPixmap pixmap = lumoraIconPixmap(asset, lumoraIconDevicePixels(painter, square), color);
    paintLumoraIconPixmap(painter, square, pixmap, rotationDegrees);
}
