#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/alert_event_kind.h"

#include <QString>

#include <optional>

// How one alert kind is presented: its switch, text template, image and
// sound from the media library, volume, duration, minimum amount and text
// style. Built and copied without checks; the bounds hold for decoded rules
// and the editors keep values inside them.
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

    static constexpr int maxTemplateLength = 500;
    static constexpr int maxFontFamilyLength = 128;

    // What copyWith changes; an unset member keeps the value. The asset ids
    // are doubly optional: unset keeps the id, a set empty value clears it.
    struct Changes {
        std::optional<bool> enabled{};
        std::optional<QString> textTemplate{};
        std::optional<std::optional<QString>> imageAssetId{};
        std::optional<std::optional<QString>> audioAssetId{};
        std::optional<double> volume{};
        std::optional<int> durationSeconds{};
        std::optional<qint64> minimumAmount{};
        std::optional<QString> fontFamily{};
        std::optional<int> fontSize{};
        std::optional<QString> textColor{};
        std::optional<QString> accentColor{};
        std::optional<QString> shadowColor{};
    };

    // The default rule of a kind.
    static AlertRuleSettings defaultFor(AlertEventKind kind);
    // The kind never changes.
    AlertRuleSettings copyWith(const Changes &changes) const;
    // A copy with the other rule's images, sound, volume, duration, font and
    // colours; the kind, switch, template and minimum amount stay.
    AlertRuleSettings withPresentationFrom(const AlertRuleSettings &other) const;
    // The 13 keys in order; the volume as a real.
    Json toJson() const;
    // A sound plays: an audio asset is set and the volume is above 0.
    bool hasAudio() const;
    // The template, trimmed, when it is not blank; else the kind's built-in one.
    QString effectiveTemplate() const;
    static QString builtInTemplate(AlertEventKind kind);
    // Strict: all 13 keys of the right types and within bounds, else a
    // FormatException with the message of the first problem. The font
    // family is stored trimmed, colours in upper case, blank asset ids as none.
    static AlertRuleSettings fromJson(const Json &json);
};
