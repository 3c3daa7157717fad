/*
 * Combines a theme's own CSS with fixed rule blocks into the single style sheet that goes out in
 * the theme's JSON. serialize() copies the theme to JSON, gathers the pieces and overwrites the
 * copy's "customCss", so the theme itself is not changed. The fixed blocks are constant text that
 * picks up the theme's values through CSS variables in the page.
 */
#include "features/widgets/domain/widget_runtime_theme_serializer.h"

#include "features/widgets/domain/widget_theme_config.h"

#include <QStringList>

// With an offset of 6px the body gets max(6px,0px) = 6px and the avatar 0px; with -6px the body
// gets 0px and the avatar 6px.
QString WidgetRuntimeThemeSerializer::baseCss()
{
    // The chat body offset variable becomes real spacing: a positive offset
    // moves the body down, a negative one the avatar, so the card grows and
    // neither side is clipped.
    return QStringLiteral(
        "#lumora-widget-root,body>.lm-widget{zoom:var(--lm-widget-zoom,1)}\n"
        ".lm-chat__message[data-event-type=\"chat-message\"]>.lm-chat__body{"
        "margin-top:max(var(--lm-chat-body-offset-y,0px),0px) !important;transform:none !important}\n"
        ".lm-chat__message[data-event-type=\"chat-message\"]>.lm-chat__avatar{"
        "margin-top:max(calc(0px - var(--lm-chat-body-offset-y,0px)),0px) !important}");
}

QString WidgetRuntimeThemeSerializer::musicQueueCss()
{
    return QStringLiteral(
        ".lm-now,.lm-spotify__now{border:1px solid rgba(255,255,255,.09) !important;"
        "background:var(--lm-spotify-entry-background,#161821ee) !important;"
        "box-shadow:0 10px 28px rgba(0,0,0,.18),inset 0 1px 0 rgba(255,255,255,.035) !important}\n"
        ".lm-item,.lm-spotify__item{border:1px solid rgba(255,255,255,.055) !important;"
        "background:var(--lm-spotify-entry-background,#161821ee) !important;"
        "box-shadow:0 5px 16px rgba(0,0,0,.11) !important}\n"
        ".lm-cover,.lm-spotify__cover{box-shadow:0 6px 16px rgba(0,0,0,.24)}\n"
        "@media (prefers-reduced-motion:reduce){.lm-now,.lm-item,.lm-spotify__now,.lm-spotify__item{"
        "animation:none !important;transition:none !important}}");
}

Json WidgetRuntimeThemeSerializer::serialize(const WidgetThemeConfig &theme, const QString &widgetType)
{
    Json json = theme.toJson();
    QStringList pieces;
    const QString own = theme.customCss().value_or(QString()).trimmed();
    // Blank CSS is skipped so that the sheet does not start with an empty line.
    if (!own.isEmpty())
        pieces.append(own);
    pieces.append(baseCss());
    // Both IDs are checked because a theme can carry the default themeId and still name an
    // installed package, which then goes without this block.
    if (widgetType == QStringLiteral("spotifyQueue") && theme.themeId() == QLatin1String(WidgetThemeConfig::defaultThemeId)
        && !theme.installedThemeId())
        pieces.append(musicQueueCss());
    // toJson() writes null for a theme without CSS; this makes the value a string in that case
    // too.
    json["customCss"] = pieces.join(QLatin1Char('\n'));
    return json;
}
