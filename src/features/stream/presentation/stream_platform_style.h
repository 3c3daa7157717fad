#pragma once

// Each platform's colour (streamPlatformColor) and logo asset.
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"

#include "core/platform/domain/stream_platform.h"

#include <QColor>
#include <QString>

class LumoraSvgIcon;
class QWidget;


// `color` at `opacity` laid over the opaque `base`.
QColor streamBlend(const QColor &color, qreal opacity, const QColor &base);
QColor streamWithAlpha(QColor color, qreal opacity);

// The platform's logo in the platform's colour (the logo files are
// monochrome, so their own colour would be black on a dark surface), fit into
// a square of `size`.
LumoraSvgIcon *newStreamPlatformSvgIcon(StreamPlatform platform, qreal size, QWidget *parent = nullptr);
