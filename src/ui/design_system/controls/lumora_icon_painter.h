#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

// The application's icon set: monochrome SVG assets, "assets/svg/" + name +
// ".svg", compiled into the design system's resources.

// "assets/svg/<name>.svg".
QString lumoraIconAsset(const QString &name);
// Every icon name of the set.
const QStringList &lumoraIconNames();
// The Qt resource path of an asset path ("assets/svg/check.svg" ->
// ":/lumora/assets/svg/check.svg"); resource (":/...") and absolute paths
// pass unchanged; an empty asset gives an empty text.
QString lumoraAssetResource(const QString &asset);

// Draws an icon scaled to fit `square` without distortion and centred in it,
// every painted pixel in `color` (keeping the file's coverage and alpha), or
// in the file's own colours when there is no colour, rotated clockwise by
// `rotationDegrees` about the centre. The icon is rendered at the device
// pixels it covers (the target's pixel ratio and the painter's scaling), so
// it stays sharp in images and pixmaps of any pixel ratio. Rendered pixmaps
// are cached per asset, device size and colour. An empty or unreadable asset
// draws nothing.
void paintLumoraIcon(QPainter &painter, const QRectF &square, const QString &asset,
                     const std::optional<QColor> &color, qreal rotationDegrees = 0);

// The steps of paintLumoraIcon(), for a widget that paints one icon often
// and keeps its pixmap: the device pixels an icon in `square` covers, the
// icon rendered at that size (null for an empty or unreadable asset), and
// that pixmap painted into `square` (given the pixel ratio it paints at).
int lumoraIconDevicePixels(const QPainter &painter, const QRectF &square);
QPixmap lumoraIconPixmap(const QString &asset, int devicePixels, const std::optional<QColor> &color);
void paintLumoraIconPixmap(QPainter &painter, const QRectF &square, QPixmap &pixmap, qreal rotationDegrees = 0);
