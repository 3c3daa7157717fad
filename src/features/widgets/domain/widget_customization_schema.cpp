/*
 * Defines which style settings each widget kind offers and decides whether a text is a valid value
 * for one. forWidgetType copies a kind's rows from the table into fields, fieldForVariable finds
 * one of them by its CSS variable, and accepts chooses the check by the field's kind. The bounds
 * and steps in the table drive those checks, so editing a row changes which values are accepted,
 * not just what an editor can offer.
 */
#include "features/widgets/domain/widget_customization_schema.h"

#include "features/widgets/domain/widget_css_values.h"

#include <cmath>

// The default value is stored without a test, so whoever builds a field has to supply one that
// fits its own kind, bounds and step.
WidgetCustomizationField::WidgetCustomizationField(QString key, QString cssVariable, WidgetCustomizationFieldKind kind,
                                                   WidgetCustomizationGroup group, QString defaultValue,
                                                   std::optional<double> min, std::optional<double> max,
                                                   std::optional<double> step, QStringList options,
                                                   bool showInEditor)
    : _key(std::move(key)), _cssVariable(std::move(cssVariable)), _kind(kind), _group(group),
      _defaultValue(std::move(defaultValue)), _min(min), _max(max), _step(step), _options(std::move(options)),
      _showInEditor(showInEditor)
{
}

// Takes a number with the given unit, inside the bounds and on the grid of steps counted from the
// minimum. With 48 to 320 in steps of 4, "176px" passes as (176 - 48) / 4 = 32, "178px" fails at
// 32.5 steps and "324px" exceeds the maximum.
bool WidgetCustomizationField::acceptsNumeric(const QString &value, const QString &unit) const
{
    // The unit is required and compared with its letter case: "16" and "16PX" both fail for "px".
    if (!value.endsWith(unit))
        return false;
    bool parsed = false;
    const double number = value.left(value.size() - unit.size()).toDouble(&parsed);
    if (!parsed || !std::isfinite(number))
        return false;
    // Both bounds are inclusive, and one that is not set does not limit the value.
    if ((_min && number < *_min) || (_max && number > *_max))
        return false;
    // The grid needs the minimum as its origin and a step above 0 as its divisor; without either,
    // any number within the bounds passes.
    if (_step && *_step > 0 && _min) {
        const double steps = (number - *_min) / *_step;
        // Decimal steps are rarely exact in binary: 0.3 / 0.1 comes out slightly below 3. The
        // tolerance keeps such a value, which an exact comparison would refuse.
        if (std::abs(steps - std::round(steps)) > 1e-6)
            return false;
    }
    return true;
}

// A font list is free text and need not be one of fontStacks. What is refused is text that is
// blank, too long, or contains characters and words that could end the CSS declaration or bring in
// other content.
bool WidgetCustomizationField::acceptsFontFamily(const QString &value)
{
    const QString trimmed = value.trimmed();
    // The length is counted in UTF-16 units after trimming: 256 pass, 257 do not.
    if (trimmed.isEmpty() || trimmed.size() > 256 || hasWidgetControlCharacter(trimmed))
        return false;
    // Lower-casing first makes the search ignore letter case, so "URL(" is found as "url(".
    // Entries added to the list must therefore be in lower case.
    const QString lower = trimmed.toLower();
    for (const char *forbidden :
         {"{", "}", ";", "<", ">", "@import", "url(", "expression(", "javascript:", "-moz-binding", "behavior:"}) {
        // A match anywhere is enough, even inside a quoted font name.
        if (lower.contains(QLatin1String(forbidden)))
            return false;
    }
    return true;
}

// Each numeric kind has one fixed unit, so "1em" is no length and "1s" no duration here, although
// CSS knows both.
bool WidgetCustomizationField::accepts(const QString &value) const
{
    switch (_kind) {
    case WidgetCustomizationFieldKind::color: return isWidgetHexColor(value);
    case WidgetCustomizationFieldKind::length: return acceptsNumeric(value, QStringLiteral("px"));
    case WidgetCustomizationFieldKind::duration: return acceptsNumeric(value, QStringLiteral("ms"));
    case WidgetCustomizationFieldKind::fontFamily: return acceptsFontFamily(value);
    }
    // Reached only by a kind without a case above; a new enumerator refuses all values until it
    // gets one.
    return false;
}

// Returns a copy of the first match, so changing it does not change the schema. Search the schema
// of the right widget kind: "--lm-font-size" goes up to 28px for chat but up to 40px for the
// ticker.
std::optional<WidgetCustomizationField> WidgetCustomizationSchema::fieldForVariable(const QString &cssVariable) const
{
    for (const WidgetCustomizationField &field : _fields) {
        if (field.cssVariable() == cssVariable)
            return field;
    }
    return std::nullopt;
}

// The choices attached to each font field by forWidgetType. The first one is also the default of
// the table's font rows, so change both together to keep the default among the choices.
QStringList WidgetCustomizationSchema::fontStacks()
{
    return {QStringLiteral("Montserrat,system-ui,sans-serif"), QStringLiteral("system-ui,sans-serif"),
            QStringLiteral("Arial,sans-serif"), QStringLiteral("Georgia,serif")};
}

namespace {

// One line of the table below, kept as literals until forWidgetType turns it into a field.
struct CustomizationRow {
    // Compared with its letter case in forWidgetType, so "toplikers" finds no rows.
    const char *widgetType;
    const char *key;
    const char *cssVariable;
    // Selects the check made by accepts and decides whether the field gets the font choices.
    WidgetCustomizationFieldKind kind;
    WidgetCustomizationGroup group;
    // Written with its unit, the form accepts expects: "400ms" with a minimum of 0 and a step of
    // 20 lies 20 steps up.
    const char *defaultValue;
    // A plain number in the unit of the kind, also the start of the step grid. Colour and font
    // rows leave all three numbers unset, as their checks do not use them.
    std::optional<double> min;
    std::optional<double> max;
    // Counted from min, not from 0: with a minimum of 28 and a step of 2, 36 is 4 steps up and
    // passes, while 37 falls between two steps.
    std::optional<double> step;
    // False does not remove the field: it stays in the schema, can be found by its variable and
    // has its values checked like the others.
    bool showInEditor;
};

using K = WidgetCustomizationFieldKind;
using G = WidgetCustomizationGroup;

// Every kind's fields in editor order. The same key can carry other
// defaults and bounds in another kind: look fields up per kind.
const CustomizationRow customizationRows[] = {
    {"chat", "fontFamily", "--lm-font-family", K::fontFamily, G::typography, "Montserrat,system-ui,sans-serif", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "fontSize", "--lm-font-size", K::length, G::typography, "16px", 12, 28, 1, true},
    {"chat", "textColor", "--lm-text-color", K::color, G::appearance, "#ffffff", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "messageBackground", "--lm-chat-message-background", K::color, G::appearance, "#00000000", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "eventBackground", "--lm-chat-event-background", K::color, G::appearance, "#161f2df0", std::nullopt, std::nullopt, std::nullopt, false},
    {"chat", "youtubeColor", "--lm-platform-youtube-color", K::color, G::appearance, "#ff2f2f", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "twitchColor", "--lm-platform-twitch-color", K::color, G::appearance, "#a567ff", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "tiktokColor", "--lm-platform-tiktok-color", K::color, G::appearance, "#14efff", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "kickColor", "--lm-platform-kick-color", K::color, G::appearance, "#53fc18", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "gap", "--lm-chat-gap", K::length, G::layout, "14px", 0, 24, 1, true},
    {"chat", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "18px", 0, 64, 1, true},
    {"chat", "avatarBodyGap", "--lm-chat-avatar-body-gap", K::length, G::layout, "18px", 0, 48, 1, true},
    {"chat", "bodyOffsetY", "--lm-chat-body-offset-y", K::length, G::layout, "0px", -32, 32, 1, true},
    {"chat", "headerGap", "--lm-chat-header-gap", K::length, G::layout, "3px", 0, 32, 1, true},
    {"chat", "messageTopGap", "--lm-chat-message-top-gap", K::length, G::layout, "3px", 0, 32, 1, true},
    {"chat", "radius", "--lm-chat-message-radius", K::length, G::appearance, "0px", 0, 32, 1, true},
    {"chat", "avatarSize", "--lm-chat-avatar-size", K::length, G::layout, "42px", 16, 64, 1, true},
    {"chat", "authorSize", "--lm-chat-author-size", K::length, G::typography, "18px", 10, 36, 1, true},
    {"chat", "platformSize", "--lm-chat-platform-size", K::length, G::layout, "14px", 8, 36, 1, true},
    {"chat", "platformGap", "--lm-chat-platform-gap", K::length, G::layout, "4px", 0, 24, 1, true},
    {"chat", "badgeSize", "--lm-chat-badge-size", K::length, G::layout, "16px", 10, 32, 1, true},
    {"chat", "eventSymbolSize", "--lm-chat-event-symbol-size", K::length, G::layout, "18px", 12, 36, 1, true},
    {"chat", "messageSize", "--lm-chat-message-size", K::length, G::typography, "18px", 10, 32, 1, true},
    {"chat", "eventCardRadius", "--lm-chat-event-card-radius", K::length, G::appearance, "18px", 0, 36, 1, true},
    {"chat", "eventAvatarSize", "--lm-chat-event-avatar-size", K::length, G::layout, "24px", 16, 72, 1, true},
    {"chat", "giftColor", "--lm-chat-gift-color", K::color, G::appearance, "#ffce71", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "subscriptionColor", "--lm-chat-subscription-color", K::color, G::appearance, "#bd9bff", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "followColor", "--lm-chat-follow-color", K::color, G::appearance, "#58e3c2", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "giftPanelBackground", "--lm-chat-gift-panel-background", K::color, G::appearance, "#fff0c2", std::nullopt, std::nullopt, std::nullopt, true},
    {"chat", "enterDuration", "--lm-chat-enter-duration", K::duration, G::animation, "400ms", 0, 1000, 20, true},
    {"alerts", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "24px", 0, 64, 1, true},
    {"alerts", "imageSize", "--lm-alert-image-size", K::length, G::layout, "176px", 48, 320, 4, true},
    {"topLikers", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "12px", 0, 64, 1, true},
    {"topLikers", "fontFamily", "--lm-font-family", K::fontFamily, G::typography, "Montserrat,system-ui,sans-serif", std::nullopt, std::nullopt, std::nullopt, true},
    {"topLikers", "textColor", "--lm-text-color", K::color, G::appearance, "#f5f6fa", std::nullopt, std::nullopt, std::nullopt, true},
    {"topLikers", "entryBackground", "--lm-top-likers-entry-background", K::color, G::appearance, "#141722e0", std::nullopt, std::nullopt, std::nullopt, true},
    {"topLikers", "accentColor", "--lm-top-likers-accent-color", K::color, G::appearance, "#f9f9fd", std::nullopt, std::nullopt, std::nullopt, true},
    {"topLikers", "gap", "--lm-top-likers-gap", K::length, G::layout, "8px", 0, 40, 1, true},
    {"topLikers", "entryGap", "--lm-top-likers-entry-gap", K::length, G::layout, "10px", 0, 24, 1, true},
    {"topLikers", "avatarSize", "--lm-top-likers-avatar-size", K::length, G::layout, "36px", 28, 120, 2, true},
    {"topLikers", "nameSize", "--lm-top-likers-name-size", K::length, G::typography, "15px", 10, 30, 1, true},
    {"topLikers", "likesSize", "--lm-top-likers-likes-size", K::length, G::typography, "15px", 10, 36, 1, true},
    {"topLikers", "moveDuration", "--lm-top-likers-move-duration", K::duration, G::animation, "300ms", 0, 1200, 20, true},
    {"topDonators", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "12px", 0, 64, 1, true},
    {"topDonators", "fontFamily", "--lm-font-family", K::fontFamily, G::typography, "Montserrat,system-ui,sans-serif", std::nullopt, std::nullopt, std::nullopt, true},
    {"topDonators", "textColor", "--lm-text-color", K::color, G::appearance, "#f5f6fa", std::nullopt, std::nullopt, std::nullopt, true},
    {"topDonators", "entryBackground", "--lm-top-donators-entry-background", K::color, G::appearance, "#141722e0", std::nullopt, std::nullopt, std::nullopt, true},
    {"topDonators", "accentColor", "--lm-top-donators-accent-color", K::color, G::appearance, "#f9f9fd", std::nullopt, std::nullopt, std::nullopt, true},
    {"topDonators", "gap", "--lm-top-donators-gap", K::length, G::layout, "12px", 0, 40, 1, true},
    {"topDonators", "entryGap", "--lm-top-donators-entry-gap", K::length, G::layout, "12px", 0, 24, 1, true},
    {"topDonators", "avatarSize", "--lm-top-donators-avatar-size", K::length, G::layout, "44px", 28, 120, 2, true},
    {"topDonators", "nameSize", "--lm-top-donators-name-size", K::length, G::typography, "18px", 10, 30, 1, true},
    {"topDonators", "coinsSize", "--lm-top-donators-coins-size", K::length, G::typography, "18px", 10, 36, 1, true},
    {"topDonators", "moveDuration", "--lm-top-donators-move-duration", K::duration, G::animation, "360ms", 0, 1200, 20, true},
    {"ticker", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "18px", 0, 64, 1, true},
    {"ticker", "fontFamily", "--lm-font-family", K::fontFamily, G::typography, "Montserrat,system-ui,sans-serif", std::nullopt, std::nullopt, std::nullopt, true},
    {"ticker", "fontSize", "--lm-font-size", K::length, G::typography, "16px", 12, 40, 1, true},
    {"ticker", "textColor", "--lm-text-color", K::color, G::appearance, "#f7f9fc", std::nullopt, std::nullopt, std::nullopt, true},
    {"ticker", "background", "--lm-ticker-background", K::color, G::appearance, "#11161fd1", std::nullopt, std::nullopt, std::nullopt, true},
    {"spotifyQueue", "widgetPadding", "--lm-widget-padding", K::length, G::layout, "10px", 0, 64, 1, true},
    {"spotifyQueue", "fontFamily", "--lm-font-family", K::fontFamily, G::typography, "Montserrat,system-ui,sans-serif", std::nullopt, std::nullopt, std::nullopt, true},
    {"spotifyQueue", "textColor", "--lm-text-color", K::color, G::appearance, "#f7f9fc", std::nullopt, std::nullopt, std::nullopt, true},
    {"spotifyQueue", "accentColor", "--lm-spotify-accent", K::color, G::appearance, "#2fb183", std::nullopt, std::nullopt, std::nullopt, true},
    {"spotifyQueue", "entryBackground", "--lm-spotify-entry-background", K::color, G::appearance, "#161821ee", std::nullopt, std::nullopt, std::nullopt, true},
};

} // namespace

// Keeps the order of the table, so moving a row moves the field in the schema. A type without rows
// gives an empty schema, not an error, and fieldForVariable then finds nothing in it.
WidgetCustomizationSchema WidgetCustomizationSchema::forWidgetType(const QString &widgetType)
{
    QList<WidgetCustomizationField> fields;
    for (const CustomizationRow &row : customizationRows) {
        // The whole table is scanned, so a kind's rows need not stand together to be found.
        if (widgetType != QLatin1String(row.widgetType))
            continue;
        // Only font fields carry choices; the others are limited by their form or their bounds
        // alone.
        const QStringList options = row.kind == K::fontFamily ? fontStacks() : QStringList();
        // Each text is copied into the field, so the schema holds no pointers into the table.
        fields.append(WidgetCustomizationField(QString::fromLatin1(row.key), QString::fromLatin1(row.cssVariable),
                                               row.kind, row.group, QString::fromLatin1(row.defaultValue), row.min,
                                               row.max, row.step, options, row.showInEditor));
    }
    return WidgetCustomizationSchema(std::move(fields));
}
