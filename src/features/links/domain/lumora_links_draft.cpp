/*
 * Turns the links page draft into its stored JSON document and back, and holds the built-in looks.
 * Reading starts in LumoraLinksDraft::fromJson, where migrateBlocks first settles the block list
 * and the three helpers below then fill the other fields. The helpers differ in strictness: a text
 * of the wrong type fails the read, while a switch or a number of the wrong type takes its
 * default. The limits on radius, spacing, button height and font size are applied on reading;
 * toJson writes the values as they stand.
 */
#include "features/links/domain/lumora_links_draft.h"

#include "core/common/lumora_exception.h"

#include <algorithm>

namespace {

// A text field of a stored draft or block: a JSON string as it stands, a
// missing key or null the default; any other type fails the whole read.
QString linksDraftText(const Json &json, const char *key, const QString &fallback)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return fallback;
    // Checked before get_ref, so that a wrong type surfaces as a TypeError that names the key.
    if (!found->is_string())
        throw TypeError(QStringLiteral("LumoraLinks field \"%1\" must be a string").arg(QLatin1String(key)));
    return fromJsonString(found->get_ref<const std::string &>());
}

// Switches that default to on: only the JSON literal false turns them off.
bool linksDraftSwitch(const Json &json, const char *key)
{
    const auto found = json.find(key);
    // The number 0 and the string "false" therefore both read as on.
    return !(found != json.end() && found->is_boolean() && !found->get<bool>());
}

// Reads a number that has limits. A missing key, null or another type gives the fallback without
// an error, and the clamp comes last: with the limits 0 and 40, a stored radius of 55 reads as 40.
double linksDraftMetric(const Json &json, const char *key, double fallback, double minimum, double maximum)
{
    const auto found = json.find(key);
    const double value = found != json.end() && found->is_number() ? found->get<double>() : fallback;
    return std::clamp(value, minimum, maximum);
}

} // namespace

Json LumoraLinksBlock::toJson() const
{
    // The type is stored by name, not by number, so the enum may be reordered together with its
    // names. Renaming one would make stored blocks of that type read as link blocks.
    return Json{{"id", id},
                {"type", toName(type)},
                {"title", title},
                {"description", description},
                {"url", url},
                {"iconId", iconId},
                {"showIcon", showIcon},
                {"visible", visible},
                {"inheritTheme", inheritTheme},
                {"color", color},
                {"dividerStyle", dividerStyle},
                {"platformId", platformId},
                {"showLiveBadge", showLiveBadge},
                {"iconMediaId", iconMediaId},
                {"imageMediaId", imageMediaId}};
}

LumoraLinksBlock LumoraLinksBlock::fromJson(const Json &json)
{
    LumoraLinksBlock block;
    const auto type = json.find("type");
    // Unlike the texts below, a type that is not a string does not fail the read; it leaves the
    // link default, as a name that fromName does not know does.
    if (type != json.end() && type->is_string())
        block.type = fromName<LumoraLinksBlockType>(fromJsonString(type->get_ref<const std::string &>()))
                         .value_or(LumoraLinksBlockType::link);
    block.id = linksDraftText(json, "id", QString());
    block.title = linksDraftText(json, "title", QString());
    block.description = linksDraftText(json, "description", QString());
    block.url = linksDraftText(json, "url", QString());
    // The fallbacks given here for the icon, colour and divider style repeat the member
    // initialisers in the header. Change both together, or a stored block without the key would
    // differ from a new one.
    block.iconId = linksDraftText(json, "iconId", QStringLiteral("link"));
    block.showIcon = linksDraftSwitch(json, "showIcon");
    block.visible = linksDraftSwitch(json, "visible");
    block.inheritTheme = linksDraftSwitch(json, "inheritTheme");
    block.color = linksDraftText(json, "color", QStringLiteral("#5969D5"));
    block.dividerStyle = linksDraftText(json, "dividerStyle", QStringLiteral("line"));
    block.platformId = linksDraftText(json, "platformId", QString());
    block.showLiveBadge = linksDraftSwitch(json, "showLiveBadge");
    block.iconMediaId = linksDraftText(json, "iconMediaId", QString());
    block.imageMediaId = linksDraftText(json, "imageMediaId", QString());
    return block;
}

LumoraLinksBlock LumoraLinksBlock::aboutMe(const QString &description)
{
    LumoraLinksBlock block;
    block.id = QStringLiteral("about-me");
    block.type = LumoraLinksBlockType::text;
    block.title = QStringLiteral("О себе");
    block.description = description;
    return block;
}

const QList<LumoraLinksThemePreset> &LumoraLinksThemePreset::builtIn()
{
    // Built on the first call and kept for the rest of the run, so references into the list stay
    // valid. The values follow the field order of the struct: id, label, background, surface, text
    // colour, accent, radius.
    static const QList<LumoraLinksThemePreset> presets{
        {QStringLiteral("dark"), QStringLiteral("Lumora Dark"), QStringLiteral("#131722"), QStringLiteral("#252C3C"),
         QStringLiteral("#F4F6FF"), QStringLiteral("#8293FF"), 14},
        {QStringLiteral("light"), QStringLiteral("Clean White"), QStringLiteral("#F7F8FC"), QStringLiteral("#FFFFFF"),
         QStringLiteral("#202538"), QStringLiteral("#5267CA"), 12},
        {QStringLiteral("pastel"), QStringLiteral("Soft Pastel"), QStringLiteral("#F8E7F4"), QStringLiteral("#FFFFFF"),
         QStringLiteral("#653F65"), QStringLiteral("#C17AB5"), 28},
        {QStringLiteral("neon"), QStringLiteral("Neon Night"), QStringLiteral("#100D1E"), QStringLiteral("#251A42"),
         QStringLiteral("#F0E6FF"), QStringLiteral("#B45EFF"), 8},
    };
    return presets;
}

// Relies on the dark preset standing first. Its colours and radius equal the initialisers of
// LumoraLinksDraft, so a new draft already has this look; keep the two in step.
const LumoraLinksThemePreset &LumoraLinksThemePreset::dark() { return builtIn().front(); }

void LumoraLinksDraft::applyPreset(const LumoraLinksThemePreset &preset)
{
    // The id goes along with the values because the appearance section finds the selected card by
    // it.
    themeId = preset.id;
    background = preset.background;
    surface = preset.surface;
    textColor = preset.textColor;
    accent = preset.accent;
    radius = preset.radius;
}

Json LumoraLinksDraft::toJson() const
{
    // Starts as an array, so that a draft without blocks is written as [] and not as null.
    Json stored = Json::array();
    for (const LumoraLinksBlock &block : blocks)
        stored.push_back(block.toJson());
    // The current version is written whatever version was read, and there is no "bio" key, so a
    // migration done on reading is not repeated once the draft has been saved.
    return Json{{"version", documentVersion},
                {"slug", slug},
                {"displayName", displayName},
                {"avatarMediaId", avatarMediaId},
                {"coverMediaId", coverMediaId},
                {"backgroundMediaId", backgroundMediaId},
                {"pageEnabled", pageEnabled},
                {"allowIndexing", allowIndexing},
                {"themeId", themeId},
                {"background", background},
                {"surface", surface},
                {"textColor", textColor},
                {"accent", accent},
                {"radius", radius},
                {"spacing", spacing},
                {"buttonHeight", buttonHeight},
                {"fontSize", fontSize},
                {"blocks", std::move(stored)}};
}

QString LumoraLinksDraft::toEncodedJson() const { return dumpJsonText(toJson()); }

LumoraLinksDraft LumoraLinksDraft::fromJson(const Json &json)
{
    const auto storedBlocks = json.find("blocks");
    LumoraLinksDraft draft;
    // Replaces the about-me block a new draft starts with. The pointer refers into json, and
    // nullptr stands for a missing key.
    draft.blocks = migrateBlocks(json, storedBlocks == json.end() ? nullptr : &*storedBlocks);
    // A fresh draft supplies the fallbacks, so the header's initialisers need not be repeated
    // here.
    const LumoraLinksDraft defaults;
    draft.slug = linksDraftText(json, "slug", defaults.slug);
    draft.displayName = linksDraftText(json, "displayName", defaults.displayName);
    draft.avatarMediaId = linksDraftText(json, "avatarMediaId", defaults.avatarMediaId);
    draft.coverMediaId = linksDraftText(json, "coverMediaId", defaults.coverMediaId);
    draft.backgroundMediaId = linksDraftText(json, "backgroundMediaId", defaults.backgroundMediaId);
    // linksDraftSwitch takes no fallback and assumes on, which agrees with the initialisers. A
    // switch that starts off could not be read with it.
    draft.pageEnabled = linksDraftSwitch(json, "pageEnabled");
    draft.allowIndexing = linksDraftSwitch(json, "allowIndexing");
    draft.themeId = linksDraftText(json, "themeId", defaults.themeId);
    draft.background = linksDraftText(json, "background", defaults.background);
    draft.surface = linksDraftText(json, "surface", defaults.surface);
    draft.textColor = linksDraftText(json, "textColor", defaults.textColor);
    draft.accent = linksDraftText(json, "accent", defaults.accent);
    draft.radius = linksDraftMetric(json, "radius", defaults.radius, minRadius, maxRadius);
    draft.spacing = linksDraftMetric(json, "spacing", defaults.spacing, minSpacing, maxSpacing);
    draft.buttonHeight = linksDraftMetric(json, "buttonHeight", defaults.buttonHeight, minButtonHeight, maxButtonHeight);
    draft.fontSize = linksDraftMetric(json, "fontSize", defaults.fontSize, minFontSize, maxFontSize);
    return draft;
}

// Collects the stored blocks in their order, then decides whether an about-me block goes in front.
// A bio puts one there whatever the version; without a bio, a document older than version 2 gets
// an empty one. The version is looked at only when there is no bio, so a version of the wrong type
// beside a bio does not fail the read.
QList<LumoraLinksBlock> LumoraLinksDraft::migrateBlocks(const Json &json, const Json *storedBlocks)
{
    QList<LumoraLinksBlock> blocks;
    if (storedBlocks && storedBlocks->is_array()) {
        for (const Json &element : *storedBlocks) {
            // Elements that are not objects are dropped silently, while an object with a wrongly
            // typed text throws and fails the whole draft.
            if (!element.is_object())
                continue;
            // Blocks of the former live type are gone.
            const auto type = element.find("type");
            // Must come before fromJson, which would turn the unknown name "live" into a link
            // block.
            if (type != element.end() && type->is_string() && type->get_ref<const std::string &>() == "live")
                continue;
            blocks.append(LumoraLinksBlock::fromJson(element));
        }
    }
    // A bio of nothing but spaces counts as none, so the version decides.
    const QString bio = linksDraftText(json, "bio", QString()).trimmed();
    if (!bio.isEmpty()) {
        blocks.prepend(LumoraLinksBlock::aboutMe(bio));
        return blocks;
    }
    bool olderDocument = true; // a missing or null version counts as 1
    const auto stored = json.find("version");
    if (stored != json.end() && !stored->is_null()) {
        if (!stored->is_number_integer())
            throw TypeError(QStringLiteral("LumoraLinks field \"version\" must be an integer"));
        // Unsigned numbers are compared in their own type: one of 2^63 or more would turn negative
        // as int64 and pass for an older document.
        olderDocument = stored->is_number_unsigned() ? stored->get<std::uint64_t>() < documentVersion
                                                     : stored->get<std::int64_t>() < documentVersion;
    }
    // A version 2 document keeps its list as it is, even when empty, so an about-me block that was
    // removed does not come back.
    if (olderDocument)
        blocks.prepend(LumoraLinksBlock::aboutMe());
    return blocks;
}
