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
    // The template, trimmed, when it is not blank; else the kind's built-in one.
    QString effectiveTemplate() const;
    static QString builtInTemplate(AlertEventKind kind);
    // Missing keys keep the built-in rule's values; FormatException for a
    // value of the wrong type or out of its bounds (volume 0..1, duration
    // 1..60 s, minimum amount 0..1,000,000,000, font size 14..96).
    static AlertRuleSettings fromJson(const Json &json);
};
