/*
 * Builds the starter theme package of a widget type in memory, as a list of paths with their UTF-8
 * bytes. widgetThemeTemplateFiles() drives it: it picks the style sheet, adds the manifest, the
 * layout and three documents, then appends the extra files for chat and the two rankings. Those
 * three types get a version 2 composition tree, other types an empty version 1 layout. The
 * builders depend on each other's names: default variables return as CSS fallbacks and in the
 * documents, and node ids in the trees are selectors in the CSS, so a rename has to reach all of
 * them.
 */
#include "features/widgets/data/widget_theme_templates.h"

#include "core/common/json.h"

#include <QStringList>

namespace {

// Prints a number for the settings table with at least one and at most six decimals: 14 gives
// "14.0", 0.25 gives "0.25". Digits after the sixth decimal are rounded away.
QString templateDecimal(double value)
{
    QString text = QString::number(value, 'f', 6);
    // The fixed format always writes a decimal point, so the loop has a place to stop: "14.000000"
    // shrinks to "14.0" and stays, "0.050000" ends at "0.05". Without the ".0" test, 14 would be
    // left as "14." with a bare point.
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text;
}

// Gives the starting values of a kind, units included, for the manifest and for
// widgetThemeStarterVariables. A kind that no test names falls through to the last return and gets
// the ticker set. Many of the values also stand as var() fallbacks in chatTemplateCss and
// rankingTemplateCss; if only one side changes, a widget with the variable set looks different
// from one without it.
QList<QPair<QString, QString>> templateDefaultVariablesOf(const QString &kind)
{
    if (kind == QStringLiteral("chat")) {
        return {{"--lm-text-color", "#ffffff"},
                {"--lm-platform-youtube-color", "#ff2f2f"},
                {"--lm-platform-twitch-color", "#a567ff"},
                {"--lm-platform-tiktok-color", "#14efff"},
                {"--lm-platform-kick-color", "#53fc18"},
                {"--lm-chat-message-background", "#00000000"},
                {"--lm-chat-gap", "14px"},
                {"--lm-chat-avatar-size", "42px"},
                {"--lm-chat-avatar-body-gap", "18px"},
                {"--lm-chat-header-gap", "3px"},
                {"--lm-chat-message-size", "18px"},
                {"--lm-chat-author-size", "18px"},
                {"--lm-chat-badge-size", "16px"},
                {"--lm-chat-platform-size", "14px"},
                {"--lm-chat-platform-gap", "4px"},
                {"--lm-chat-event-symbol-size", "18px"},
                {"--lm-chat-message-radius", "0px"},
                {"--lm-chat-event-avatar-size", "24px"},
                {"--lm-chat-enter-duration", "400ms"},
                {"--lm-chat-gift-color", "#ffce71"},
                {"--lm-chat-subscription-color", "#bd9bff"},
                {"--lm-chat-follow-color", "#58e3c2"}};
    }
    if (kind == QStringLiteral("topLikers") || kind == QStringLiteral("topDonators")) {
        // Both rankings share one table, and only the prefix and the name of the total differ:
        // likers get --lm-top-likers-likes-size, donators --lm-top-donators-coins-size. The prefix
        // ends in a hyphen, so the names below are added bare.
        const QString p = kind == QStringLiteral("topLikers") ? QStringLiteral("--lm-top-likers-")
                                                              : QStringLiteral("--lm-top-donators-");
        const QString total = kind == QStringLiteral("topLikers") ? QStringLiteral("likes-size")
                                                                  : QStringLiteral("coins-size");
        return {{"--lm-widget-padding", "12px"},
                {"--lm-font-family", "Montserrat,system-ui,sans-serif"},
                {"--lm-text-color", "#f5f6fa"},
                {p + "entry-background", "#141722e0"},
                {p + "accent-color", "#f9f9fd"},
                {p + "gap", "12px"},
                {p + "entry-gap", "12px"},
                {p + "avatar-size", "44px"},
                {p + "name-size", "18px"},
                {p + total, "18px"},
                {p + "move-duration", "360ms"}};
    }
    // Alerts seed just two values. Font, text size and colours are left out because each alert
    // rule owns them, as templateThemeApi tells the author.
    if (kind == QStringLiteral("alerts"))
        return {{"--lm-widget-padding", "18px"}, {"--lm-alert-image-size", "176px"}};
    return {{"--lm-widget-padding", "18px"},
            {"--lm-font-family", "Montserrat,system-ui,sans-serif"},
            {"--lm-font-size", "16px"},
            {"--lm-text-color", "#f7f9fc"},
            {"--lm-ticker-background", "#11161fd1"}};
}

// Writes lumora-theme.json, indented by two spaces and ended with a newline. The display name goes
// into the title and the raw kind into supportedWidgetTypes, so topLikers gives "My Lumora Top
// Likers Theme" and ["topLikers"].
QByteArray templateManifest(const QString &kind)
{
    // Variables become keys of one object, so a name that stood twice in the table would keep only
    // its later value.
    Json variables = Json::object();
    for (const auto &[name, value] : templateDefaultVariablesOf(kind))
        variables[name.toStdString()] = value.toStdString();
    Json manifest = Json::object();
    manifest["formatVersion"] = 1;
    manifest["name"] = QStringLiteral("My Lumora %1 Theme").arg(widgetThemeKindDisplayName(kind));
    manifest["author"] = "Your name";
    manifest["themeApiVersion"] = 1;
    manifest["supportedWidgetTypes"] = Json::array({kind});
    // This name and the layout file's name below must equal the paths that
    // widgetThemeTemplateFiles gives the two files, or the manifest points at nothing.
    manifest["cssFile"] = "theme.css";
    manifest["layoutFile"] = "layout.json";
    manifest["googleFonts"] = Json::array();
    manifest["defaultVariables"] = std::move(variables);
    return QByteArray::fromStdString(manifest.dump(2)) + '\n';
}

// Builds a row node whose children are plain component names, in the given order. The list takes
// strings only; a caller that needs a nested node pushes it onto "children" afterwards, as
// chatMessageTree does.
Json templateRow(const char *id, QStringList children)
{
    Json items = Json::array();
    for (const QString &child : children)
        items.push_back(child);
    // A brace list of pairs that each begin with a string becomes a JSON object, here with the
    // keys type, id and children.
    return Json{{"type", "row"}, {"id", id}, {"children", std::move(items)}};
}

// The default chat tree, outermost first: messageLine holds the avatar and textLine; textLine
// holds platform, username, badges and message. chatTemplateCss selects both ids through
// data-node, so renaming one cuts its gap and offset rules loose. The second chat example uses
// this tree again next to its event trees.
Json chatMessageTree()
{
    Json textLine = templateRow("textLine", {QStringLiteral("platform"), QStringLiteral("username")});
    // Children keep the order in which they are pushed, so the badges land between username and
    // message. They are an object and not a bare name because they carry an id.
    textLine["children"].push_back(Json{{"type", "badges"}, {"id", "badges"}});
    textLine["children"].push_back("message");
    Json line = templateRow("messageLine", {QStringLiteral("avatar")});
    // textLine is moved into the outer row and has to be complete by now; a child pushed onto it
    // later would not reach the tree.
    line["children"].push_back(std::move(textLine));
    return line;
}

// Wraps composition trees into the text of a version 2 layout file. `composition` maps tree names
// to root nodes, such as {"message": …} for chat or {"entry": …} for a ranking; a bare root node
// would put its own keys where the tree names belong.
QString templateLayout(const QString &kind, Json composition)
{
    Json layout = Json::object();
    layout["layoutApiVersion"] = 2;
    layout["widgetType"] = kind;
    layout["composition"] = std::move(composition);
    // The closing newline matters beyond the file itself: templateThemeApi pastes this text
    // straight before a closing code fence, which has to start on its own line.
    return QString::fromStdString(layout.dump(2)) + QLatin1Char('\n');
}

// The default ranking row: rank, avatar, username, spacer, then likes or coins. Every kind but
// topLikers is treated as donators, so callers test the kind first. The result is both the shipped
// layout.json and the sample in LUMORA_THEME_API.md, which keeps the two equal.
QString rankingTemplateLayout(const QString &kind)
{
    const QString total = kind == QStringLiteral("topLikers") ? QStringLiteral("likes") : QStringLiteral("coins");
    // The outer braces hold a single pair and make the object {"entry": row}. The id entryLine is
    // the one rankingTemplateCss uses to set the gap.
    return templateLayout(kind, Json{{"entry", templateRow("entryLine", {QStringLiteral("rank"), QStringLiteral("avatar"),
                                                                        QStringLiteral("username"), QStringLiteral("spacer"),
                                                                        total})}});
}

// Picks the layout version by kind: composition trees for chat and the rankings, version 1 for the
// rest. WidgetThemeLayoutCompiler refuses version 1 for exactly those three kinds, so this split
// and the one in compile() have to agree.
QByteArray templateLayoutFile(const QString &kind)
{
    if (kind == QStringLiteral("chat"))
        return templateLayout(kind, Json{{"message", chatMessageTree()}}).toUtf8();
    if (kind == QStringLiteral("topLikers") || kind == QStringLiteral("topDonators"))
        return rankingTemplateLayout(kind).toUtf8();
    // Both sections start empty, which the layout compiler accepts: for alerts and ticker it
    // returns its header comment and no rule, so the untouched package moves nothing.
    Json layout = Json::object();
    layout["layoutApiVersion"] = 1;
    layout["widgetType"] = kind;
    layout["scopes"] = Json::object();
    layout["slots"] = Json::object();
    return QByteArray::fromStdString(layout.dump(2)) + '\n';
}

// The two margin-top rules split one signed offset, as a margin below zero is cut to 0px. With
// --lm-chat-body-offset-y at 6px the text line moves down by 6px and the avatar by max(-6px, 0px),
// so 0px; at -6px the text line stays and the avatar moves down by 6px. Fallbacks repeat the
// values of templateDefaultVariablesOf, apart from the offset, which has no entry there. Keep
// forms such as "url(" out of the CSS comments too, because WidgetThemeCssGuard searches comments
// as well.
const char *chatTemplateCss = R"(/*
 * Lumora Chat — custom visual layer (Composition API v2)
 *
 * layout.json rearranges the nodes; the renderer owns chat data, icons,
 * visibility switches, event lifetimes, removal and animations. Sizes,
 * colours and gaps the streamer can edit stay var(--lm-..., fallback).
 * Do not use !important to force hidden parts visible.
 */

/* Keep the streaming software's background clear; the setting stays editable. */
.lm-chat__message[data-event-type="chat-message"] {
  background: var(--lm-chat-message-background, #00000000);
  border-radius: var(--lm-chat-message-radius, 0px);
}

.lm-chat__messages {
  gap: var(--lm-chat-gap, 14px);
  padding: 2px 4px 4px;
}

/* The built-in avatar-to-body spacing, mapped onto the composition. */
.lm-chat [data-node="messageLine"] {
  gap: var(--lm-chat-avatar-body-gap, 18px);
}

.lm-chat [data-node="textLine"] {
  margin-top: max(var(--lm-chat-body-offset-y, 0px), 0px);
}

.lm-chat [data-node="messageLine"] > [data-part="avatar"] {
  margin-top: max(calc(0px - var(--lm-chat-body-offset-y, 0px)), 0px);
}

.lm-chat [data-node="textLine"] {
  gap: var(--lm-chat-header-gap, 3px);
  align-items: baseline;
  flex-wrap: wrap;
  min-width: 0;
}

.lm-chat [data-part="username"] .lm-chat__author {
  font-size: var(--lm-chat-author-size, 18px);
  font-weight: 700;
  -webkit-text-stroke: 0;
  text-shadow: none;
}

.lm-chat [data-part="message"] {
  font-size: var(--lm-chat-message-size, 18px);
  font-weight: 700;
  color: var(--lm-text-color, #ffffff);
  -webkit-text-stroke: 0;
  text-shadow: none;
  overflow-wrap: anywhere;
}

.lm-chat [data-part="avatar"] .lm-chat__avatar {
  width: var(--lm-chat-avatar-size, 42px);
  height: var(--lm-chat-avatar-size, 42px);
  flex: none;
}

.lm-chat .lm-chat__badge {
  width: var(--lm-chat-badge-size, 16px);
  height: var(--lm-chat-badge-size, 16px);
}

.lm-chat [data-part="platform"] .lm-chat__platform {
  width: var(--lm-chat-platform-size, 14px);
  height: var(--lm-chat-platform-size, 14px);
  margin-inline-end: var(--lm-chat-platform-gap, 4px);
}

/* Follow, subscription and gift keep their built-in event layout unless layout.json adds their trees. */
.lm-chat__event-card--gift {
  --lm-chat-event-accent: var(--lm-chat-gift-color, #ffce71);
}
)";

// Fills one style sheet for both rankings. The class names .lm-top-likers and .lm-likers__entry
// are used for donators too; only the variable prefix, the part names, the icon colour and the
// title comment change. Replacing the classes by donators forms would also contradict the markup
// that templateThemeApi describes for both kinds.
QString rankingTemplateCss(const QString &kind)
{
    const bool likers = kind == QStringLiteral("topLikers");
    // Ends in a hyphen, so a rule writes %1entry-gap and gets --lm-top-likers-entry-gap.
    const QString v = likers ? QStringLiteral("--lm-top-likers-") : QStringLiteral("--lm-top-donators-");
    const QString total = likers ? QStringLiteral("likes") : QStringLiteral("coins");
    const QString icon = likers ? QStringLiteral("heart") : QStringLiteral("coin");
    const QString iconColor = likers ? QStringLiteral("#ff5c8a") : QStringLiteral("#f6c85f");
    QString css = likers ? QStringLiteral("/* Top Likers v9: royal neon leaderboard, same architecture as Chat. */\n\n")
                         : QStringLiteral("/* Top Donators v10: royal neon leaderboard, same architecture as Chat. */\n\n");
    css += QStringLiteral(".lm-top-likers .lm-likers__entry {\n  position: relative;\n  overflow: hidden;\n"
                          "  background: linear-gradient(135deg, rgba(17, 21, 35, 0.88), rgba(23, 29, 45, 0.82));\n"
                          "  border-radius: 24px;\n}\n\n");
    // The selector needs the id entryLine from rankingTemplateLayout; a layout that names its root
    // row differently loses this gap.
    css += QStringLiteral(".lm-top-likers [data-node=\"entryLine\"] {\n  gap: var(%1entry-gap, 12px);\n}\n\n").arg(v);
    css += QStringLiteral(".lm-top-likers [data-part=\"rank\"] {\n  min-width: 44px;\n}\n\n");
    // One argument fills each %1 in the text, so width and height read the same variable and the
    // avatar box stays square.
    css += QStringLiteral(".lm-top-likers [data-part=\"avatar\"] {\n  width: var(%1avatar-size, 44px);\n"
                          "  height: var(%1avatar-size, 44px);\n}\n\n").arg(v);
    css += QStringLiteral(".lm-top-likers [data-part=\"username\"] {\n  font-size: var(%1name-size, 18px);\n"
                          "  color: var(--lm-text-color, #f5f6fa);\n}\n\n").arg(v);
    // The total's name serves twice, as the part selected and inside the variable: for likers
    // data-part="likes" reads --lm-top-likers-likes-size. Passing both strings in one arg call
    // replaces the markers together.
    css += QStringLiteral(".lm-top-likers [data-part=\"%2\"] {\n  font-size: var(%1%2-size, 18px);\n"
                          "  color: var(%1accent-color, #f9f9fd);\n}\n\n").arg(v, total);
    // The icon colour is not among the default variables and rankingThemeVariables lists it as
    // CSS-only, so the third argument is the colour that shows until a theme sets the variable.
    css += QStringLiteral(".lm-top-likers [data-part=\"%2\"] {\n  fill: var(%1%2-color, %3);\n}\n").arg(v, icon, iconColor);
    return css;
}

// The style sheet for version 1 kinds: a comment block with the rules for authors, then one rule
// whose body is only a comment. As delivered it therefore changes no property. A kind other than
// alerts gets the ticker rule.
QString v1TemplateCss(const QString &kind)
{
    const QString display = widgetThemeKindDisplayName(kind);
    QString css = QStringLiteral("/*\n * Lumora %1 Theme API v1\n * ------------------------------------------------\n").arg(display);
    // Appended after the arg call above, so this text is not searched for markers. It must not
    // contain a comment end before its last line, or the rest would be read as CSS.
    css += QStringLiteral(
        " * theme.css is loaded after the canonical default theme and after the\n"
        " * widget settings have produced their CSS variables.\n"
        " *  - Prefer the variables to hard-coded typography, sizes, spacing and\n"
        " *    colours that Advanced Appearance controls.\n"
        " *  - For chat use the avatar, author, message, badge and event symbol size variables.\n"
        " *  - Do not force display with !important on avatars, names, platforms or badges.\n"
        " *  - Put structural placement in layout.json.\n"
        " *  - Reference no remote resources; declare Google Fonts in the manifest.\n"
        " *  - Custom JavaScript is blocked.\n */\n\n");
    if (kind == QStringLiteral("alerts"))
        css += QStringLiteral(".lm-alert {\n  /* Visual styling only; layout.json controls placement. */\n}\n");
    else
        css += QStringLiteral(".lm-ticker__text {\n  /* Visual styling only; keep font/size/color variable-driven. */\n}\n");
    return css;
}

// Builds README.md in three forms: chat, the two rankings, and one shared by alerts and ticker.
// File names, size limits and menu paths are written out by hand, so a file added or renamed in
// widgetThemeTemplateFiles or in an extraFiles method has to be changed here as well.
QString templateReadme(const QString &kind)
{
    const QString display = widgetThemeKindDisplayName(kind);
    if (kind == QStringLiteral("chat")) {
        // Returned as it stands, without arg; a percent sign in this branch is plain text, whereas
        // in the branches below a percent sign followed by a digit is a marker.
        return QStringLiteral(
            "# Lumora Chat Theme — starter package (Chat Composition API v2)\n\n"
            "This package imports as delivered. It lets designers and AI assistants change how the chat looks "
            "without replacing the application's data and controls. It requires layout API 2.\n\n"
            "## Contents\n\n"
            "- `lumora-theme.json`: the manifest (`formatVersion` 1, `themeApiVersion` 1, name, author, Google Fonts, "
            "`defaultVariables`).\n- `theme.css`: the visual layer (at most 128 KB).\n"
            "- `layout.json`: the composition tree (`layoutApiVersion` 2, at most 64 KB).\n"
            "- `AI_INSTRUCTIONS.md`, `LUMORA_THEME_API.md`, `DESIGNER_GUIDE.md`, `SETTINGS_REFERENCE.md`, "
            "`QUALITY_CHECKLIST.md`: the reference.\n"
            "- `examples/`: optional layouts; copy one to the root `layout.json` to use it.\n\n"
            "## Quick start\n\n"
            "1. Unzip and keep the three files at the root of the archive.\n"
            "2. Change only layout and appearance; keep the schema versions.\n"
            "3. Put starting values in `defaultVariables`.\n"
            "4. Zip and import through Widgets → Chat → Theme → Import Theme.\n"
            "5. Test real and synthetic events, all platforms, every switch and long messages.\n"
            "6. Reopen the settings to verify that everything persisted.\n\n"
            "## Notes\n\n"
            "- Default variables are starting values copied into the widget when the theme is selected.\n"
            "- Visibility switches are chat settings, not theme values.\n"
            "- The theme overlays the current default chat base (renderer Chat V12, base theme Lumora Default V13).\n"
            "- A package cannot change rendering, persistence or animation; no script or markup runs.\n"
            "- No tokens, private ids, moderation secrets or speech data ever reach a theme.\n");
    }
    if (kind == QStringLiteral("topLikers") || kind == QStringLiteral("topDonators")) {
        const bool likers = kind == QStringLiteral("topLikers");
        // %1 is the display name, used in the heading and in the menu path; %2 names the source of
        // the counts and %3 the icon. The example path in the text has to match the one in
        // rankingExtraFiles.
        return QStringLiteral(
                   "# Lumora %1 Theme — Composition API v2\n\n"
                   "Ready to import. The package has the same structure and composition concepts as the chat template.\n\n"
                   "- `lumora-theme.json`: manifest (`formatVersion` 1, `themeApiVersion` 1, `defaultVariables`).\n"
                   "- `theme.css`: appearance (at most 128 KB).\n- `layout.json`: the `entry` tree (`layoutApiVersion` 2).\n"
                   "- `AI_INSTRUCTIONS.md`, `LUMORA_THEME_API.md`, `DESIGNER_GUIDE.md`, `SETTINGS_REFERENCE.md`, "
                   "`QUALITY_CHECKLIST.md`, `examples/01-alternative-layout.json`.\n\n"
                   "## Workflow\n\nEdit the root files, zip them and import through Widgets → %1 → Theme.\n\n"
                   "The renderer owns %2, ranks, stable identities, avatar loading, the %3 image, number animation and "
                   "movement. Default variables seed editable values; fixed CSS values would stop the sliders. New widgets "
                   "and themes use the current renderer and base theme.\n")
            .arg(display, likers ? QStringLiteral("the like aggregation of TikTok") : QStringLiteral("the gift aggregation"),
                 likers ? QStringLiteral("heart") : QStringLiteral("coin"));
    }
    const bool alerts = kind == QStringLiteral("alerts");
    // %1 is the display name and %2 the paragraph on the data the widget receives, the only part
    // that differs between alerts and ticker. The scopes and slot named for the ticker repeat the
    // tables in layoutSelectorsFor.
    return QStringLiteral(
               "# Lumora %1 theme template\n\n"
               "A safe, portable theme for one widget kind.\n\n"
               "## Files\n\n"
               "- `lumora-theme.json`: metadata, optional Google Fonts and appearance defaults.\n"
               "- `layout.json`: grid and flex placement of scopes and slots (`layoutApiVersion` 1).\n"
               "- `theme.css`: the visual layer (at most 128 KB).\n"
               "- `LUMORA_THEME_API.md`: the contract.\n- `AI_INSTRUCTIONS.md`: rules for an AI assistant.\n\n"
               "## Workflow\n\n"
               "1. Unzip the template.\n2. Edit `theme.css`.\n3. Edit placement in `layout.json`.\n"
               "4. Set `name`, `author` and `defaultVariables` in the manifest.\n5. Zip the files at the archive root.\n"
               "6. Import through Widgets → %1 → Theme → Import theme.\n\n"
               "## Data the widget receives\n\n%2\n\n"
               "## What themes never receive\n\n"
               "Tokens, account credentials, raw platform user ids, speech settings, moderator secrets, hidden or "
               "suppressed messages, local files, script access.\n")
        .arg(display,
             alerts ? QStringLiteral("The alert and event id, kind, platform, public display name, avatar or image "
                                     "address, the rendered text with accented segments, the duration, typography and "
                                     "colour values. No audio: the desktop application alone plays alert sounds, so "
                                     "opening a browser source twice never doubles a sound.")
                    : QStringLiteral("Only the configured public ticker text and state. Scopes `root` and `content`, "
                                     "slot `text`."));
}

// Builds AI_INSTRUCTIONS.md with the same three-way split as the README. The text only advises;
// what is really refused is decided by code such as the layout compiler and the CSS guard, so a
// new rule written here has no effect on an import.
QString templateAiInstructions(const QString &kind)
{
    const QString display = widgetThemeKindDisplayName(kind);
    if (kind == QStringLiteral("chat")) {
        // Four of the documents named in this text exist because widgetThemeTemplateFiles adds the
        // API document and ChatThemeTemplateBundle the other three; dropping one of them would
        // leave this reading list pointing at nothing.
        return QStringLiteral(
            "# AI instructions — design a Lumora Chat theme, preserve every control\n\n"
            "This package is a declarative chat theme; the application's chat settings and engine are a fixed contract.\n\n"
            "## Read first\n\nLUMORA_THEME_API.md, SETTINGS_REFERENCE.md, DESIGNER_GUIDE.md, QUALITY_CHECKLIST.md.\n\n"
            "## Safe edits\n\n- Regroup nodes in `layout.json`.\n- Visual CSS through semantic selectors and variables.\n"
            "- The manifest's `name`, `author`, `googleFonts`, `defaultVariables`.\n\n"
            "## Non-negotiable\n\n"
            "- Kept components honour their visibility switches; no `!important` display forcing.\n"
            "- No static text for renderer icons; starting values go in `defaultVariables`, not hard-coded.\n"
            "- Never delete message, avatar, username, platform or badges to hide them.\n"
            "- The renderer owns lifetime, list animations, event removal, safe text, chat data and badge images.\n"
            "- No scripts, remote imports or images, tokens or tracking; fonts only through the manifest.\n"
            "- Add event trees only when their structure is to be restyled.\n"
            "- Allow for long names, emoji, CJK, right-to-left text and many badges.\n\n"
            "## Deliverable\n\nAn importable zip with the three root files and the documents kept, a change summary and "
            "the checklist confirmed, including reduced motion. When a wish conflicts with the controls, keep the "
            "controls. Never claim an untested result.\n");
    }
    if (kind == QStringLiteral("topLikers") || kind == QStringLiteral("topDonators")) {
        const bool likers = kind == QStringLiteral("topLikers");
        // The icon word is the single difference between the rankings: likers read "heart" and
        // donators "coin". The component names listed here are the shared ones used in the chat
        // and ranking trees.
        return QStringLiteral(
                   "# Instructions for AI and theme designers\n\n"
                   "- Edit only the three package files.\n"
                   "- Use the shared chat names: `avatar`, `username`, `spacer`, `row`, `column`, `grid`, `stack`, "
                   "`data-part`, `data-node`.\n"
                   "- Never fetch data, add scripts, draw the %1 yourself, invent viewer ids, touch TikTok accounts or "
                   "change the aggregation.\n"
                   "- Reference variables with fallbacks; seed defaults only in the manifest; no `!important` overrides of "
                   "sizes or display.\n"
                   "- Test portrait and landscape, long names, missing avatars, fast reordering, zero and large counts, "
                   "theme switching and reduced motion.\n")
            .arg(likers ? QStringLiteral("heart") : QStringLiteral("coin"));
    }
    // %1 is the display name and %2 the sentence with the editable variables. That sentence
    // repeats the names from templateDefaultVariablesOf by hand, two for alerts and five for the
    // ticker, so a variable added there must be added here.
    return QStringLiteral(
               "# Instructions for AI — Lumora %1 theme\n\n"
               "Preserve the renderer contract.\n\n"
               "## You may edit\n\n- `layout.json` (the documented scopes, slots and properties).\n- `theme.css`.\n"
               "- The manifest's `name`, `author`, `version`, `googleFonts`, `defaultVariables`.\n\n"
               "## You must not\n\n- Add scripts, remote imports, tracking or network requests.\n"
               "- Rename or remove package files.\n- Rely on undocumented positions such as `:nth-child()`.\n"
               "- Expose or invent private data.\n- Hard-code values that a variable controls.\n\n"
               "## Fonts\n\nDeclare Google Fonts in the manifest, for example "
               "`\"googleFonts\": [{\"family\": \"Inter\"}, {\"family\": \"Noto Sans JP\", \"weights\": [400, 700]}]`, "
               "and set `--lm-font-family` through `defaultVariables`.\n\n"
               "## User-controlled appearance\n\nFonts, sizes, colours, padding, gaps, avatar sizes, offsets, durations "
               "and zoom belong to the streamer. %2 Different starting values go into `defaultVariables`.\n\n"
               "`layout.json` is declarative grid and flex over stable scopes and slots and cannot inject markup. Read "
               "README.md and LUMORA_THEME_API.md before finishing.\n")
        .arg(display, kind == QStringLiteral("alerts")
                          ? QStringLiteral("Editable variables: `--lm-widget-padding`, `--lm-alert-image-size`.")
                          : QStringLiteral("Editable variables: `--lm-widget-padding`, `--lm-font-family`, "
                                           "`--lm-font-size`, `--lm-text-color`, `--lm-ticker-background`."));
}

// One section shared by all three forms of the API document. It ends with a newline and each
// caller puts another one after its marker, which gives the blank line before the next paragraph
// or heading. The figures are text only and are not taken from the code that applies them, so they
// have to follow it by hand.
const char *themeLimitsText =
    "## Fonts, sandbox and limits\n\n"
    "- `theme.css` at most 128 KB, `layout.json` at most 64 KB, `defaultVariables` at most 100 entries.\n"
    "- Google Fonts: at most 8 families; weights 100–900 in steps of 100; 400 and 700 when omitted; `italics` true "
    "adds the italic faces. The application generates the only remote import and sends it with the theme to the "
    "preview and the browser source.\n"
    "- `defaultVariables` values: colours `#RRGGBB` or `#RRGGBBAA` (`transparent` becomes `#00000000`), lengths in "
    "`px`, durations in `ms`, safe CSS font stacks. Zoom stays a per-instance preference across theme changes.\n"
    "- Forbidden in theme.css: raw remote `@import`, `url(...)`, `expression()`, JavaScript URLs, browser-specific "
    "executable bindings, also when written with CSS escapes; no scripts, no external images.\n";

// The ranking variables a theme may use: the editable ones (the appearance
// settings and `defaultVariables`) and the cosmetic ones only CSS sets.
QString rankingThemeVariables(bool likers)
{
    // Here `kind` is the CSS spelling "top-likers", not the widget type "topLikers" that the other
    // functions take under the same name.
    const QString kind = likers ? QStringLiteral("top-likers") : QStringLiteral("top-donators");
    // Some cosmetic names use this shorter form, so the lists below mix --lm-likers-entry-radius
    // with --lm-top-likers-heart-size. The two prefixes are not interchangeable.
    const QString shortKind = likers ? QStringLiteral("likers") : QStringLiteral("donators");
    const QString total = likers ? QStringLiteral("likes") : QStringLiteral("coins");
    const QString icon = likers ? QStringLiteral("heart") : QStringLiteral("coin");
    // Three general names and eight with the ranking prefix, the same eleven that
    // templateDefaultVariablesOf seeds for a ranking. A variable that is in one list and not in
    // the other would make the manifest and its document disagree.
    QStringList editable{QStringLiteral("--lm-widget-padding"), QStringLiteral("--lm-font-family"),
                         QStringLiteral("--lm-text-color")};
    // The loop adds prefix and hyphen to each bare name: "gap" becomes --lm-top-likers-gap. The
    // total is put together first, so donators get --lm-top-donators-coins-size.
    for (const QString &name : {QStringLiteral("avatar-size"), QStringLiteral("name-size"), total + QStringLiteral("-size"),
                                QStringLiteral("entry-gap"), QStringLiteral("gap"), QStringLiteral("move-duration"),
                                QStringLiteral("entry-background"), QStringLiteral("accent-color")})
        editable << QStringLiteral("--lm-") + kind + QLatin1Char('-') + name;
    // Kept apart from the editable names because the text tells authors that `defaultVariables`
    // does not accept these. The icon colour is the one that rankingTemplateCss reads itself.
    const QStringList cosmetic{QStringLiteral("--lm-") + shortKind + QStringLiteral("-entry-radius"),
                               QStringLiteral("--lm-") + shortKind + QStringLiteral("-entry-padding"),
                               QStringLiteral("--lm-") + kind + QLatin1Char('-') + icon + QStringLiteral("-size"),
                               QStringLiteral("--lm-") + kind + QLatin1Char('-') + icon + QStringLiteral("-color"),
                               QStringLiteral("--lm-") + shortKind + QStringLiteral("-rank-display"),
                               QStringLiteral("--lm-") + shortKind + QStringLiteral("-value-gap"),
                               QStringLiteral("--lm-") + shortKind + QStringLiteral("-entry-width")};
    // Sets each name in backticks and joins them with commas for one line of Markdown; an empty
    // list would give an empty string.
    const auto codes = [](const QStringList &names) {
        QStringList marked;
        for (const QString &name : names)
            marked << QLatin1Char('`') + name + QLatin1Char('`');
        return marked.join(QStringLiteral(", "));
    };
    // Ends with a blank line because templateThemeApi places this section directly before its
    // closing sentence, with no break of its own.
    return QStringLiteral("## Appearance variables\n\n"
                          "Editable (appearance settings and `defaultVariables`; see SETTINGS_REFERENCE.md for the "
                          "defaults and ranges): ")
           + codes(editable)
           + QStringLiteral(".\n\nCosmetic, CSS-only (set them in theme.css, always read with a fallback; they are "
                            "not appearance settings and `defaultVariables` does not accept them): ")
           + codes(cosmetic) + QStringLiteral(".\n\n");
}

// Builds LUMORA_THEME_API.md, the contract a theme author works from. Chat and the rankings
// describe the version 2 composition, alerts and ticker the version 1 scopes and slots. Most names
// are typed in by hand; the ranking sample and its variable lists come from the functions that
// define them.
QString templateThemeApi(const QString &kind)
{
    if (kind == QStringLiteral("chat")) {
        // Only the shared limits are filled in, at %1. The node, depth and id limits are plain
        // text here and are not read from a constant, so they must be kept equal to what
        // WidgetThemeComposition checks.
        return QStringLiteral(
                   "# Lumora Chat Template Contract (layout API v2)\n\n"
                   "Package: `formatVersion` 1 (package schema), `themeApiVersion` 1 (styling contract), "
                   "`lumora-theme.json`, `theme.css` and `layout.json` at the zip root. Renderer Chat V12, base theme "
                   "Lumora Default V13.\n\n"
                   "## Required structure\n\n"
                   "```json\n{\"layoutApiVersion\": 2, \"widgetType\": \"chat\", \"composition\": {\"message\": "
                   "{\"type\": \"row\", \"children\": [\"avatar\", \"username\", \"message\"]}}}\n```\n\n"
                   "## Composition limits\n\nAt most four top-level trees (`message` required; `gift`, `follow`, "
                   "`subscription` optional); 80 nodes; depth 8; groups hold 1–40 children; ids unique, starting with a "
                   "letter, then letters, digits, `_` and `-`, at most 48 characters; label text 1–100 characters.\n\n"
                   "## Components\n\n"
                   "- Identity: `avatar`, `username`, `platform`, `timestamp`.\n- Message: `message`.\n"
                   "- Badges: `badges` (with `exclude`), `role` (with its `role` property), `moderator`, `subscriber`, "
                   "`member`, `vip`, `broadcaster`, `verified`, `founder`.\n"
                   "- Events: `eventLabel`, `eventDetail`, `giftImage`, `giftCount`.\n"
                   "- Layout aids: `spacer`, `label` with `text`.\n"
                   "- Groups: `row`, `column`, `grid`, `stack`, and `group` with `layout`.\n\n"
                   "Every node may carry an `id`; conditions `whenPlatform`, `whenRole`, `unlessRole`, `whenHasAvatar`.\n\n"
                   "## Stable markup\n\nRoot `.lm-chat` (with `data-show-*` state attributes), list `.lm-chat__messages`, "
                   "message `.lm-chat__message` with `data-event-type` and `data-platform`, `.lm-chat__author`, "
                   "`.lm-chat__avatar`, `.lm-chat__text`, `.lm-chat__platform`, `.lm-chat__badge`, "
                   "`.lm-chat__event-card` (`--gift`, `--follow`, `--subscription`), parts `.lm-chat__part--*`; "
                   "`data-node` holds a node's id, `data-part` a component's name. Use semantic selectors, not child "
                   "positions; no CSS inside the composition.\n\n"
                   "## Advanced Appearance and visibility\n\nVariables are injected from the widget's settings; "
                   "`data-show-*` belongs to the renderer; an omitted component cannot be brought back by a setting. "
                   "Spacing mapped by the starter: `--lm-chat-avatar-body-gap` and `--lm-chat-body-offset-y`; "
                   "`--lm-chat-enter-duration` is editable; CSS-only motion: `--lm-chat-motion` (`none` turns motion "
                   "off), `--lm-chat-move-duration`, `--lm-chat-exit-duration`.\n\n%1\n"
                   "## Compatibility\n\nOnly layout API 2 reorders every role element; older browser-source links keep "
                   "the renderer and base assets they were made with.\n")
            .arg(QLatin1String(themeLimitsText));
    }
    if (kind == QStringLiteral("topLikers") || kind == QStringLiteral("topDonators")) {
        const bool likers = kind == QStringLiteral("topLikers");
        const QString display = widgetThemeKindDisplayName(kind);
        // Seven strings go in through one arg call, which replaces the markers in a single pass
        // and does not search the inserted text again. %2 is the shipped layout and brings its own
        // newline before the closing fence; %3 and %4 are the total and the icon, %5 the public
        // data field, %6 the shared limits and %7 the variable lists.
        return QStringLiteral(
                   "# Lumora %1 Theme API — structural layout v2\n\n"
                   "Package: `formatVersion` 1, `themeApiVersion` 1, three files at the zip root; only "
                   "`layoutApiVersion` 2.\n\n"
                   "```json\n%2```\n\n"
                   "`entry` is required and its root is a group. Groups: `group`, `row`, `column`, `grid`, `stack`. "
                   "Leaves: `avatar`, `username`, `spacer`, `%3`, `%4`, `count`, `rank`, `label`. `%3` gives the %4 "
                   "image with the formatted count; `%4` and `count` place them separately. Only `username` (old aliases "
                   "are not accepted).\n\n"
                   "Markup: `data-part` and `data-node`, root `.lm-top-likers`, `.lm-likers__entry`, "
                   "`.lm-likers__avatar`, `.lm-likers__username`, `.lm-likers__%3`, `.lm-likers__%4`. No markup, scripts, "
                   "address properties or executable conditions.\n\n"
                   "Public data: `entryId`, `rank`, `displayName`, `avatarUrl`, `%5`.\n\n%6\n"
                   "%7"
                   "The renderer and base theme always come from the current widget web assets.\n")
            .arg(display, rankingTemplateLayout(kind), likers ? QStringLiteral("likes") : QStringLiteral("coins"),
                 likers ? QStringLiteral("heart") : QStringLiteral("coin"),
                 likers ? QStringLiteral("totalLikes") : QStringLiteral("totalCoins"), QLatin1String(themeLimitsText),
                 rankingThemeVariables(likers));
    }
    const bool alerts = kind == QStringLiteral("alerts");
    // %1 is the raw widget type and not the display name, because it also fills the JSON sample
    // and compile() compares that field exactly: "ticker" matches, "Ticker" is refused. The
    // scopes, slots and property names repeat layoutSelectorsFor and layoutProperties and have to
    // change with them.
    return QStringLiteral(
               "# Lumora Widget Theme/Layout API v1\n\n"
               "Widget type: `%1`.\n\n"
               "## layout.json\n\n```json\n{\"layoutApiVersion\": 1, \"widgetType\": \"%1\", \"scopes\": {}, "
               "\"slots\": {}}\n```\n\n"
               "Scopes: %2. Slots: %3.\n\n"
               "Properties (each value a string or number, written with `!important`): display, position, "
               "flexDirection, flexWrap, alignItems, alignContent, justifyContent, justifyItems, placeItems, "
               "gridTemplateColumns, gridTemplateRows, gridTemplateAreas, gridAutoFlow, gridAutoColumns, gridAutoRows, "
               "gap, rowGap, columnGap, order, gridArea, gridColumn, gridRow, alignSelf, justifySelf, width, minWidth, "
               "maxWidth, height, minHeight, maxHeight, padding, margin, inset, overflow, textAlign.\n\n"
               "%4\nA restrictive content security policy of the widget web must allow the Google Fonts style host "
               "for styles and its font host for font files.\n\n"
               "## Advanced Appearance defaults\n\n```json\n\"defaultVariables\": {\"--lm-widget-padding\": \"18px\"}\n"
               "```\n\nProvide variables for every adjustable dimension; no `!important` display forcing. %5\n\n"
               "## CSS safety\n\nThe theme is an overlay: no `@import`, `url(...)`, `expression()`, JavaScript URLs or "
               "bindings; fonts through the manifest; use the `.lm-*` classes and `--lm-*` variables.\n")
        .arg(kind,
             alerts ? QStringLiteral("`root` (`.lm-alert`)")
                    : QStringLiteral("`root` (`.lm-ticker`), `content` (`.lm-ticker__content`)"),
             alerts ? QStringLiteral("`visual`, `text`, `platform`") : QStringLiteral("`text` (`.lm-ticker__text`)"),
             QLatin1String(themeLimitsText),
             alerts ? QStringLiteral("Editable: `--lm-widget-padding`, `--lm-alert-image-size`; each alert rule owns "
                                     "font family, font size, text colour, accent colour, shadow colour, volume and "
                                     "duration, which theme CSS does not override.")
                    : QStringLiteral("Editable: `--lm-widget-padding`, `--lm-font-family`, `--lm-font-size`, "
                                     "`--lm-text-color`, `--lm-ticker-background`."));
}

// Fills the guide shared by both rankings: %1 is the total, used in the ordering example, and %2
// the icon.
QString rankingDesignerGuide(bool likers)
{
    const QString total = likers ? QStringLiteral("likes") : QStringLiteral("coins");
    const QString icon = likers ? QStringLiteral("heart") : QStringLiteral("coin");
    return QStringLiteral(
               "# Designer guide\n\n"
               "1. Order lives in layout.json: for example `%1` first, a column for the name, or a grid.\n"
               "2. CSS is for appearance only: style parts by `data-part` and groups by `data-node`.\n"
               "3. Default variables are starting slider positions that stay editable.\n"
               "4. Ranking and visibility logic belong to the renderer; never draw the %2 as a text glyph, it is always "
               "an inline vector image. Decorative details may be hidden, ranking states and updates stay.\n"
               "5. Long names truncate and widths stay responsive; `rank` and `label` show only when placed.\n")
        .arg(total, icon);
}

// Only the icon word at %1 depends on the ranking; the other points hold for likers and donators
// alike.
QString rankingChecklist(bool likers)
{
    return QStringLiteral(
               "# Quality checklist\n\n"
               "- [ ] Imports without editing generated metadata.\n"
               "- [ ] Avatar, name, count and %1 on one row.\n"
               "- [ ] Every user control works.\n"
               "- [ ] Long names truncated and rows aligned.\n"
               "- [ ] A fallback initial for missing avatars.\n"
               "- [ ] Count updates, rank changes, zero and large totals.\n"
               "- [ ] Theme reload and re-render on layout change.\n"
               "- [ ] No scripts, address imports or credentials.\n")
        .arg(likers ? QStringLiteral("heart") : QStringLiteral("coin"));
}

// Makes the four files that a ranking package has beyond the common six. The flag stands in for
// the widget type, which is rebuilt here because the settings reference and the example layout
// need it. The schema is used for the settings reference alone; the other files are the same
// whatever fields it holds.
QList<QPair<QString, QString>> rankingExtraFiles(bool likers, const WidgetCustomizationSchema &schema)
{
    const QString kind = likers ? QStringLiteral("topLikers") : QStringLiteral("topDonators");
    // The example differs from the starter on purpose of placement: the name stands above a row
    // with icon and count, inside a column. It uses "heart" or "coin" with "count" as two leaves,
    // where the starter has the single part "likes" or "coins" for both.
    Json nameAndScore{{"type", "column"},
                      {"id", "nameAndScore"},
                      {"children",
                       Json::array({"username", Json{{"type", "row"},
                                                     {"id", likers ? "heartAndCount" : "coinAndCount"},
                                                     {"children", Json::array({likers ? "heart" : "coin", "count"})}}})}};
    // The column comes last, after rank and avatar, and no spacer is needed since the score now
    // sits under the name. The id is alternativeEntry, so the starter CSS rule for entryLine does
    // not apply to this row.
    Json entry{{"type", "row"}, {"id", "alternativeEntry"}, {"children", Json::array({"rank", "avatar", nameAndScore})}};
    // Paths are relative to the package root. The example sits in a folder of its own and so does
    // not replace the root layout.json; it is a whole layout file and can be copied over that one
    // unchanged.
    return {{QStringLiteral("DESIGNER_GUIDE.md"), rankingDesignerGuide(likers)},
            {QStringLiteral("SETTINGS_REFERENCE.md"), widgetThemeSettingsReference(kind, schema)},
            {QStringLiteral("QUALITY_CHECKLIST.md"), rankingChecklist(likers)},
            {QStringLiteral("examples/01-alternative-layout.json"), templateLayout(kind, Json{{"entry", entry}})}};
}

} // namespace

// Opens the table of the manifest to other code, so both see the same values in the same order. An
// unknown type gets the ticker values and no error.
QList<QPair<QString, QString>> widgetThemeStarterVariables(const QString &widgetType)
{
    return templateDefaultVariablesOf(widgetType);
}

// Turns the identifier used in the files into the words shown to people. The manifest title, the
// headings and the menu paths in the documents go through here, while JSON fields keep the raw
// type.
QString widgetThemeKindDisplayName(const QString &widgetType)
{
    if (widgetType == QStringLiteral("chat"))
        return QStringLiteral("Chat");
    if (widgetType == QStringLiteral("alerts"))
        return QStringLiteral("Alerts");
    if (widgetType == QStringLiteral("topLikers"))
        return QStringLiteral("Top Likers");
    if (widgetType == QStringLiteral("topDonators"))
        return QStringLiteral("Top Donators");
    if (widgetType == QStringLiteral("ticker"))
        return QStringLiteral("Ticker");
    // An unknown type is returned unchanged, so the result is empty only when the input is.
    return widgetType;
}

// Writes SETTINGS_REFERENCE.md as a heading, a Markdown table with one row for each schema field,
// and a closing section. The rows come from the schema passed in, in the order fields() gives
// them, so a new appearance field shows up without a change here; the text around the table is
// fixed.
QString widgetThemeSettingsReference(const QString &widgetType, const WidgetCustomizationSchema &schema)
{
    const bool chat = widgetType == QStringLiteral("chat");
    QString text;
    if (chat) {
        text = QStringLiteral(
            "# Chat controls — exact imported theme contract\n\n"
            "This table comes from the chat definition's customization in this application build. Theme authors must "
            "use these CSS variables; `defaultVariables` accepts only these names, with validated values. Selecting a "
            "theme seeds the values once; per-widget changes stay editable.\n\n");
    } else {
        text = QStringLiteral("# %1 — Appearance settings\n\n").arg(widgetThemeKindDisplayName(widgetType));
    }
    // Four columns, which the row format below has to match. With an empty schema the table is
    // just this head.
    text += QStringLiteral("| Group | CSS variable | Default | Valid range |\n|---|---|---|---|\n");
    for (const WidgetCustomizationField &field : schema.fields()) {
        // A field without a minimum, for instance a colour, shows only the name of its kind as its
        // range.
        QString range = toName(field.kind());
        // The minimum alone decides whether numbers are printed. A missing maximum is then written
        // as 0.0 and a missing step as 1.0. With 12, 96 and 2 a chat row reads "12.0–96.0 / step
        // 2.0" followed by the kind in brackets; the other types leave out the word "step".
        if (field.min()) {
            range = templateDecimal(*field.min()) + QStringLiteral("–") + templateDecimal(field.max().value_or(0))
                    + (chat ? QStringLiteral(" / step ") : QStringLiteral(" / "))
                    + templateDecimal(field.step().value_or(1)) + QStringLiteral(" (") + toName(field.kind())
                    + QStringLiteral(")");
        }
        // All four cells are filled in one call, so a percent sign with a digit inside a default
        // value is not taken for a marker.
        text += QStringLiteral("| %1 | `%2` | `%3` | %4 |\n")
                    .arg(toName(field.group()), field.cssVariable(), field.defaultValue(), range);
    }
    // Chat alone has visibility switches to explain. They are widget settings and not schema
    // fields here, which is why they are listed by hand after the table and not in it.
    if (chat) {
        text += QStringLiteral(
            "\n## Chat visibility switches (stored as widget settings, not CSS defaults)\n\n"
            "- `showAvatars` (avatar including fallback letters), `showUsernames`, `showPlatformIndicator` with "
            "`platformMarkerStyle` (dot or logo), `showBadges` (master switch of all role badges).\n"
            "- Independent role filters: `showModeratorBadge`, `showSubscriberBadge`, `showMemberBadge`, "
            "`showVipBadge`, `showBroadcasterBadge`, `showVerifiedBadge`, `showFounderBadge`, `showOtherBadge`.\n"
            "- Event filters: `showEvents`, `showGifts`, `showSubscriptions`, `showFollows`.\n"
            "- Event details: `showEventLabels`, `showGiftImages`, `showPinCountdown`.\n\n"
            "Other per-widget settings (`messageLayout`, `platforms`, `messageLifetimeSeconds`, `maxVisibleMessages`, "
            "`topFadePercent`) are not default variables and cannot be set by a manifest.\n\n"
            "## CSS-only renderer motion controls\n\n"
            "`--lm-chat-motion: none` disables motion. The move and exit durations may be changed in CSS but do not "
            "belong in `defaultVariables` unless they become registered appearance fields. The renderer always "
            "honours the reduced-motion preference.\n");
    } else {
        // Used for each type but chat. The calls made here pass only the two rankings, for which
        // `visibleCount` has a meaning.
        text += QStringLiteral("\nWidget setting `visibleCount` controls the ranking size, not CSS.\n");
    }
    return text;
}

// The five files a chat package has beyond the common six: three documents and two example
// layouts. Only the settings reference depends on the schema. The guide names
// examples/02-event-layouts.json and the ids messageLine and textLine, so it has to follow a
// change of either.
QList<QPair<QString, QString>> ChatThemeTemplateBundle::extraFiles(const WidgetCustomizationSchema &schema)
{
    const QString guide = QStringLiteral(
        "# Designer guide — edit appearance, keep Lumora in control\n\n"
        "## What may change\n\nOrder and nesting in layout.json with stable ids; typography, colours, backgrounds, "
        "borders, effects, breakpoints and decoration animations in theme.css; validated defaults in the manifest.\n\n"
        "## What the renderer owns\n\nAvatars with fallback letters, platform images, official Twitch badges, safe "
        "emotes, public event data, moderation filtering, text escaping, expiry, queue limits and movement "
        "animations. Badges are never drawn as letters or placeholder images.\n\n"
        "## Two controls, two mechanisms\n\nVisibility comes from the chat settings `showAvatars`, `showUsernames`, "
        "`showPlatformIndicator`, `showBadges` and the role switches, applied to composition nodes in any order. Sizes "
        "and colours come from the appearance variables; the starter maps `--lm-chat-avatar-body-gap` and "
        "`--lm-chat-body-offset-y` onto `messageLine` and `textLine`.\n\n"
        "## Badge layout\n\nUse flex alignment, no fixed row height, keep identity on the first line, and no "
        "transforms that move text out of its box.\n\n"
        "## Events\n\nLeaving out their trees keeps the canonical event cards; see examples/02-event-layouts.json.\n\n"
        "## Animation\n\nMovement comes from the renderer; leave the message list's position, height and overflow "
        "untouched; the motion variables are listed in SETTINGS_REFERENCE.md.\n\n"
        "## Zip compatibility\n\nKeep `formatVersion` 1 and `themeApiVersion` 1; the hosted default updates by itself; "
        "no scripts, external images or raw imports.\n");
    // A list for people to tick off by hand; nothing in the package runs it. Its versions repeat
    // those written by templateManifest and templateLayout.
    const QString checklist = QStringLiteral(
        "# Chat theme pre-release checklist\n\n"
        "## Package\n\n- [ ] The three files at the zip root.\n- [ ] `formatVersion` 1, `themeApiVersion` 1, "
        "`layoutApiVersion` 2.\n- [ ] Variable names taken from SETTINGS_REFERENCE.md.\n"
        "- [ ] The built-in default theme is unchanged by the import.\n\n"
        "## Customization and persistence\n\n- [ ] Each visibility switch and each role filter.\n"
        "- [ ] Every size slider, platform gap, avatar-to-body spacing and widget padding.\n"
        "- [ ] Persistence in the preview and the browser source.\n\n"
        "## Rendering\n\n- [ ] Twitch, YouTube and TikTok samples; avatar fallback.\n"
        "- [ ] Real badges and roles without a known badge; emotes, emoji, multi-line, CJK, right-to-left and "
        "messages of 200 and more characters.\n- [ ] Event symbols and counts; smooth displacement; expiry and "
        "maximum-count removal without jumps; reduced motion; no gaps left by hidden badges.\n\n"
        "## Limits\n\n- [ ] No executable code, tracking or resource imports.\n- [ ] Examples inactive until copied.\n"
        "- [ ] Tested in the real streaming software and web view on dark and bright scenes.\n");
    // Shows that order and roles are free: the username comes before the avatar, and moderator and
    // subscriber stand as single leaves on either side of the message, where the starter uses one
    // badges node. The id is unusualOrder, so the starter CSS for messageLine leaves this row
    // alone.
    const Json reordered{{"type", "row"},
                         {"id", "unusualOrder"},
                         {"children", Json::array({"username", "avatar", "moderator", "message", "subscriber"})}};
    // The message tree is included because a composition must have one; the three event trees are
    // optional. Without them the built-in event cards stay, as the guide says. Gift has two leaves
    // more than the others, for the image and the count.
    const Json eventTrees{
        {"message", chatMessageTree()},
        {"gift", templateRow("giftRow", {QStringLiteral("avatar"), QStringLiteral("username"), QStringLiteral("eventDetail"),
                                         QStringLiteral("giftImage"), QStringLiteral("giftCount")})},
        {"follow", templateRow("followRow", {QStringLiteral("avatar"), QStringLiteral("username"), QStringLiteral("eventDetail")})},
        {"subscription",
         templateRow("subRow", {QStringLiteral("avatar"), QStringLiteral("username"), QStringLiteral("eventDetail")})},
    };
    // Both examples go through templateLayout, so each is a full layout file with version and
    // widget type and works when copied to the root. The inner braces around "message" add the
    // tree name; eventTrees already has its names.
    return {{QStringLiteral("DESIGNER_GUIDE.md"), guide},
            {QStringLiteral("SETTINGS_REFERENCE.md"), widgetThemeSettingsReference(QStringLiteral("chat"), schema)},
            {QStringLiteral("QUALITY_CHECKLIST.md"), checklist},
            {QStringLiteral("examples/01-reordered-message.json"),
             templateLayout(QStringLiteral("chat"), Json{{"message", reordered}})},
            {QStringLiteral("examples/02-event-layouts.json"), templateLayout(QStringLiteral("chat"), eventTrees)}};
}

// The flag `true` selects likers throughout rankingExtraFiles: names, icon and widget type.
QList<QPair<QString, QString>> TopLikersThemeTemplateBundle::extraFiles(const WidgetCustomizationSchema &schema)
{
    return rankingExtraFiles(true, schema);
}

// The flag `false` selects donators. Swapping the flags would still build a package, but with
// layout and settings files written for the other ranking.
QList<QPair<QString, QString>> TopDonatorsThemeTemplateBundle::extraFiles(const WidgetCustomizationSchema &schema)
{
    return rankingExtraFiles(false, schema);
}

// Puts the whole package together. Six files are common to all types; chat adds five and each
// ranking four, so the lists have eleven, ten or six entries. An unknown type is not refused here:
// it gets the ticker forms with its own name written in. The schema has an effect only for the
// types with extra files.
QList<QPair<QString, QByteArray>> widgetThemeTemplateFiles(const QString &widgetType,
                                                           const WidgetCustomizationSchema &schema)
{
    // Set by exactly one of the branches below, since the last one takes each type that is neither
    // chat nor a ranking.
    QString css;
    // The chat style sheet is a plain char array with a dash outside ASCII in its first comment,
    // so it has to be decoded as UTF-8; the two other builders return a QString already.
    if (widgetType == QStringLiteral("chat"))
        css = QString::fromUtf8(chatTemplateCss);
    else if (widgetType == QStringLiteral("topLikers") || widgetType == QStringLiteral("topDonators"))
        css = rankingTemplateCss(widgetType);
    else
        css = v1TemplateCss(widgetType);
    // The first three are the files that make up the theme, the rest are documents. The manifest
    // and layout builders return bytes, the others text that is encoded here. The paths are fixed:
    // the manifest refers to theme.css and layout.json by name, and the documents name each other.
    QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("lumora-theme.json"), templateManifest(widgetType)},
        {QStringLiteral("theme.css"), css.toUtf8()},
        {QStringLiteral("layout.json"), templateLayoutFile(widgetType)},
        {QStringLiteral("README.md"), templateReadme(widgetType).toUtf8()},
        {QStringLiteral("AI_INSTRUCTIONS.md"), templateAiInstructions(widgetType).toUtf8()},
        {QStringLiteral("LUMORA_THEME_API.md"), templateThemeApi(widgetType).toUtf8()},
    };
    // Stays empty for alerts and ticker, so the loop below then adds nothing.
    QList<QPair<QString, QString>> extra;
    if (widgetType == QStringLiteral("chat"))
        extra = ChatThemeTemplateBundle::extraFiles(schema);
    else if (widgetType == QStringLiteral("topLikers"))
        extra = TopLikersThemeTemplateBundle::extraFiles(schema);
    else if (widgetType == QStringLiteral("topDonators"))
        extra = TopDonatorsThemeTemplateBundle::extraFiles(schema);
    // Extra files follow the common ones in the order of their list. Their paths must differ from
    // the six above, as nothing here looks for duplicates.
    for (const auto &[path, text] : extra)
        files.append({path, text.toUtf8()});
    return files;
}
