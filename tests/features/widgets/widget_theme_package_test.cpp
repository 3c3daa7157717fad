/*
 * Checks theme packages from the zip file to the widgets that use them: import, template export,
 * the CSS guard, the layout compiler, composition trees and the removal of an installed theme.
 * Most package tests write a small zip, pass it to ImportedWidgetThemeCatalog and compare both the
 * result and what is left in the install folder. Refusals are compared by their full text, which
 * also fixes which check speaks first when a package breaks several rules. The guard, compiler and
 * composition tests need no files and work on strings alone. The last test joins the catalog to a
 * real database and the management controller, to see what happens to widgets when their theme is
 * deleted.
 */
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/data/widget_theme_composition.h"
#include "features/widgets/data/widget_theme_css_guard.h"
#include "features/widgets/data/widget_theme_layout_compiler.h"
#include "features/widgets/data/widget_theme_templates.h"

#include "support/failure_text.h"
#include "support/file_modes.h"
#include "widget_settings_json.h"
#include "widget_test_support.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <zip.h>

namespace {

// One archive member. With link set it is stored as a symbolic link, and bytes holds the path it
// points to.
struct ThemeZipEntry {
    QString name;
    QByteArray bytes;
    bool link = false;
};

// A zip written entry by entry, so a test can plant what a hostile archive holds.
void writeThemeTestZip(const QString &path, const QList<ThemeZipEntry> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an earlier archive at this path held. The refusal test writes each
    // case to the same case.zip, so without it old entries would mix with new ones.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ThemeZipEntry &entry : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        // Without the overwrite flag libzip refuses a name that is already in the archive, so
        // every entry needs its own name.
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name.toStdString();
        // For Unix entries the upper 16 bits of the external attributes hold the file mode.
        // 0120777 is the symbolic link type with all permissions, so the shifted value is
        // 0xA1FF0000.
        if (entry.link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    // Nothing reaches the disk before this call, so a write error shows up here and not when an
    // entry is added.
    ASSERT_EQ(zip_close(archive), 0);
}

// Builds a valid chat manifest and lays the changes over it, key by key. The version is not a
// number but free text, which the import test expects back as "2.1".
Json themeTestManifest(const Json &changes = Json::object())
{
    Json manifest{{"formatVersion", 1},
                  {"name", "Neon"},
                  {"author", "Ada"},
                  {"themeApiVersion", 1},
                  {"supportedWidgetTypes", Json::array({"chat"})},
                  {"version", "2.1"}};
    for (auto entry = changes.begin(); entry != changes.end(); ++entry) {
        // A null normally removes the key, so {"author", nullptr} leaves the author out. The three
        // keys named here are optional and absent from the base, so for them a null is written as
        // it stands, to describe a manifest that names the key without a value.
        if (entry.value().is_null() && entry.key() != "googleFonts" && entry.key() != "defaultVariables"
            && entry.key() != "layoutFile")
            manifest.erase(entry.key());
        else
            manifest[entry.key()] = entry.value();
    }
    return manifest;
}

QByteArray themeJsonBytes(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

const QByteArray themeTestCss = ".lm-chat { color: var(--lm-text-color, #fff); }\n";

// The smallest valid package plus a note in a subfolder. The note is there to be left out: an
// install keeps only the files it uses.
QList<ThemeZipEntry> themeTestPackage(const Json &manifestChanges = Json::object(), const QByteArray &css = themeTestCss)
{
    return {{QStringLiteral("lumora-theme.json"), themeJsonBytes(themeTestManifest(manifestChanges))},
            {QStringLiteral("theme.css"), css},
            {QStringLiteral("docs/README.md"), "# notes"}};
}

class WidgetThemePackageTest : public testing::Test {
protected:
    // Writes the zip into the temporary folder, beside the install root and not in it, so the
    // archive never appears in installed(). Calling it again with the same name replaces the file.
    QString archive(const QList<ThemeZipEntry> &entries, const QString &name = QStringLiteral("theme.zip"))
    {
        const QString path = work.filePath(name);
        writeThemeTestZip(path, entries);
        return path;
    }

    // Every file and folder under the install root.
    QStringList installed() const
    {
        // Hidden entries are included so that a leftover working folder with a dot in front would
        // be seen too. The list is sorted because QDirIterator promises no order, and it is empty
        // when the root does not exist yet.
        QStringList found;
        QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(root()).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

    // Must name the same folder that the catalog below is given; otherwise installed() would look
    // in the wrong place and the checks for an empty folder would pass for no reason.
    QString root() const { return work.filePath(QStringLiteral("widget_themes")); }

    QTemporaryDir work;
    WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    // Small limits let the tests go past each bound with a few hundred kilobytes. The struct and
    // the registry are declared before the catalog because its initializer uses both.
    WidgetThemeArchiveLimits limits{.maxEntries = 8,
                                    .maxEntryBytes = 200 * 1024,
                                    .maxTotalBytes = 400 * 1024,
                                    .maxCompressionRatio = 100,
                                    .ratioFloorBytes = 64 * 1024};
    ImportedWidgetThemeCatalog catalog{work.filePath(QStringLiteral("widget_themes")), registry, limits};
};

} // namespace

TEST_F(WidgetThemePackageTest, AValidPackageInstallsItsThreeFilesUnderADigestIdOnce)
{
    // A version 2 layout carries a tree of components instead of CSS rules. Its children are given
    // by bare name, which is the short form of a node.
    const QByteArray layout = themeJsonBytes(Json{
        {"layoutApiVersion", 2},
        {"widgetType", "chat"},
        {"composition", Json{{"message", Json{{"type", "row"}, {"children", Json::array({"avatar", "message"})}}}}}});
    // The changes are valid but untidy, to show what the import normalizes: blanks around the
    // layout file name, a fractional format version, a repeated and unsorted font weight and a
    // colour word in capitals.
    QList<ThemeZipEntry> entries = themeTestPackage(
        Json{{"layoutFile", " layout.json "},
             {"formatVersion", 1.5},
             {"googleFonts", Json::array({Json{{"family", "Noto Sans JP"}, {"weights", Json::array({700, 400, 700})},
                                               {"italics", true}}})},
             {"defaultVariables", Json{{"--lm-chat-message-background", "TRANSPARENT"}, {"--lm-chat-gap", "20px"}}}});
    entries.append({QStringLiteral("layout.json"), layout});
    const QString path = archive(entries);

    const WidgetThemeDescriptor theme = awaitTask(catalog.importPackage(path));
    EXPECT_TRUE(ImportedWidgetThemeCatalog::isInstalledThemeId(theme.id)) << theme.id.toStdString();
    EXPECT_EQ(theme.name, QStringLiteral("Neon"));
    EXPECT_EQ(theme.author, QStringLiteral("Ada"));
    EXPECT_TRUE(theme.isImported());
    EXPECT_EQ(theme.googleFontFamilies, QStringList{QStringLiteral("Noto Sans JP")});
    // The word transparent is turned into the colour #00000000, whatever its case, while 20px is
    // kept as written. The order of the manifest is kept as well.
    EXPECT_EQ(theme.defaultVariables,
              (QList<QPair<QString, QString>>{{QStringLiteral("--lm-chat-message-background"), QStringLiteral("#00000000")},
                                              {QStringLiteral("--lm-chat-gap"), QStringLiteral("20px")}}));
    ASSERT_TRUE(theme.customCss.has_value());
    // The weights 700, 400, 700 become 400 and 700, and italics doubles them into the pairs 0,400
    // 0,700 1,400 1,700. The import line has to stand at the top because CSS ignores an @import
    // that follows other rules. It is built from googleFonts; a style sheet that brings its own is
    // refused.
    EXPECT_TRUE(theme.customCss->startsWith(QStringLiteral(
        "@import url(\"https://fonts.googleapis.com/css2?family=Noto+Sans+JP:ital,wght@0,400;0,700;1,400;1,700"
        "&display=swap\");\n/* lumora-theme-package:")));
    EXPECT_TRUE(theme.customCss->contains(QString::fromUtf8(themeTestCss)));
    // The tree is stored as compact JSON with its keys in the order of the layout file, type
    // before children, so this comparison of text works.
    EXPECT_EQ(theme.compositionJson,
              QStringLiteral(R"({"message":{"type":"row","children":["avatar","message"]}})"));
    // Four paths: the theme's folder and its three files. The package's docs/README.md is not
    // among them.
    EXPECT_EQ(installed(), (QStringList{theme.id, theme.id + QStringLiteral("/layout.json"),
                                        theme.id + QStringLiteral("/lumora-theme.json"),
                                        theme.id + QStringLiteral("/theme.css")}));
    QFile manifestFile(QDir(root()).filePath(theme.id + QStringLiteral("/lumora-theme.json")));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const Json stored = parseJson(manifestFile.readAll());
    // The stored manifest is the normalized one and not a copy: 1.5 has become 1, the blanks
    // around the layout name are gone, and the id has been added.
    EXPECT_EQ(stored["formatVersion"], 1);
    EXPECT_EQ(stored["version"], "2.1");
    EXPECT_EQ(stored["layoutFile"], "layout.json");
    EXPECT_EQ(stored["id"], theme.id.toStdString());

    // The same bytes again: the same id, still one folder.
    EXPECT_EQ(awaitTask(catalog.importPackage(path)).id, theme.id);
    EXPECT_EQ(installed().size(), 4);
    EXPECT_EQ(awaitTask(catalog.themesFor(QStringLiteral("chat"))).size(), 1);
    EXPECT_TRUE(awaitTask(catalog.themesFor(QStringLiteral("alerts"))).isEmpty());

    // Blanks around the id are trimmed before it is checked, so this removes the same folder that
    // the import made.
    awaitTask(catalog.deletePackage(QStringLiteral(" ") + theme.id));
    EXPECT_TRUE(installed().isEmpty());
    awaitTask(catalog.deletePackage(theme.id)); // a missing folder is no error
    // The id of a built-in theme does not have the form of an installed one, so it is refused as
    // an argument before any folder is looked for.
    EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.deletePackage(QStringLiteral("lumora.default"))); }),
              QStringLiteral("Invalid argument(s): Only installed user theme packages can be removed."));
}

TEST_F(WidgetThemePackageTest, RefusedPackagesLeaveNothingBehind)
{
    // Zeros shrink to almost nothing. Cut to 190 KB they stay below the 200 KB entry limit and
    // above the 64 KB ratio floor, so it is the compression ratio that refuses them.
    const QByteArray zeros(300 * 1024, '\0');
    // Bytes that hardly compress, so the size cases reach their size limit and not the ratio
    // check. The fixed seed gives the same 153600 bytes in each run, and the arithmetic wraps at
    // 32 bits, which is well defined for an unsigned type.
    const QByteArray noise = [] {
        QByteArray bytes;
        quint32 state = 12345;
        for (int i = 0; i < 150 * 1024; ++i) {
            // The top byte is taken because the low bits of such a generator repeat after a short
            // period, and repeated bytes would compress.
            state = state * 1103515245u + 12345u;
            bytes.append(char(state >> 24));
        }
        return bytes;
    }();
    // The name appears in the failure output; the error is the whole text, including the prefix
    // for the kind of exception.
    struct Case {
        const char *name;
        QList<ThemeZipEntry> entries;
        const char *error;
    };
    const QString longName(81, QLatin1Char('x'));
    // Several cases break more than one rule and so fix the order of the checks. The entries with
    // bad paths, links or sizes come without a manifest, yet the archive error is the one
    // reported. The oversized style sheet is not valid UTF-8 either, but its length is judged
    // first: 131073 bytes is 128 KB plus one. A new check placed earlier may change these
    // messages.
    const QList<Case> cases{
        {"no manifest", {{QStringLiteral("theme.css"), themeTestCss}}, "FormatException: Theme archive must contain lumora-theme.json at its root."},
        {"manifest in a folder", {{QStringLiteral("pkg/lumora-theme.json"), themeJsonBytes(themeTestManifest())}, {QStringLiteral("theme.css"), themeTestCss}},
         "FormatException: Theme archive must contain lumora-theme.json at its root."},
        {"manifest not an object", {{QStringLiteral("lumora-theme.json"), "[1]"}}, "FormatException: Invalid theme manifest."},
        {"music queue kind", themeTestPackage(Json{{"supportedWidgetTypes", Json::array({"spotifyQueue"})}}), "FormatException: Invalid Lumora theme manifest."},
        {"kind twice", themeTestPackage(Json{{"supportedWidgetTypes", Json::array({"chat", "chat"})}}),
         "FormatException: Theme contains an unsupported or duplicate widget type."},
        {"name too long", themeTestPackage(Json{{"name", " " + longName.toStdString()}}), "FormatException: Invalid Lumora theme manifest."},
        {"blank author", themeTestPackage(Json{{"author", "   "}}), "FormatException: Invalid Lumora theme manifest."},
        {"format version 2", themeTestPackage(Json{{"formatVersion", 2}}), "FormatException: Invalid Lumora theme manifest."},
        {"format version text", themeTestPackage(Json{{"formatVersion", "1"}}), "Type error: formatVersion must be a number."},
        {"style sheet in a folder", themeTestPackage(Json{{"cssFile", "styles/theme.css"}}),
         "FormatException: Theme file names must be root-level file names."},
        {"style sheet above the root", themeTestPackage(Json{{"cssFile", "../theme.css"}}),
         "FormatException: Theme file names must be root-level file names."},
        {"style sheet missing", themeTestPackage(Json{{"cssFile", "other.css"}}), "FormatException: Theme CSS file \"other.css\" was not found."},
        {"empty style sheet", themeTestPackage({}, QByteArray()), "FormatException: Theme CSS must contain 1-128 KB."},
        {"style sheet one byte over", themeTestPackage({}, noise.left(131073)), "FormatException: Theme CSS must contain 1-128 KB."},
        {"hostile style sheet", themeTestPackage({}, ".a{background:\\75 rl(https://tracker.example/x.png)}"),
         "FormatException: Theme CSS contains unsupported token \"url(\"."},
        {"style sheet not UTF-8", themeTestPackage({}, QByteArray("\xff\xfe.a{}")), "FormatException: theme.css is not valid UTF-8."},
        {"layout for two kinds",
         [] {
             // The layout file holds text that is not JSON, and still the error is about the two
             // widget types. That rule is therefore applied before the layout is parsed.
             QList<ThemeZipEntry> e = themeTestPackage(Json{{"supportedWidgetTypes", Json::array({"chat", "alerts"})}, {"layoutFile", "layout.json"}});
             e.append({QStringLiteral("layout.json"), "not even json"});
             return e;
         }(),
         "FormatException: A package with layout.json must target exactly one widget type."},
        {"font weight", themeTestPackage(Json{{"googleFonts", Json::array({Json{{"family", "Inter"}, {"weights", Json::array({450})}}})}}),
         "FormatException: Google Font weight 450 for \"Inter\" must be 100-900 in steps of 100."},
        {"font twice", themeTestPackage(Json{{"googleFonts", Json::array({Json{{"family", "Inter"}}, Json{{"family", "inter"}}})}}),
         "FormatException: Duplicate Google Font family \"inter\"."},
        {"variable of another kind", themeTestPackage(Json{{"defaultVariables", Json{{"--lm-alert-image-size", "100px"}}}}),
         "FormatException: Theme default variable \"--lm-alert-image-size\" is not supported by widget type \"chat\"."},
        {"transparent length", themeTestPackage(Json{{"defaultVariables", Json{{"--lm-chat-gap", "transparent"}}}}),
         "FormatException: Theme default variable \"--lm-chat-gap\" has invalid value \"transparent\" for widget type \"chat\"."},
        {"escaped variable", themeTestPackage(Json{{"defaultVariables", Json{{"--lm-font-family", "\\75 rl(x)"}}}}),
         "FormatException: Default variable \"--lm-font-family\" contains unsupported token \"\\\"."},
        {"entry above the root", {{QStringLiteral("../evil.css"), "x"}}, "FormatException: Theme archive entry \"../evil.css\" leaves the theme folder."},
        {"absolute entry", {{QStringLiteral("/etc/evil.css"), "x"}}, "FormatException: Theme archive entry \"/etc/evil.css\" leaves the theme folder."},
        {"link entry", {{QStringLiteral("theme.css"), "/etc/passwd", true}}, "FormatException: Theme archive entry \"theme.css\" is a link."},
        {"one entry too many", QList<ThemeZipEntry>(9, ThemeZipEntry{}) /* names filled below */, "FormatException: Theme archive has more than 8 entries."},
        {"entry just over its limit", {{QStringLiteral("big.bin"), noise + noise.left(200 * 1024 - noise.size() + 1)}},
         "FormatException: Theme archive entry \"big.bin\" is larger than 0 MB."},
        {"total just over its limit",
         {{QStringLiteral("a.bin"), noise}, {QStringLiteral("b.bin"), noise}, {QStringLiteral("c.bin"), noise.left(100 * 1024 + 1)}},
         "FormatException: Theme archive unpacks to more than 0 MB."},
        {"zip bomb", {{QStringLiteral("zeros.bin"), zeros.left(190 * 1024)}},
         "FormatException: Theme archive entry \"zeros.bin\" is compressed beyond any theme file."},
    };
    // The case is copied because one of them has its entries rewritten below, while the list
    // itself is const. The sizes just pass their bounds: big.bin has 204801 bytes against 204800,
    // and the three noise files add up to 409601 against 409600. The messages say 0 MB because
    // limits this small round down to no whole megabyte.
    for (Case c : cases) {
        // The nine entries start out with the same empty name, and libzip does not accept a name
        // twice, so each gets its own here. Nine is one more than maxEntries.
        if (QByteArray(c.name) == "one entry too many") {
            for (int i = 0; i < c.entries.size(); ++i)
                c.entries[i] = {QStringLiteral("file-%1.txt").arg(i), "x"};
        }
        const QString path = archive(c.entries, QStringLiteral("case.zip"));
        EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.importPackage(path)); }), QString::fromUtf8(c.error)) << c.name;
        // Looked at after each case and not once at the end, so leftovers are reported with the
        // case that made them.
        EXPECT_TRUE(installed().isEmpty()) << c.name;
    }
    // A path that does not exist is an argument error and not a format error, since there was no
    // archive to judge.
    EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.importPackage(work.filePath(QStringLiteral("nowhere.zip")))); }),
              QStringLiteral("Invalid argument(s): Theme archive does not exist."));
}

TEST(WidgetThemeCssGuard, SeesForbiddenConstructsThroughEscapesCommentsAndCase)
{
    // Each sheet is paired with the token the guard should report, or with nothing if it may stay.
    // CSS escapes are decoded first: \75 followed by a blank is the letter u and the blank belongs
    // to the escape, so "\75 rl(" reads as "url(". image-set( and src( are reported as url(
    // because they load files too. Comments are searched as well, so even a harmless mention of
    // @import counts. A backslash before a line break does not join the two halves of a word.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral(".a{color:#fff;background:linear-gradient(#000,#111)}"), std::nullopt},
        {QStringLiteral("@font-face{font-family:x;unicode-range:U+0025-00FF}"), std::nullopt},
        {QStringLiteral(".q::before{content:\"\\201C\"}"), std::nullopt},
        {QStringLiteral(".a{background:URL(x.png)}"), QStringLiteral("url(")},
        {QStringLiteral("/* @import is not allowed */ .a{}"), QStringLiteral("@import")},
        {QStringLiteral(".a{background:\\75 rl(https://x.example/p.png)}"), QStringLiteral("url(")},
        {QStringLiteral(".a{background:u\\72l(https://x.example/p.png)}"), QStringLiteral("url(")},
        {QStringLiteral(".a{background:\\000055 RL(https://x.example/p.png)}"), QStringLiteral("url(")},
        {QStringLiteral("@\\69mport 'https://x.example/a.css';"), QStringLiteral("@import")},
        {QStringLiteral("@\\49 MPORT 'https://x.example/a.css';"), QStringLiteral("@import")},
        {QStringLiteral(".a{background:image-set('x.png' 1x)}"), QStringLiteral("url(")},
        {QStringLiteral(".a{background:-webkit-image-set('x.png' 1x)}"), QStringLiteral("url(")},
        {QStringLiteral("@font-face{src:src('https://x.example/f.woff')}"), QStringLiteral("url(")},
        {QStringLiteral(".a{width:e\\78pression(alert(1))}"), QStringLiteral("expression(")},
        {QStringLiteral(".a{background:\"java\\73 cript:alert(1)\"}"), QStringLiteral("javascript:")},
        {QStringLiteral(".a{x:java\\\nscript:1}"), std::nullopt},
        {QStringLiteral(".a{-\\6doz-binding:x}"), QStringLiteral("-moz-binding")},
        {QStringLiteral(".a{beh\\61vior : x}"), QStringLiteral("behavior:")},
    };
    // The forbidden token itself is compared, since callers put it into the message the user sees.
    for (const auto &[css, token] : cases)
        EXPECT_EQ(WidgetThemeCssGuard::forbiddenToken(css), token) << css.toStdString();
}

TEST(WidgetThemeLayoutCompiler, CompilesPlacementRulesAndRefusesWhatCouldEscapeThem)
{
    const WidgetThemeLayoutCompiler compiler;
    // Root maps to the widget's own class and a slot to a class below it. The empty visual slot
    // produces no rule at all. The !important marks let the layout win over ordinary declarations
    // in the theme's style sheet.
    EXPECT_EQ(compiler.compile(QStringLiteral(R"({"layoutApiVersion":1,"widgetType":"alerts","scopes":{"root":{"display":"grid","gap":"12px"}},"slots":{"visual":{},"text":{"order":2}}})"),
                               QStringLiteral("alerts")),
              QStringLiteral("/* Lumora declarative layout API v1 (alerts) */\n"
                             ".lm-alert{\n  display:grid!important;\n  gap:12px!important;\n}\n"
                             ".lm-alert__text{\n  order:2!important;\n}\n"));
    // A version 2 layout yields only a comment and no rules, because the tree travels with the
    // theme as compositionJson instead.
    EXPECT_EQ(compiler.compile(QStringLiteral(R"({"layoutApiVersion":2,"widgetType":"chat","composition":{"message":"message"}})"),
                               QStringLiteral("chat")),
              QStringLiteral("/* Lumora composition API v2: structural tree is carried by theme */"));
    // Made of digits only, so that its length and not its characters is what gets refused.
    const QString longValue(501, QLatin1Char('1'));
    struct Case {
        QString layout;
        const char *type;
        const char *error;
    };
    // The version has to fit the kind in both directions: chat needs 2 and alerts needs 1.
    // Property names and targets come from fixed sets, so color is refused even with a plain
    // value. A semicolon in a value would end the declaration and start another one, as in
    // "1px;color:red". The last literal uses its own delimiter because its text contains a bracket
    // followed by a quote, which would end a plain raw string.
    const QList<Case> cases{
        {R"({"layoutApiVersion":1,"widgetType":"chat"})", "chat", "This widget requires composition layout API v2."},
        {R"({"widgetType":"alerts"})", "alerts", "Unsupported layoutApiVersion."},
        {R"({"layoutApiVersion":1,"widgetType":"ticker"})", "alerts", "layout.json widgetType does not match the theme package."},
        {R"({"layoutApiVersion":2,"widgetType":"alerts","composition":{}})", "alerts", "This widget requires CSS layout API v1."},
        {R"([1])", "alerts", "layout.json must contain an object."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":[]})", "alerts", "layout.json slots must be an object."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"avatar":{}}})", "alerts", "Unknown slots layout target \"avatar\"."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"text":1}})", "alerts", "Layout target \"text\" must contain style properties."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"text":{"color":"red"}}})", "alerts", "Unsupported layout property \"color\"."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"text":{"gap":true}}})", "alerts", "Layout property \"gap\" must be a string or number."},
        {R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"text":{"gap":"1px;color:red"}}})", "alerts",
         "Layout value for \"gap\" contains unsupported token \";\"."},
        {QStringLiteral(R"({"layoutApiVersion":1,"widgetType":"alerts","slots":{"text":{"gap":"%1"}}})").arg(longValue), "alerts",
         "Invalid layout value for \"gap\"."},
        {R"json({"layoutApiVersion":1,"widgetType":"ticker","scopes":{"root":{"gridTemplateAreas":"\\75 rl(https://x.example)"}}})json", "ticker",
         "Layout value for \"gridTemplateAreas\" contains unsupported token \"\\\"."},
    };
    // The layout text is printed on a mismatch because the cases have no names.
    for (const Case &c : cases) {
        EXPECT_EQ(failureTextOf([&] { compiler.compile(c.layout, QString::fromUtf8(c.type)); }),
                  QStringLiteral("FormatException: ") + QString::fromUtf8(c.error))
            << c.layout.toStdString();
    }
}

TEST(WidgetThemeComposition, ValidatesTreesWithinTheirLimits)
{
    // Wraps a composition in the envelope that fromLayout expects, so the cases below only spell
    // out the slots.
    const auto chatLayout = [](const Json &composition) {
        return QString::fromStdString(Json{{"layoutApiVersion", 2}, {"widgetType", "chat"}, {"composition", composition}}.dump());
    };
    // Wraps one leaf in the given number of groups: nested(2) is a group holding a group holding
    // the avatar. Eight groups are accepted and nine are refused.
    const auto nested = [](int depth) {
        Json node = "avatar";
        for (int i = 0; i < depth; ++i)
            node = Json{{"type", "group"}, {"children", Json::array({node})}};
        return node;
    };
    // A row with these children counts 41 nodes. The limit case puts one such row in message and
    // one in gift, 82 nodes in all, while the depth stays at two, so the node count is what
    // refuses it.
    Json many = Json::array();
    for (int i = 0; i < 40; ++i)
        many.push_back("spacer");
    const Json wide{{"type", "row"}, {"children", many}};
    // The accepted tree comes back with the same content and key order, which is why the two texts
    // can be compared directly.
    EXPECT_EQ(WidgetThemeComposition::fromLayout(chatLayout(Json{{"message", nested(8)}}), QStringLiteral("chat")),
              QString::fromStdString(Json{{"message", nested(8)}}.dump()));
    // A layout without a composition gives no value and no error, so version 1 packages pass
    // through this step untouched.
    EXPECT_EQ(WidgetThemeComposition::fromLayout(QStringLiteral(R"({"layoutApiVersion":1})"), QStringLiteral("ticker")),
              std::nullopt);
    // A role name may contain a blank, unlike a node id, where "two words" is refused below.
    EXPECT_TRUE(WidgetThemeComposition::fromLayout(
                    chatLayout(Json{{"message", Json{{"type", "row"}, {"children", Json::array({Json{{"type", "role"}, {"whenRole", "super mod"}, {"role", "vip"}}})}}}}),
                    QStringLiteral("chat"))
                    .has_value());
    struct Case {
        QString layout;
        const char *type;
        const char *error;
    };
    // The %1 is replaced by the entry tree of each ranking case, so those cases only write the
    // part that is wrong.
    const QString rankingEntry = QStringLiteral(R"({"layoutApiVersion":2,"widgetType":"topDonators","composition":{"entry":%1}})");
    // The id "same" is used once in message and once in gift, so ids must be unique across all
    // slots and not only within one tree. The label of 101 letters is one over the maximum of 100.
    // For the rankings, a component given as an object and one given by bare name are refused with
    // different messages, so both forms are tried.
    const QList<Case> cases{
        {chatLayout(Json{{"gift", "avatar"}}), "chat", "Chat composition requires a message tree."},
        {chatLayout(Json{{"message", "a"}, {"gift", "a"}, {"follow", "a"}, {"subscription", "a"}, {"x", "a"}}), "chat",
         "composition must define message and optional event layouts."},
        {chatLayout(Json{{"message", "avatar"}, {"raid", "avatar"}}), "chat", "Unknown chat composition slot."},
        {chatLayout(Json{{"message", nested(9)}}), "chat", "Composition exceeds node/depth limits."},
        {chatLayout(Json{{"message", wide}, {"gift", Json{{"type", "row"}, {"children", many}}}}), "chat",
         "Composition exceeds node/depth limits."},
        {chatLayout(Json{{"message", Json{{"type", "avatar"}, {"id", "same"}}}, {"gift", Json{{"type", "avatar"}, {"id", "same"}}}}), "chat",
         "Composition node IDs must be safe and unique."},
        {chatLayout(Json{{"message", Json{{"type", "avatar"}, {"id", "two words"}}}}), "chat", "Composition node IDs must be safe and unique."},
        {chatLayout(Json{{"message", Json{{"type", "row"}, {"layout", "grid"}, {"children", Json::array({"avatar"})}}}}), "chat",
         "Invalid composition group layout."},
        {chatLayout(Json{{"message", Json{{"type", "avatar"}, {"children", Json::array()}}}}), "chat", "Only groups may have layout and children."},
        {chatLayout(Json{{"message", Json{{"type", "label"}, {"text", "   "}}}}), "chat", "A label requires text."},
        {chatLayout(Json{{"message", Json{{"type", "label"}, {"text", std::string(101, 'x')}}}}), "chat", "Only label supports plain text (max 100)."},
        {chatLayout(Json{{"message", Json{{"type", "script"}}}}), "chat", "Unknown composition component \"script\"."},
        {chatLayout(Json{{"message", Json{{"type", "avatar"}, {"onclick", "x"}}}}), "chat", "Unknown composition node property."},
        {rankingEntry.arg(QStringLiteral(R"({"type":"row","children":[{"type":"likes"}]})")), "topDonators",
         "Unknown Top Donators component \"likes\"."},
        {rankingEntry.arg(QStringLiteral(R"({"type":"row","children":["likes"]})")), "topDonators", "Unknown component \"likes\"."},
        {rankingEntry.arg(QStringLiteral(R"({"type":"row","children":[{"type":"avatar","children":[]}]})")), "topDonators",
         "Only groups accept children."},
        {rankingEntry.arg(QStringLiteral(R"("avatar")")), "topDonators", "Entry root must be a group."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(failureTextOf([&] { WidgetThemeComposition::fromLayout(c.layout, QString::fromUtf8(c.type)); }),
                  QStringLiteral("FormatException: ") + QString::fromUtf8(c.error))
            << c.layout.toStdString();
    }
}

TEST_F(WidgetThemePackageTest, EveryKindsTemplateImportsAsDeliveredUnderOneId)
{
    // The files are listed in the order they have in the archive, because the lists are compared
    // as a whole.
    struct Case {
        const char *kind;
        QStringList files;
    };
    const QStringList common{QStringLiteral("lumora-theme.json"), QStringLiteral("theme.css"), QStringLiteral("layout.json"),
                             QStringLiteral("README.md"), QStringLiteral("AI_INSTRUCTIONS.md"), QStringLiteral("LUMORA_THEME_API.md")};
    const QStringList guides{QStringLiteral("DESIGNER_GUIDE.md"), QStringLiteral("SETTINGS_REFERENCE.md"),
                             QStringLiteral("QUALITY_CHECKLIST.md")};
    // Chat and the two rankings also get the designer guides and example layouts; alerts and
    // ticker have only the common files.
    const QList<Case> cases{
        {"chat", common + guides + QStringList{QStringLiteral("examples/01-reordered-message.json"), QStringLiteral("examples/02-event-layouts.json")}},
        {"alerts", common},
        {"topLikers", common + guides + QStringList{QStringLiteral("examples/01-alternative-layout.json")}},
        {"topDonators", common + guides + QStringList{QStringLiteral("examples/01-alternative-layout.json")}},
        {"ticker", common},
    };
    // The out folder does not exist yet, so the first export has to create it.
    const QString target = work.filePath(QStringLiteral("out/template.zip"));
    ImportedWidgetThemeCatalog fullCatalog(root(), registry); // the real limits: a chat template has 11 files
    for (const Case &c : cases) {
        const QString kind = QString::fromUtf8(c.kind);
        awaitTask(fullCatalog.exportTemplate(target, kind));
        const WidgetThemeArchiveReader reader(target);
        // Read from the archive itself, since the import keeps only a few of these files and would
        // not show a missing guide.
        EXPECT_EQ(reader.entryNames(), c.files) << c.kind;
        const WidgetThemeDescriptor first = awaitTask(fullCatalog.importPackage(target));
        EXPECT_TRUE(first.supports(kind)) << c.kind;
        EXPECT_EQ(first.name, QStringLiteral("My Lumora %1 Theme").arg(widgetThemeKindDisplayName(kind)));
        awaitTask(fullCatalog.exportTemplate(target, kind)); // over the earlier archive
        // A second export and import must lead to the same id, otherwise each download of an
        // unchanged template would add another installed theme.
        EXPECT_EQ(awaitTask(fullCatalog.importPackage(target)).id, first.id) << c.kind;
        // Each example layout is valid when copied to the root.
        for (const QString &name : reader.entryNames()) {
            if (name.startsWith(QStringLiteral("examples/"))) {
                EXPECT_NO_THROW(WidgetThemeLayoutCompiler().compile(QString::fromUtf8(reader.read(name, 65536)), kind)) << name.toStdString();
            }
        }
    }
    // Chat was imported twice in the loop and is still listed once.
    EXPECT_EQ(awaitTask(fullCatalog.themesFor(QStringLiteral("chat"))).size(), 1);
    // The file the user asked for gets the usual mode, not the staging file's private one.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        // Declared inside the loop so that each pass sets its own mask and gives the old one back
        // before the next.
        const ScopedUmask umask(mask);
        awaitTask(fullCatalog.exportTemplate(target, QStringLiteral("ticker")));
        // With mask 022 the file must get 0666 & ~022 = 0644, and with 077 it must get 0600. A
        // fixed mode would fail one of the two passes.
        EXPECT_EQ(fileModeOf(target), static_cast<int>(0666 & ~mask)) << std::oct << mask;
    }
    EXPECT_EQ(failureTextOf([&] { awaitTask(fullCatalog.exportTemplate(work.filePath(QStringLiteral("queue.zip")), QStringLiteral("spotifyQueue"))); }),
              QStringLiteral("Invalid argument(s): Unsupported widget type."));
    // The kind is refused before anything is written, so no empty archive is left at the target.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("queue.zip"))));
}

// Compares the written reference with the import by way of the schema: every field must be named
// in the text, and a manifest that sets every field must pass. Only the kinds whose template
// brings a settings reference are tried.
TEST_F(WidgetThemePackageTest, TheSettingsReferenceListsExactlyTheVariablesTheImportAccepts)
{
    for (const QString &kind : {QStringLiteral("chat"), QStringLiteral("topLikers"), QStringLiteral("topDonators")}) {
        const WidgetCustomizationSchema schema = registry.resolve(kind).customization();
        const QString reference = widgetThemeSettingsReference(kind, schema);
        Json variables = Json::object();
        for (const WidgetCustomizationField &field : schema.fields()) {
            EXPECT_TRUE(reference.contains(QStringLiteral("`%1`").arg(field.cssVariable()))) << field.cssVariable().toStdString();
            // The field's own default is used as the value, so this also shows that each default
            // passes the check for its variable.
            variables[field.cssVariable().toStdString()] = field.defaultValue().toStdString();
        }
        const Json manifest = themeTestManifest(Json{{"supportedWidgetTypes", Json::array({kind})}, {"defaultVariables", variables}});
        // Equal sizes mean that no variable was dropped on the way; a refused one would throw
        // before the comparison.
        EXPECT_EQ(catalog.validateManifest(manifest).defaultVariables.size(), schema.fields().size()) << kind.toStdString();
    }
    const QString chat = widgetThemeSettingsReference(QStringLiteral("chat"), registry.resolve(QStringLiteral("chat")).customization());
    EXPECT_TRUE(chat.contains(QStringLiteral(" / step ")));
    EXPECT_TRUE(chat.contains(QStringLiteral("Chat visibility switches (stored as widget settings, not CSS defaults)")));
}

TEST_F(WidgetThemePackageTest, EveryKindsThemeApiNamesItsEditableAndCosmeticVariables)
{
    // Splits the documented variables by whether the user can edit them in the settings. The lists
    // need not be complete: the test asks whether these names are present and does not object to
    // others.
    struct Case {
        const char *kind;
        QStringList editable;
        QStringList cosmetic; // CSS-only: named, but no appearance setting
    };
    // The two rankings share one pattern but use two prefixes. For likers the long one is
    // --lm-top-likers- and the short one --lm-likers-, so total "likes" gives
    // --lm-top-likers-likes-size and icon "heart" gives --lm-top-likers-heart-color. A few
    // cosmetic names use the short prefix, so the two cannot be merged.
    const auto ranking = [](const QString &kind, const QString &shortKind, const QString &total, const QString &icon) {
        const QString prefix = QStringLiteral("--lm-") + kind + QLatin1Char('-');
        const QString shortPrefix = QStringLiteral("--lm-") + shortKind + QLatin1Char('-');
        return std::pair{
            QStringList{QStringLiteral("--lm-widget-padding"), QStringLiteral("--lm-font-family"), QStringLiteral("--lm-text-color"),
                        prefix + QStringLiteral("avatar-size"), prefix + QStringLiteral("name-size"),
                        prefix + total + QStringLiteral("-size"), prefix + QStringLiteral("entry-gap"), prefix + QStringLiteral("gap"),
                        prefix + QStringLiteral("move-duration"), prefix + QStringLiteral("entry-background"),
                        prefix + QStringLiteral("accent-color")},
            QStringList{shortPrefix + QStringLiteral("entry-radius"), shortPrefix + QStringLiteral("entry-padding"),
                        prefix + icon + QStringLiteral("-size"), prefix + icon + QStringLiteral("-color"),
                        shortPrefix + QStringLiteral("rank-display"), shortPrefix + QStringLiteral("value-gap"),
                        shortPrefix + QStringLiteral("entry-width")}};
    };
    const auto [likersEditable, likersCosmetic] =
        ranking(QStringLiteral("top-likers"), QStringLiteral("likers"), QStringLiteral("likes"), QStringLiteral("heart"));
    const auto [donatorsEditable, donatorsCosmetic] =
        ranking(QStringLiteral("top-donators"), QStringLiteral("donators"), QStringLiteral("coins"), QStringLiteral("coin"));
    const QList<Case> cases{
        {"topLikers", likersEditable, likersCosmetic},
        {"topDonators", donatorsEditable, donatorsCosmetic},
        {"chat",
         {QStringLiteral("--lm-chat-avatar-body-gap"), QStringLiteral("--lm-chat-body-offset-y"), QStringLiteral("--lm-chat-enter-duration")},
         {QStringLiteral("--lm-chat-motion"), QStringLiteral("--lm-chat-move-duration"), QStringLiteral("--lm-chat-exit-duration")}},
        {"alerts", {QStringLiteral("--lm-widget-padding"), QStringLiteral("--lm-alert-image-size")}, {}},
        {"ticker",
         {QStringLiteral("--lm-widget-padding"), QStringLiteral("--lm-font-family"), QStringLiteral("--lm-font-size"),
          QStringLiteral("--lm-text-color"), QStringLiteral("--lm-ticker-background")},
         {}},
    };
    const QString target = work.filePath(QStringLiteral("out/template.zip"));
    // Exports with the default limits and not the small ones of the fixture, as a user's export
    // would.
    ImportedWidgetThemeCatalog fullCatalog(root(), registry);
    for (const Case &c : cases) {
        // Adds the kind to each failure message in this pass, because some variable names occur
        // under several kinds.
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromUtf8(c.kind);
        awaitTask(fullCatalog.exportTemplate(target, kind));
        const QString api = QString::fromUtf8(WidgetThemeArchiveReader(target).read(QStringLiteral("LUMORA_THEME_API.md"), 65536));
        // The settings are taken from the registry and not from the document, so the two sources
        // are held against each other.
        QStringList settings;
        for (const WidgetCustomizationField &field : registry.resolve(kind).customization().fields())
            settings << field.cssVariable();
        for (const QString &variable : c.editable) {
            // The backticks make it an exact match. Without them a name would also be found as the
            // start of a longer one.
            EXPECT_TRUE(api.contains(QLatin1Char('`') + variable + QLatin1Char('`'))) << variable.toStdString();
            EXPECT_TRUE(settings.contains(variable)) << variable.toStdString() << " is an appearance setting";
        }
        for (const QString &variable : c.cosmetic) {
            EXPECT_TRUE(api.contains(QLatin1Char('`') + variable + QLatin1Char('`'))) << variable.toStdString();
            // A cosmetic variable must be documented and yet missing from the settings. Adding a
            // setting for one means moving it to the editable list.
            EXPECT_FALSE(settings.contains(variable)) << variable.toStdString() << " is CSS-only";
        }
    }
}

TEST_F(WidgetThemePackageTest, AFailedExportDeletesNothingThatWasThere)
{
    // What stands at the destination cannot be replaced (a folder of the
    // streamer's files): the export fails and everything stays.
    const QString target = work.filePath(QStringLiteral("mine.zip"));
    // A folder with a file in it cannot be replaced by a file of the same name, which makes the
    // last step of the export fail after the archive has been prepared.
    ASSERT_TRUE(QDir().mkpath(target));
    QFile kept(QDir(target).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("the streamer's own file");
    // Closed before the export so that the text is on disk, and so that the same object can be
    // opened for reading afterwards.
    kept.close();
    EXPECT_EQ(failureTextOf([&] { awaitTask(catalog.exportTemplate(target, QStringLiteral("ticker"))); }),
              QStringLiteral("Bad state: Could not create theme archive."));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the streamer's own file"));
    // The folder must hold nothing but the original entry. Hidden files are listed too, so a
    // forgotten staging file would show up here.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("mine.zip")});
}

namespace {

// Adds an imported theme catalog and the management controller to the database fixture. The
// controller gets plain pointers to objects that the two fixtures own.
class WidgetThemeFacadeTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because the services whose addresses are passed on below do not exist
        // before it.
        WidgetStoreFixture::SetUp();
        catalog = std::make_unique<ImportedWidgetThemeCatalog>(folder.filePath(QStringLiteral("widget_themes")), registry);
        WidgetManagementCollaborators collaborators;
        collaborators.instances = instances.get();
        collaborators.registry = &registry;
        collaborators.mediaLibrary = mediaLibrary.get();
        collaborators.importedThemes = catalog.get();
        collaborators.clock = &clock;
        management = std::make_unique<WidgetManagementController>(collaborators);
    }

    // Declared before the controller so that it is destroyed after it; the controller holds a
    // pointer to this catalog. Members of the base fixture outlive both.
    std::unique_ptr<ImportedWidgetThemeCatalog> catalog;
    std::unique_ptr<WidgetManagementController> management;
};

} // namespace

TEST_F(WidgetThemeFacadeTest, DeletingAnImportedThemeMovesItsUsersToTheDefaultFirst)
{
    const QString chatSettings = QString::fromUtf8(widgetSettingsJson(QStringLiteral("chat")));
    // The rows go in before initialize() so that the controller finds them when it starts. They
    // use settings version 6 to go with the chat settings built above.
    for (const char *id : {"installed", "copied", "other"})
        insertInstance(QString::fromUtf8(id), QStringLiteral("chat"), chatSettings.toUtf8(), 6);
    awaitTask(management->initialize());
    // The spy is created after initialize(), so only what the export and import announce is
    // counted: one change for both together.
    QSignalSpy changes(management.get(), &WidgetManagementController::changed);

    const QString archive = folder.filePath(QStringLiteral("chat.zip"));
    awaitTask(management->exportThemeTemplate(archive, QStringLiteral("chat")));
    const WidgetThemeDescriptor theme = awaitTask(management->importThemePackage(archive));
    EXPECT_EQ(changes.count(), 1);

    const WidgetThemeConfig::CssVariables variables{{QStringLiteral("--lm-chat-gap"), QStringLiteral("20px")}};
    // This widget points at the installed theme by id. The next one uses the default id and no
    // installed id but carries the same CSS and composition, so it can only be recognized by its
    // content. The third has CSS of its own and must be left alone.
    awaitTask(instances->updateTheme(QStringLiteral("installed"),
                                     WidgetThemeConfig(theme.id, 1, variables, theme.customCss, theme.compositionJson, theme.id)));
    awaitTask(instances->updateTheme(QStringLiteral("copied"), WidgetThemeConfig(QStringLiteral("lumora.default"), 1, variables,
                                                                                 theme.customCss, theme.compositionJson)));
    awaitTask(instances->updateTheme(QStringLiteral("other"), WidgetThemeConfig(QStringLiteral("lumora.default"), 1, {},
                                                                                QStringLiteral(".x{}"))));
    // Forgets the signals of the theme updates above, so the final count covers the deletion
    // alone.
    changes.clear();

    EXPECT_EQ(failureTextOf([&] {
                  // The copy keeps the id of the installed theme and changes only the source, so
                  // the refusal rests on the source. It must also change nothing, or the count at
                  // the end would be off.
                  WidgetThemeDescriptor builtIn = theme;
                  builtIn.source = QStringLiteral("embedded");
                  awaitTask(management->deleteImportedTheme(builtIn));
              }),
              QStringLiteral("Invalid argument(s): Only imported themes can be deleted."));

    awaitTask(management->deleteImportedTheme(theme));
    for (const char *id : {"installed", "copied"}) {
        // Read through the controller and not from the database, to show that its own view has
        // been brought up to date as well.
        const WidgetThemeConfig reset = management->findById(QString::fromUtf8(id))->theme();
        EXPECT_EQ(reset.themeId(), QStringLiteral("lumora.default")) << id;
        // Only the parts that came from the theme are reset; the values the user chose for the
        // variables stay.
        EXPECT_EQ(reset.cssVariables(), variables) << id;
        EXPECT_FALSE(reset.customCss().has_value()) << id;
        EXPECT_FALSE(reset.installedThemeId().has_value()) << id;
    }
    EXPECT_EQ(management->findById(QStringLiteral("other"))->theme().customCss(), QStringLiteral(".x{}"));
    EXPECT_TRUE(awaitTask(catalog->themesFor(QStringLiteral("chat"))).isEmpty());
    EXPECT_EQ(changes.count(), 3); // two instance changes and the deletion
}
