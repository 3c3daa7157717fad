/*
 * Turns the release service's JSON answer into a typed manifest, and throws FormatException at the
 * first rule the answer breaks. DesktopReleaseManifest::fromJson drives the work: small helpers
 * look up a field, check its JSON type and hand back its value, while DirectInstaller::tryParse
 * checks the nested installer object against whole-text patterns. Some fields are checked and then
 * dropped, so the answer must contain more than the manifest keeps.
 */
#include "app/distribution/desktop_release_manifest.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "core/common/utc_time.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void invalidField(const char *key)
{
    throw FormatException(QStringLiteral("Invalid desktop release field: %1").arg(QLatin1String(key)));
}

// Null means the key is absent. A key that holds JSON null still gives a pointer, so callers test
// the type too. The pointer leads into `json` and must not outlive it.
const Json *member(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

bool requiredBool(const Json &json, const char *key)
{
    const Json *value = member(json, key);
    if (!value || !value->is_boolean())
        invalidField(key);
    return value->get<bool>();
}

// A string that is not blank after trimming; returned untrimmed.
QString requiredText(const Json &json, const char *key)
{
    const Json *value = member(json, key);
    if (!value || !value->is_string())
        invalidField(key);
    QString text = fromJsonString(value->get_ref<const std::string &>());
    if (text.trimmed().isEmpty())
        invalidField(key);
    return text;
}

// A JSON integer (not a number with a fraction, whatever its value) >= 0.
void requireCount(const Json &json, const char *key)
{
    const Json *value = member(json, key);
    if (!value || !value->is_number_integer())
        invalidField(key);
    // Unsigned values are accepted before the signed read, because a number above the signed
    // 64-bit maximum would turn negative there: 18446744073709551615 would read as -1 and be
    // refused.
    if (value->is_number_unsigned())
        return;
    if (value->get<std::int64_t>() < 0)
        invalidField(key);
}

[[noreturn]] void invalidInstaller() { throw FormatException(QStringLiteral("Invalid installer metadata.")); }

// match() searches within the text, so `rule` has to be anchored itself or a value with extra
// characters around a valid part would pass.
QString installerText(const Json &json, const char *key, const QRegularExpression &rule)
{
    const Json *value = member(json, key);
    if (!value || !value->is_string())
        invalidInstaller();
    const QString text = fromJsonString(value->get_ref<const std::string &>());
    if (!rule.match(text).hasMatch())
        invalidInstaller();
    return text;
}

} // namespace

std::optional<DirectInstaller> DirectInstaller::tryParse(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        throw FormatException(QStringLiteral("Invalid installer manifest."));
    // Whole-value rules: anchoredPattern ends at the end of the text, where
    // "$" would also match before a final line break.
    static const QRegularExpression urlRule(
        QRegularExpression::anchoredPattern(QStringLiteral("desktop/releases/[a-fA-F0-9-]{36}/installer")));
    // At most 174 characters with the extension, and "Setup.EXE" passes too. The download does not
    // use this name for its file: installerPath() builds that from the version.
    static const QRegularExpression filenameRule(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._-]{1,170}\\.exe")),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hashRule(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    // The path has no leading slash, as the download joins it to the base URL with one of its own.
    const QString url = installerText(*value, "url", urlRule);
    const QString filename = installerText(*value, "filename", filenameRule);
    const Json *size = member(*value, "size");
    if (!size || !size->is_number_integer())
        invalidInstaller();
    // The lower bound of 1 matters to the download, which divides the received bytes by this size
    // to report progress.
    const std::optional<qint64> sizeBytes = jsonInteger(*size, 1, maxSizeBytes, OutOfRange::refuse);
    if (!sizeBytes)
        invalidInstaller();
    // Lower case is needed because the download compares this text exactly with its own digest,
    // which toHex() writes in lower case.
    const QString sha256 = installerText(*value, "sha256", hashRule).toLower();
    return DirectInstaller(url, filename, *sizeBytes, sha256);
}

DesktopReleaseManifest DesktopReleaseManifest::fromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid desktop release response."));
    DesktopReleaseManifest manifest;
    // Notes are the lenient field: absent, not a string or blank leaves them unset instead of
    // refusing the answer.
    if (const Json *notes = member(json, "latestReleaseNotes"); notes && notes->is_string()) {
        const QString text = fromJsonString(notes->get_ref<const std::string &>()).trimmed();
        if (!text.isEmpty())
            manifest._latestReleaseNotes = text;
    }
    const QString policy = requiredText(json, "policy");
    if (policy != QLatin1String("none") && policy != QLatin1String("optional") && policy != QLatin1String("required"))
        throw FormatException(QStringLiteral("Invalid desktop update policy."));
    manifest._updateAvailable = requiredBool(json, "updateAvailable");
    manifest._updateRequired = requiredBool(json, "updateRequired");
    // The consistency test below would refuse this pair under any policy; testing it first gives a
    // more exact message.
    if (manifest._updateRequired && !manifest._updateAvailable)
        throw FormatException(QStringLiteral("Required desktop update must also be marked available."));
    // Each policy name must hold exactly when its flags do. With available true and required false
    // only "optional" passes; "none" fails the second and third comparisons.
    const bool consistent =
        (policy == QLatin1String("required")) == manifest._updateRequired
        && (policy == QLatin1String("optional")) == (manifest._updateAvailable && !manifest._updateRequired)
        && (policy == QLatin1String("none")) == !manifest._updateAvailable;
    if (!consistent)
        throw FormatException(QStringLiteral("Desktop update policy is inconsistent."));
    // The time must parse but is not kept; the build counts below are likewise only checked.
    if (!UtcTime::parseIso8601(requiredText(json, "checkedAt")))
        throw FormatException(QStringLiteral("Invalid desktop release checkedAt value."));
    manifest._currentVersion = requiredText(json, "currentVersion");
    requireCount(json, "currentBuild");
    manifest._latestVersion = requiredText(json, "latestVersion");
    requireCount(json, "latestBuild");
    manifest._latestIsBeta = requiredBool(json, "latestIsBeta");
    manifest._minimumSupportedVersion = requiredText(json, "minimumSupportedVersion");
    requireCount(json, "minimumSupportedBuild");
    // Called for its check alone; the value is dropped.
    requiredBool(json, "betaUpdatesEnabled");
    // A malformed installer refuses the whole answer, even when no update is available.
    manifest._directInstaller = DirectInstaller::tryParse(member(json, "directInstaller"));
    return manifest;
}
