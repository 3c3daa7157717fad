#pragma once

// Each platform's colour (streamPlatformAccent) and logo asset.
#include "features/stream/domain/stream_platform_accent.h"

#include "core/platform/domain/stream_platform.h"

#include <QColor>
#include <QString>

class LumoraSvgIcon;
class QWidget;


// `color` at `opacity` laid over the opaque `base`.
QColor streamBlend(const QColor &color, qreal opacity, const QColor &base);
QColor streamWithAlpha(QColor color, qreal opacity);

// The platform's logo in its own colours, fit into a square of `size`.
LumoraSvgIcon *newStreamPlatformSvgIcon(StreamPlatform platform, qreal size, QWidget *parent = nullptr);
