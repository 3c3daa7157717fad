#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/alert_event_kind.h"

#include <QString>

#include <optional>

// How one alert kind is presented: its switch, text template, image and
// sound from the media library, volume, duration, minimum amount and text
// style. Built and copied without checks.
struct AlertRuleSettings {
    AlertEventKind kind = AlertEventKind::tiktokGift;
    bool enabled = true;
    std::optional<QString> textTemplate;
    std::optional<QString> imageAssetId;
    std::optional<QString> audioAssetId;
    double volume = 0.85;
    int durationSeconds = 6;
    qint64 minimumAmount = 0;
    QString fontFamily = QStringLiteral("Montserrat,system-ui,sans-serif");
    int fontSize = 34;
    QString textColor = QStringLiteral("#FFFFFFFF");
    QString accentColor = QStringLiteral("#A78BFAFF");
    QString shadowColor = QStringLiteral("#000000CC");

    // The default rule of a kind.
    static AlertRuleSettings defaultFor(AlertEventKind kind);
    // The 13 keys in order; the volume as a real.
    Json toJson() const;
    // A sound plays: an audio asset is set and the volume is above 0.
    bool hasAudio() const;
};
