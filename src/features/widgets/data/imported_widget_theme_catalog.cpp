/*
 * Installs widget theme packages from archives into a folder and turns the installed ones into
 * descriptors. importPackage checks the archive in memory, derives an id from its content and
 * moves a finished folder into place, then returns what readInstalled makes of it. themesFor goes
 * through the same readInstalled for the folders it finds, so a package is checked again whenever
 * it is listed. Both paths rely on validateManifest, which in turn checks the fonts and default
 * variables. The folder on disk is the state the methods share: no list of themes is kept in
 * memory.
 */
#include "features/widgets/data/imported_widget_theme_catalog.h"

#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "features/widgets/data/widget_theme_composition.h"
#include "features/widgets/data/widget_theme_css_guard.h"
#include "features/widgets/data/widget_theme_templates.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

// The kinds a package may name in its manifest, and also the kinds exportTemplate accepts. The
// comparison is case-sensitive.
const QStringList themePackageKinds{QStringLiteral("chat"), QStringLiteral("alerts"), QStringLiteral("topLikers"),
                                    QStringLiteral("topDonators"), QStringLiteral("ticker")};

QString themeUtf8(const QByteArray &bytes, const QString &what)
{
    // Stateless decoding treats a sequence cut off at the end as an error instead of waiting for
    // more input, so a lone byte C3 at the end of the data is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("%1 is not valid UTF-8.").arg(what));
    return text;
}

// Gives an empty string for any other type, so callers that must tell the two apart test the type
// first.
QString themeJsonText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The integer part of a number that may be absent; TypeError for another type.
std::optional<double> themeWholeNumber(const Json &manifest, const char *key)
{
    const auto found = manifest.find(key);
    if (found == manifest.end())
        return std::nullopt;
    // A field that is present but null ends up here too and throws. Only an absent one counts as
    // missing.
    if (!found->is_number())
        throw TypeError(QStringLiteral("%1 must be a number.").arg(QLatin1String(key)));
    const double value = found->get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    // The fraction is dropped: 1.7 gives 1.0, which validateManifest accepts as version 1.
    return std::trunc(value);
}

bool themeManifestText(const Json &manifest, const char *key)
{
    const auto found = manifest.find(key);
    if (found == manifest.end() || !found->is_string())
        return false;
    const QString text = themeJsonText(*found);
    // The length is taken before trimming, in UTF-16 units. A name of 79 letters with two spaces
    // around it has 81 and is refused, although its trimmed form would fit.
    return text.size() <= 80 && !text.trimmed().isEmpty();
}

QByteArray readThemeFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatException(QStringLiteral("Incomplete imported theme package."));
    // One byte more than allowed is read, so an oversized file shows itself without being loaded
    // whole: with a limit of 10, a file of 5000 bytes yields 11. For the style sheet and the
    // layout the caller then compares the size with the limit.
    return file.read(maxBytes + 1);
}

void writeThemeFile(const QString &path, const QByteArray &bytes)
{
    const std::unique_ptr<QFile> file = createPrivateFile(path);
    // QFile buffers what is written, so a full disk may show up only at the flush. Both results
    // must be checked before the file counts as written.
    if (file->write(bytes) != bytes.size() || !file->flush())
        throw StateError(QStringLiteral("Could not write theme file %1.").arg(QFileInfo(path).fileName()));
}

} // namespace

// No disk access happens here. The folder may still be missing: themesFor then finds no themes,
// and importPackage prepares it when it installs.
ImportedWidgetThemeCatalog::ImportedWidgetThemeCatalog(QString folder, const WidgetDefinitionRegistry &registry,
                                                       WidgetThemeArchiveLimits limits)
    : _folder(std::move(folder)), _registry(registry), _limits(limits)
{
}

// Returns the trimmed name, and callers must go on with that one. Any ".." is refused, even inside
// a name such as "a..b.css".
QString ImportedWidgetThemeCatalog::safeFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))
        || trimmed.contains(QStringLiteral("..")))
        throw FormatException(QStringLiteral("Theme file names must be root-level file names."));
    return trimmed;
}

bool ImportedWidgetThemeCatalog::isInstalledThemeId(const QString &id)
{
    // The pattern mirrors the id built in importPackage, a fixed prefix and 16 lower-case hex
    // digits. The two must change together, or deletePackage would refuse packages that were just
    // installed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("lumora\\.user\\.[0-9a-f]{16}")));
    return pattern.match(id).hasMatch();
}

void ImportedWidgetThemeCatalog::validateStyleSheet(const QString &css)
{
    // The limit counts UTF-8 bytes, not characters, so "é" counts as two.
    if (css.toUtf8().size() > maxStyleSheetBytes)
        throw FormatException(QStringLiteral("Theme CSS is too large."));
    if (const std::optional<QString> token = WidgetThemeCssGuard::forbiddenToken(css))
        throw FormatException(QStringLiteral("Theme CSS contains unsupported token \"%1\".").arg(*token));
}

// Builds one import line for all families, or an empty string when there are none. For the family
// "Open Sans" with weights 700, 400, 700 and italics true, the parameter becomes
// "family=Open+Sans:ital,wght@0,400;0,700;1,400;1,700". The families argument may be null;
// otherwise it receives the trimmed names in manifest order.
QString ImportedWidgetThemeCatalog::googleFontsImportLine(const Json &googleFonts, QStringList *families)
{
    if (googleFonts.is_null())
        return {};
    if (!googleFonts.is_array() || googleFonts.size() > 8)
        throw FormatException(QStringLiteral("Theme googleFonts must be an array with at most 8 entries."));
    if (googleFonts.empty())
        return {};
    // These characters leave out quotes, "&", ":" and brackets, so a family name cannot end the
    // url(...) text or add a parameter to the address.
    static const QRegularExpression familyPattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9 ._\\-]+")));
    QStringList parameters;
    QSet<QString> seen;
    for (const Json &entry : googleFonts) {
        if (!entry.is_object())
            throw FormatException(QStringLiteral("Each googleFonts entry must be an object."));
        // Unknown keys are refused instead of ignored, so a misspelt "weight" is reported and does
        // not silently fall back to the default weights.
        for (auto key = entry.begin(); key != entry.end(); ++key) {
            if (key.key() != "family" && key.key() != "weights" && key.key() != "italics")
                throw FormatException(QStringLiteral("Google Font entries support only family, weights and italics."));
        }
        if (!entry.contains("family") || !entry["family"].is_string())
            throw FormatException(QStringLiteral("Google Font family must be a string."));
        const QString family = themeJsonText(entry["family"]).trimmed();
        if (family.isEmpty() || family.size() > 80 || !familyPattern.match(family).hasMatch())
            throw FormatException(QStringLiteral("Invalid Google Font family \"%1\".").arg(family));
        // Compared in lower case, so "Roboto" and "roboto" count as the same family.
        if (seen.contains(family.toLower()))
            throw FormatException(QStringLiteral("Duplicate Google Font family \"%1\".").arg(family));
        seen.insert(family.toLower());
        // Names are appended while later entries are still unchecked, so after an exception the
        // list may be partly filled. validateManifest then discards its whole result.
        if (families)
            families->append(family);
        // Regular and bold stand when weights is absent or null. A given list replaces them
        // entirely.
        QList<int> weights{400, 700};
        const Json weightsJson = entry.value("weights", Json());
        if (!weightsJson.is_null()) {
            if (!weightsJson.is_array() || weightsJson.empty() || weightsJson.size() > 9) {
                throw FormatException(
                    QStringLiteral("Google Font weights for \"%1\" must be a non-empty array with at most 9 entries.")
                        .arg(family));
            }
            weights.clear();
            for (const Json &weight : weightsJson) {
                if (!weight.is_number())
                    throw FormatException(QStringLiteral("Google Font weights for \"%1\" must be numbers.").arg(family));
                const double value = weight.get<double>();
                // 400 and 400.0 pass. 450 leaves a remainder of 50, 1000 is above the range, and
                // 400.5 is not whole.
                if (!std::isfinite(value) || value != std::trunc(value) || value < 100 || value > 900
                    || std::fmod(value, 100) != 0) {
                    throw FormatException(
                        QStringLiteral("Google Font weight %1 for \"%2\" must be 100-900 in steps of 100.")
                            .arg(std::isfinite(value) ? QString::number(qint64(std::trunc(value))) : QStringLiteral("NaN"),
                                 family));
                }
                // A repeated weight is dropped quietly, unlike a repeated family.
                if (!weights.contains(int(value)))
                    weights.append(int(value));
            }
            // Google Fonts expects the values of an axis in ascending order, and the manifest may
            // list them in any order.
            std::sort(weights.begin(), weights.end());
        }
        const Json italics = entry.value("italics", Json());
        if (!italics.is_null() && !italics.is_boolean())
            throw FormatException(QStringLiteral("Google Font italics for \"%1\" must be true or false.").arg(family));
        QString parameter = QStringLiteral("family=") + QString(family).replace(QLatin1Char(' '), QLatin1Char('+'));
        QStringList faces;
        if (italics.is_boolean() && italics.get<bool>()) {
            // Upright faces (0) go before italic ones (1), which keeps the pairs sorted by their
            // first number and then by weight.
            for (const int weight : weights)
                faces.append(QStringLiteral("0,%1").arg(weight));
            for (const int weight : weights)
                faces.append(QStringLiteral("1,%1").arg(weight));
            parameter += QStringLiteral(":ital,wght@") + faces.join(QLatin1Char(';'));
        } else {
            for (const int weight : weights)
                faces.append(QString::number(weight));
            parameter += QStringLiteral(":wght@") + faces.join(QLatin1Char(';'));
        }
        parameters.append(parameter);
    }
    // Ends with a line break because readInstalled puts other text directly behind it.
    return QStringLiteral("@import url(\"%1?%2&display=swap\");\n")
        .arg(QLatin1String(googleFontsAddress), parameters.join(QLatin1Char('&')));
}

// A variable must be known to all of the package's widget types, and its value must be accepted by
// each of them. The result holds normalised values, while the installed manifest keeps the
// author's spelling, so this runs again whenever a package is read.
QList<QPair<QString, QString>> ImportedWidgetThemeCatalog::validateDefaultVariables(const Json &variables,
                                                                                    const QStringList &types) const
{
    QList<QPair<QString, QString>> result;
    if (variables.is_null())
        return result;
    if (!variables.is_object() || variables.size() > 100)
        throw FormatException(QStringLiteral("Theme defaultVariables must be an object with at most 100 entries."));
    for (auto entry = variables.begin(); entry != variables.end(); ++entry) {
        const QString name = QString::fromStdString(entry.key());
        if (!name.startsWith(QStringLiteral("--lm-")) || !entry.value().is_string())
            throw FormatException(QStringLiteral("Theme defaultVariables must contain --lm-* string values."));
        QList<WidgetCustomizationField> fields;
        for (const QString &type : types) {
            const std::optional<WidgetDefinition> definition = _registry.tryResolve(type);
            // A type missing from the registry leaves the field empty as well, and so ends in the
            // same error as an unsupported variable.
            const std::optional<WidgetCustomizationField> field =
                definition ? definition->customization().fieldForVariable(name) : std::nullopt;
            if (!field) {
                throw FormatException(
                    QStringLiteral("Theme default variable \"%1\" is not supported by widget type \"%2\".").arg(name, type));
            }
            fields.append(*field);
        }
        QString value = themeJsonText(entry.value()).trimmed();
        // The word is replaced before the checks, so the fields see a colour in hex notation with
        // zero alpha. For "--lm-text-color" the value " Transparent " becomes "#00000000"; for a
        // variable whose name has neither word it stays text.
        if (value.compare(QStringLiteral("transparent"), Qt::CaseInsensitive) == 0
            && (name.contains(QStringLiteral("color")) || name.contains(QStringLiteral("background"))))
            value = QStringLiteral("#00000000");
        // Measured after trimming, so a value of blanks alone counts as empty.
        if (value.isEmpty() || value.size() > 300)
            throw FormatException(QStringLiteral("Invalid default value for \"%1\".").arg(name));
        // The value is later used inside CSS, so characters that could close a declaration or open
        // a block are refused first. The backslash and the general style sheet guard follow, and
        // the first hit is the one named in the error.
        std::optional<QString> token = WidgetThemeCssGuard::firstPlainToken(
            value, {"{", "}", ";", "<", ">", "@import", "url(", "expression(", "javascript:"});
        // A CSS escape could spell any of these once the browser decodes it.
        if (!token && value.contains(QLatin1Char('\\')))
            token = QStringLiteral("\\");
        if (!token)
            token = WidgetThemeCssGuard::forbiddenToken(value);
        if (token) {
            throw FormatException(
                QStringLiteral("Default variable \"%1\" contains unsupported token \"%2\".").arg(name, *token));
        }
        for (qsizetype i = 0; i < types.size(); ++i) {
            // fields and types run in parallel: the loop above either appended one field for a
            // type or threw.
            if (!fields[i].accepts(value)) {
                throw FormatException(
                    QStringLiteral("Theme default variable \"%1\" has invalid value \"%2\" for widget type \"%3\".")
                        .arg(name, value, types[i]));
            }
        }
        result.append({name, value});
    }
    return result;
}

// Expects an object, which both callers test beforehand. Most shape errors are collected in one
// flag and reported with a single message, and the steps that need well-formed data follow after
// it.
ImportedWidgetThemeCatalog::Manifest ImportedWidgetThemeCatalog::validateManifest(const Json &manifest) const
{
    const std::optional<double> formatVersion = themeWholeNumber(manifest, "formatVersion");
    const std::optional<double> apiVersion = themeWholeNumber(manifest, "themeApiVersion");
    const Json types = manifest.value("supportedWidgetTypes", Json());
    // An absent version compares unequal to 1.0 and so makes the manifest invalid.
    bool valid = formatVersion == 1.0 && apiVersion == 1.0 && themeManifestText(manifest, "name")
                 && themeManifestText(manifest, "author") && types.is_array() && !types.empty();
    // The entries are visited only once the value is known to be a non-empty array.
    if (valid) {
        for (const Json &type : types)
            valid = valid && type.is_string() && themePackageKinds.contains(themeJsonText(type));
    }
    const Json layoutFile = manifest.value("layoutFile", Json());
    const Json googleFonts = manifest.value("googleFonts", Json());
    valid = valid && (layoutFile.is_null() || layoutFile.is_string()) && (googleFonts.is_null() || googleFonts.is_array());
    if (!valid)
        throw FormatException(QStringLiteral("Invalid Lumora theme manifest."));
    Manifest result;
    for (const Json &type : types) {
        const QString kind = themeJsonText(type);
        // The kinds themselves were checked above, so a repeated one is what can still fail here.
        if (result.supportedWidgetTypes.contains(kind))
            throw FormatException(QStringLiteral("Theme contains an unsupported or duplicate widget type."));
        result.supportedWidgetTypes.append(kind);
    }
    if (layoutFile.is_string())
        result.layoutFile = safeFileName(themeJsonText(layoutFile));
    const Json cssFile = manifest.value("cssFile", Json());
    if (!cssFile.is_null() && !cssFile.is_string())
        throw TypeError(QStringLiteral("cssFile must be a string."));
    // Taken over as written. importPackage passes it through safeFileName before looking it up,
    // and readInstalled does not use it, because an installed style sheet has a fixed name.
    result.cssFile = cssFile.is_string() ? themeJsonText(cssFile) : QStringLiteral("theme.css");
    result.name = themeJsonText(manifest["name"]).trimmed();
    result.author = themeJsonText(manifest["author"]).trimmed();
    result.themeApiVersion = 1;
    result.googleFontsImport = googleFontsImportLine(googleFonts, &result.googleFontFamilies);
    // Needs the list of widget types filled in above, since each variable is checked against all
    // of them.
    result.defaultVariables =
        validateDefaultVariables(manifest.value("defaultVariables", Json()), result.supportedWidgetTypes);
    return result;
}

// Reads and checks the manifest, the style sheet and the optional layout in that order, and
// touches the theme folder only afterwards. An exception thrown on the way reaches the caller when
// the task is awaited.
QCoro::Task<WidgetThemeDescriptor> ImportedWidgetThemeCatalog::importPackage(QString sourcePath)
{
    if (!QFileInfo(sourcePath).isFile())
        throw ArgumentError(QStringLiteral("Theme archive does not exist."));
    // Everything is read and checked in memory; nothing is written before
    // the whole package passed, so a refused package leaves nothing behind.
    const WidgetThemeArchiveReader archive(sourcePath, _limits);
    const QString manifestName = QStringLiteral("lumora-theme.json");
    if (!archive.hasRootFile(manifestName))
        throw FormatException(QStringLiteral("Theme archive must contain lumora-theme.json at its root."));
    const QByteArray manifestBytes = archive.read(manifestName, maxManifestBytes);
    if (manifestBytes.size() > maxManifestBytes)
        throw FormatException(QStringLiteral("Invalid theme manifest."));
    Json manifest = parseJson(themeUtf8(manifestBytes, manifestName));
    if (!manifest.is_object())
        throw FormatException(QStringLiteral("Invalid theme manifest."));
    const Manifest valid = validateManifest(manifest);

    // The cleaned name is used for the lookup, so "cssFile" may carry blanks around it but no
    // folder.
    const QString cssName = safeFileName(valid.cssFile);
    if (!archive.hasRootFile(cssName))
        throw FormatException(QStringLiteral("Theme CSS file \"%1\" was not found.").arg(cssName));
    const QByteArray cssBytes = archive.read(cssName, maxStyleSheetBytes);
    if (cssBytes.isEmpty() || cssBytes.size() > maxStyleSheetBytes)
        throw FormatException(QStringLiteral("Theme CSS must contain 1-128 KB."));
    // The decoded text serves the checks alone. The original bytes are what gets hashed and
    // installed.
    validateStyleSheet(themeUtf8(cssBytes, cssName));

    std::optional<QByteArray> layoutBytes;
    if (valid.layoutFile) {
        const QString layoutName = *valid.layoutFile;
        if (!archive.hasRootFile(layoutName))
            throw FormatException(QStringLiteral("Theme layout file \"%1\" was not found.").arg(layoutName));
        layoutBytes = archive.read(layoutName, maxLayoutBytes);
        if (layoutBytes->isEmpty() || layoutBytes->size() > maxLayoutBytes)
            throw FormatException(QStringLiteral("Theme layout must contain 1-64 KB."));
        const QString layout = themeUtf8(*layoutBytes, layoutName);
        // A layout is compiled for one particular widget type, so a package that names several
        // leaves no single target.
        if (valid.supportedWidgetTypes.size() != 1)
            throw FormatException(QStringLiteral("A package with layout.json must target exactly one widget type."));
        // The compiled style sheet is not kept here. readInstalled compiles the layout again
        // whenever it builds a descriptor.
        _compiler.compile(layout, valid.supportedWidgetTypes.first());
    }

    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The manifest must be hashed before the fields below are rewritten, because the id would
    // otherwise depend on itself. The parsed form is used, so white space between its tokens does
    // not change the id.
    digest.addData(QByteArray::fromStdString(manifest.dump()));
    digest.addData(cssBytes);
    if (layoutBytes)
        digest.addData(*layoutBytes);
    // The first 16 hex digits stand for 8 bytes of the digest. Importing an unchanged package
    // again gives the same id and therefore the same folder.
    const QString themeId = QStringLiteral("lumora.user.") + QString::fromLatin1(digest.result().toHex().left(16));

    // Overwrites any id the package brought along, so the id in the descriptor equals the folder
    // name that deletePackage looks for.
    manifest["id"] = themeId;
    manifest["formatVersion"] = 1;
    // The files are stored under fixed names whatever the archive called them, and the manifest
    // has to follow, since readInstalled opens the layout by the name written there.
    manifest["cssFile"] = "theme.css";
    if (layoutBytes)
        manifest["layoutFile"] = "layout.json";

    // The package is written into a fresh folder beside its place and moved
    // there whole, so a half-written package is never listed.
    ensurePrivateDirectory(_folder, FolderPlace::usersOwn);
    // The leading dot makes themesFor pass over the folder. Lying inside the theme folder, it can
    // be renamed into place without copying, and if a step below throws, QTemporaryDir removes it.
    QTemporaryDir staging(QDir(_folder).filePath(QStringLiteral(".import-XXXXXX")));
    if (!staging.isValid())
        throw StateError(QStringLiteral("Could not install the theme package."));
    writeThemeFile(staging.filePath(manifestName), QByteArray::fromStdString(manifest.dump(2)));
    writeThemeFile(staging.filePath(QStringLiteral("theme.css")), cssBytes);
    if (layoutBytes)
        writeThemeFile(staging.filePath(QStringLiteral("layout.json")), *layoutBytes);
    const QString target = QDir(_folder).filePath(themeId);
    // A rename does not replace an existing folder, so an earlier install of the same package has
    // to go first.
    if (QFileInfo::exists(target) && !QDir(target).removeRecursively())
        throw StateError(QStringLiteral("Could not install the theme package."));
    if (!QDir().rename(staging.path(), target))
        throw StateError(QStringLiteral("Could not install the theme package."));
    // The folder now belongs to the installed theme, so the temporary object must give up its
    // cleaning.
    staging.setAutoRemove(false);
    // Read back from disk, so the caller gets the theme as a later listing would build it.
    co_return readInstalled(target);
}

// Repeats the checks of the import, because the files lie in an ordinary folder and may have
// changed since. A problem throws, and themesFor takes that as a reason to leave the package out.
WidgetThemeDescriptor ImportedWidgetThemeCatalog::readInstalled(const QString &packageFolder) const
{
    const QDir folder(packageFolder);
    const QString manifestPath = folder.filePath(QStringLiteral("lumora-theme.json"));
    const QString cssPath = folder.filePath(QStringLiteral("theme.css"));
    if (!QFileInfo(manifestPath).isFile() || !QFileInfo(cssPath).isFile())
        throw FormatException(QStringLiteral("Incomplete imported theme package."));
    const Json manifest = parseJson(themeUtf8(readThemeFile(manifestPath, maxManifestBytes), QStringLiteral("lumora-theme.json")));
    if (!manifest.is_object())
        throw FormatException(QStringLiteral("Invalid imported theme manifest."));
    const Manifest valid = validateManifest(manifest);
    const QString css = themeUtf8(readThemeFile(cssPath, maxStyleSheetBytes), QStringLiteral("theme.css"));
    validateStyleSheet(css);
    const auto idValue = manifest.find("id");
    // A manifest without a text id falls back to the folder name.
    const QString id = idValue != manifest.end() && idValue->is_string() ? themeJsonText(*idValue)
                                                                         : QFileInfo(packageFolder).fileName();
    // The import line goes first because CSS ignores an @import that follows other rules.
    QString customCss = valid.googleFontsImport + QStringLiteral("/* lumora-theme-package:") + id
                        + QStringLiteral(" */\n") + css;
    std::optional<QString> composition;
    if (valid.layoutFile) {
        const QString layoutPath = folder.filePath(*valid.layoutFile);
        if (!QFileInfo(layoutPath).isFile())
            throw FormatException(QStringLiteral("Installed theme layout file is missing."));
        const QString layout = themeUtf8(readThemeFile(layoutPath, maxLayoutBytes), *valid.layoutFile);
        // readThemeFile returns at most one byte above the limit, and that extra byte is what this
        // test detects.
        if (layout.toUtf8().size() > maxLayoutBytes)
            throw FormatException(QStringLiteral("Theme layout is too large."));
        if (valid.supportedWidgetTypes.size() != 1)
            throw FormatException(QStringLiteral("A package with layout.json must target exactly one widget type."));
        const QString &type = valid.supportedWidgetTypes.first();
        // Appended after the theme's own rules, so the compiled layout wins at equal specificity.
        customCss += QStringLiteral("\n\n") + _compiler.compile(layout, type);
        composition = WidgetThemeComposition::fromLayout(layout, type);
    }
    WidgetThemeDescriptor descriptor;
    descriptor.id = id;
    // A preliminary choice for packages with several kinds. themesFor replaces it with the kind it
    // was asked for.
    descriptor.widgetType = valid.supportedWidgetTypes.first();
    descriptor.name = valid.name;
    descriptor.author = valid.author;
    descriptor.source = QStringLiteral("imported");
    descriptor.themeApiVersion = valid.themeApiVersion;
    descriptor.supportedWidgetTypes = valid.supportedWidgetTypes;
    descriptor.isDefault = false;
    descriptor.customCss = customCss;
    descriptor.compositionJson = composition;
    descriptor.defaultVariables = valid.defaultVariables;
    descriptor.googleFontFamilies = valid.googleFontFamilies;
    return descriptor;
}

QCoro::Task<QList<WidgetThemeDescriptor>> ImportedWidgetThemeCatalog::themesFor(QString widgetType)
{
    QList<WidgetThemeDescriptor> themes;
    const QDir root(_folder);
    if (!root.exists())
        co_return themes;
    // Symbolic links are left out, so a link placed in the folder is not followed to a package
    // elsewhere.
    for (const QFileInfo &entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue; // an import in progress
        // The try block surrounds one package, so a broken one does not hide the others.
        try {
            WidgetThemeDescriptor descriptor = readInstalled(entry.absoluteFilePath());
            if (descriptor.supportedWidgetTypes.contains(widgetType)) {
                descriptor.widgetType = widgetType;
                themes.append(std::move(descriptor));
            }
        } catch (const std::exception &) {
            // A package that became unreadable or invalid is not offered.
        }
    }
    // Sorted by name without regard to case. The stable sort leaves themes with equal names in the
    // order of the folder listing.
    std::stable_sort(themes.begin(), themes.end(), [](const WidgetThemeDescriptor &a, const WidgetThemeDescriptor &b) {
        return a.name.toLower() < b.name.toLower();
    });
    co_return themes;
}

QCoro::Task<void> ImportedWidgetThemeCatalog::deletePackage(QString themeId)
{
    const QString id = themeId.trimmed();
    // Must come before the path is built: an empty text would stand for the theme folder itself
    // and ".." for its parent, and the removal below is recursive.
    if (!isInstalledThemeId(id))
        throw ArgumentError(QStringLiteral("Only installed user theme packages can be removed."));
    const QString path = QDir(_folder).filePath(id);
    // A package that is already gone counts as removed, so calling this twice is no error.
    if (QFileInfo::exists(path) && !QDir(path).removeRecursively())
        throw StateError(QStringLiteral("Could not remove the theme package."));
    co_return;
}

QCoro::Task<void> ImportedWidgetThemeCatalog::exportTemplate(QString destinationPath, QString widgetType)
{
    if (!themePackageKinds.contains(widgetType))
        throw ArgumentError(QStringLiteral("Unsupported widget type."));
    // Stays empty for alerts and ticker. The other three kinds take theirs from the registry and
    // fail when their definition is missing.
    WidgetCustomizationSchema schema;
    if (widgetType == QStringLiteral("chat") || widgetType == QStringLiteral("topLikers")
        || widgetType == QStringLiteral("topDonators")) {
        const std::optional<WidgetDefinition> definition = _registry.tryResolve(widgetType);
        if (!definition)
            throw StateError(widgetType + QStringLiteral(" widget definition is not registered."));
        schema = definition->customization();
    }
    // Reached after all the checks, so a refused widget type leaves the destination untouched.
    writeWidgetThemeArchive(destinationPath, widgetThemeTemplateFiles(widgetType, schema));
    co_return;
}
