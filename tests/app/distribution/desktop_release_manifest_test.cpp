/*
 * Checks what DesktopReleaseManifest::fromJson accepts, how it tidies values and which message it
 * gives for each refusal. A valid document is the common base, and the helpers change one field in
 * a fresh copy, so a failure can be traced to that change. Accepted edge values sit in the plain
 * test, and the refused ones form the rows of a parameterized test.
 */
#include "app/distribution/desktop_release_manifest.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Json validManifest()
{
    // The padded notes and the upper-case hash are still valid; they let the first test see the
    // trimming and the lower-casing.
    return parseJson(std::string_view(R"({"policy":"optional","updateAvailable":true,"updateRequired":false,
        "checkedAt":"2026-12-14T10:00:00Z","currentVersion":"1.6.0","currentBuild":8,"latestVersion":"1.7.0",
        "latestBuild":9,"latestIsBeta":false,"minimumSupportedVersion":"1.0.0","minimumSupportedBuild":0,
        "betaUpdatesEnabled":false,"latestReleaseNotes":"  Faster chat.  ",
        "directInstaller":{"url":"desktop/releases/0123abcd-0123-4567-89ab-0123456789ab/installer",
          "filename":"Lumora-Setup.exe","size":1024,
          "sha256":"ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"}})"));
}

// A manifest with one field replaced (or removed, for a discarded value).
Json with(const std::string &key, const Json &value)
{
    Json json = validManifest();
    // A discarded value stands for a missing field. A null is different: it is stored as a JSON
    // null, which directInstaller accepts.
    if (value.is_discarded())
        json.erase(key);
    else
        json[key] = value;
    return json;
}

Json withInstaller(const std::string &key, const Json &value)
{
    Json json = validManifest();
    // Replaces one member of the nested object only, so the installer's other fields stay valid.
    json["directInstaller"][key] = value;
    return json;
}

// The name becomes part of the test's name, and the error is the complete message expected, not a
// fragment of it.
struct ManifestCase {
    const char *name;
    Json manifest;
    const char *error;
};

} // namespace

TEST(DesktopReleaseManifest, AValidManifestKeepsItsFieldsTrimsNotesAndLowerCasesTheHash)
{
    const auto manifest = DesktopReleaseManifest::fromJson(validManifest());
    EXPECT_EQ(manifest.latestVersion(), QStringLiteral("1.7.0"));
    EXPECT_EQ(manifest.latestReleaseNotes(), QStringLiteral("Faster chat."));
    EXPECT_TRUE(manifest.updateAvailable());
    ASSERT_TRUE(manifest.directInstaller());
    EXPECT_EQ(manifest.directInstaller()->size(), 1024);
    EXPECT_EQ(manifest.directInstaller()->sha256(), QStringLiteral("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"));

    // Blank notes and a null installer are read as absent rather than refused.
    EXPECT_FALSE(DesktopReleaseManifest::fromJson(with("latestReleaseNotes", "   ")).latestReleaseNotes());
    EXPECT_FALSE(DesktopReleaseManifest::fromJson(with("directInstaller", nullptr)).directInstaller());
    EXPECT_NO_THROW(DesktopReleaseManifest::fromJson(with("currentBuild", 0)));
    // The largest size allowed is 800 MiB, or 838,860,800 bytes; the sizeTooLarge row is one byte
    // more.
    EXPECT_NO_THROW(DesktopReleaseManifest::fromJson(withInstaller("size", 838'860'800)));
    // 170 letters and the extension make 174 characters, which still pass, as does the upper-case
    // extension. The longFilename row has 175 and fails.
    EXPECT_NO_THROW(DesktopReleaseManifest::fromJson(withInstaller("filename", std::string(170, 'a') + ".EXE")));
}

class InvalidManifest : public ::testing::TestWithParam<ManifestCase> {};

// Number types are strict: 9.0 as a build and 1024.0 as a size are refused although their values
// are whole. Sizes beyond the signed 64-bit range are refused as well, rather than wrapped or cut
// to fit.
TEST_P(InvalidManifest, FailsWithItsExactMessage)
{
    try {
        DesktopReleaseManifest::fromJson(GetParam().manifest);
        // Reached only when the manifest was accepted. An exception other than FormatException is
        // not caught here and fails the test too.
        FAIL() << "accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QString::fromLatin1(GetParam().error));
    }
}

// The base is optional, available and not required, so changing updateRequired or policy alone
// makes the policy inconsistent. The requiredNotAvailable row sets policy and updateRequired to
// agree, which leaves the missing availability as the one broken rule. Top-level fields of a wrong
// type are named in the message, while bad fields inside the installer share one text. The
// identifier in shortId ends in 11 digits instead of 12, and shortHash has 63 instead of 64.
INSTANTIATE_TEST_SUITE_P(
    Manifests, InvalidManifest,
    ::testing::Values(
        ManifestCase{"optionalButRequired", with("updateRequired", true), "Desktop update policy is inconsistent."},
        ManifestCase{"noneButAvailable", with("policy", "none"), "Desktop update policy is inconsistent."},
        ManifestCase{"requiredNotAvailable",
                     [] { Json j = with("updateRequired", true); j["updateAvailable"] = false; j["policy"] = "required"; return j; }(),
                     "Required desktop update must also be marked available."},
        ManifestCase{"missingUpdateRequired", with("updateRequired", Json(Json::value_t::discarded)),
                     "Invalid desktop release field: updateRequired"},
        ManifestCase{"paddedPolicy", with("policy", " optional "), "Invalid desktop update policy."},
        ManifestCase{"blankPolicy", with("policy", "  "), "Invalid desktop release field: policy"},
        ManifestCase{"negativeBuild", with("currentBuild", -1), "Invalid desktop release field: currentBuild"},
        ManifestCase{"fractionalBuild", with("latestBuild", 9.0), "Invalid desktop release field: latestBuild"},
        ManifestCase{"badCheckedAt", with("checkedAt", "soon"), "Invalid desktop release checkedAt value."},
        ManifestCase{"blankVersion", with("latestVersion", " "), "Invalid desktop release field: latestVersion"},
        ManifestCase{"betaNotBool", with("betaUpdatesEnabled", "no"), "Invalid desktop release field: betaUpdatesEnabled"},
        ManifestCase{"installerNotObject", with("directInstaller", "x"), "Invalid installer manifest."},
        ManifestCase{"longFilename", withInstaller("filename", std::string(171, 'a') + ".exe"), "Invalid installer metadata."},
        ManifestCase{"filenameWithSlash", withInstaller("filename", "a/b.exe"), "Invalid installer metadata."},
        ManifestCase{"sizeTooLarge", withInstaller("size", 838'860'801), "Invalid installer metadata."},
        ManifestCase{"sizeZero", withInstaller("size", 0), "Invalid installer metadata."},
        ManifestCase{"sizeFraction", withInstaller("size", 1024.0), "Invalid installer metadata."},
        ManifestCase{"shortHash", withInstaller("sha256", std::string(63, 'a')), "Invalid installer metadata."},
        ManifestCase{"leadingSlashUrl", withInstaller("url", "/desktop/releases/0123abcd-0123-4567-89ab-0123456789ab/installer"),
                     "Invalid installer metadata."},
        ManifestCase{"shortId", withInstaller("url", "desktop/releases/0123abcd-0123-4567-89ab-0123456789a/installer"),
                     "Invalid installer metadata."},
        // A whole-value rule ends at the end of the text: a final line break
        // is not allowed before it.
        ManifestCase{"filenameWithTrailingNewline", withInstaller("filename", "Lumora-Setup.exe\n"),
                     "Invalid installer metadata."},
        ManifestCase{"urlWithTrailingNewline",
                     withInstaller("url", "desktop/releases/0123abcd-0123-4567-89ab-0123456789ab/installer\n"),
                     "Invalid installer metadata."},
        ManifestCase{"hashWithTrailingNewline", withInstaller("sha256", std::string(64, 'a') + "\n"),
                     "Invalid installer metadata."},
        ManifestCase{"filenameWithLeadingNewline", withInstaller("filename", "\nLumora-Setup.exe"),
                     "Invalid installer metadata."},
        ManifestCase{"sizeNegative", withInstaller("size", -1), "Invalid installer metadata."},
        ManifestCase{"sizePastInt64", withInstaller("size", std::numeric_limits<std::uint64_t>::max()),
                     "Invalid installer metadata."},
        ManifestCase{"sizeHugeExponent", withInstaller("size", 1e300), "Invalid installer metadata."}),
    [](const ::testing::TestParamInfo<ManifestCase> &row) { return std::string(row.param.name); });
