/*
 * Checks that PublicTextSanitizer puts a fixed placeholder in place of each web address and leaves
 * the text around it as it was. One parameterised test runs the table of inputs and expected
 * outputs.
 */
#include "core/policy/domain/public_text_sanitizer.h"

#include <gtest/gtest.h>

namespace {

struct SanitizeCase {
    const char *name;
    QString input;
    QString expected;
};

class PublicTextSanitizerTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(PublicTextSanitizerTest, ReplacesAddresses)
{
    EXPECT_EQ(PublicTextSanitizer().sanitize(GetParam().input).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PublicTextSanitizerTest,
    ::testing::Values(
        SanitizeCase{"WwwUpToTheBlank", QStringLiteral("see www.example.com/a?b=1 now"),
                     QStringLiteral("see [ссылка] now")},
        SanitizeCase{"UpToABracket", QStringLiteral("[https://x.example/y]"), QStringLiteral("[[ссылка]]")},
        SanitizeCase{"UpToAnAngleBracket", QStringLiteral("<http://a.b>c"), QStringLiteral("<[ссылка]>c")},
        SanitizeCase{"SchemeInCapitals", QStringLiteral("HTTPS://LOUD.EXAMPLE and Www.Mixed.Case"),
                     QStringLiteral("[ссылка] and [ссылка]")},
        SanitizeCase{"BarePrefixStays", QStringLiteral("just https:// and www."),
                     QStringLiteral("just https:// and www.")},
        SanitizeCase{"UpToAUnicodeSpace", QStringLiteral("www.a.b\u3000next"), QStringLiteral("[ссылка]\u3000next")},
        SanitizeCase{"NoAddress", QStringLiteral("nothing to see"), QStringLiteral("nothing to see")},
        SanitizeCase{"RepairsSurrogates", QStringLiteral("a") + QChar(0xD800), QStringLiteral("a") + QChar(0xFFFD)}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
