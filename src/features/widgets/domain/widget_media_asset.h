#pragma once

#include "core/common/enum_names.h"
#include "core/common/utc_time.h"

#include <QString>

enum class WidgetMediaKind { image, audio };

template <>
struct EnumNames<WidgetMediaKind> {
    static constexpr std::array<std::string_view, 2> names{"image", "audio"};
};

// One imported media file of the widget media library: its row in
// widget_media_assets. `storedFileName` is the file's name inside the
// library folder.
struct WidgetMediaAsset {
    QString assetId{};
    WidgetMediaKind mediaKind = WidgetMediaKind::image;
    QString displayName{};
    QString storedFileName{};
    QString mimeType{};
    qint64 byteSize = 0;
    QString sha256Hex{};
    UtcTime createdAt{};
};
