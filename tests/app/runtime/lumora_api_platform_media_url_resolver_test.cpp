/*
 * Checks which image addresses the resolver sends through the API's image proxy and which it
 * returns as they are, apart from trimming. Each row is one input with its expected output, run by
 * a single parameterized test.
 */
#include "app/runtime/lumora_api_platform_media_url_resolver.h"

#include <gtest/gtest.h>

namespace {

struct ResolveCase {
    const char *name;
    const char *input;
    const char *expected;
};

// Rows write {proxy} for this prefix, and the test expands it before comparing.
const QString proxy = QStringLiteral("https://api.lumora.example/api/v1/platform-media/image?url=");

class MediaUrlResolverTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(MediaUrlResolverTest, ResolvesAsTheTableSays)
{
    // The base ends in a slash, yet the expected prefix has just one before platform-media.
    const LumoraApiPlatformMediaUrlResolver resolver(QStringLiteral("https://api.lumora.example/api/v1/"));
    const ResolveCase &row = GetParam();
    QString expected = QString::fromUtf8(row.expected);
    expected.replace(QStringLiteral("{proxy}"), proxy);
    EXPECT_EQ(resolver.resolve(QString::fromUtf8(row.input)), expected);
}

// Proxying needs https and a listed host. A domain matches itself or after a dot, so
// eviltiktokcdn.com fails, as does tiktokcdn.com used as a mere prefix. The whole address becomes
// one query value, hence a=1&b=2 turns into a%3D1%26b%3D2.
INSTANTIATE_TEST_SUITE_P(
    Addresses, MediaUrlResolverTest,
    ::testing::Values(
        ResolveCase{"TwitchEmote", "https://static-cdn.jtvnw.net/emoticons/v2/25/default/dark/2.0",
                    "{proxy}https%3A%2F%2Fstatic-cdn.jtvnw.net%2Femoticons%2Fv2%2F25%2Fdefault%2Fdark%2F2.0"},
        ResolveCase{"TrimmedFirst", "  https://yt3.ggpht.com/a.jpg \n", "{proxy}https%3A%2F%2Fyt3.ggpht.com%2Fa.jpg"},
        ResolveCase{"UpperCaseHost", "https://YT3.GoogleUserContent.com/b.png",
                    "{proxy}https%3A%2F%2Fyt3.googleusercontent.com%2Fb.png"},
        ResolveCase{"QueryOfTheImageIsEncoded", "https://p16-sign.tiktokcdn.com/x.webp?a=1&b=2",
                    "{proxy}https%3A%2F%2Fp16-sign.tiktokcdn.com%2Fx.webp%3Fa%3D1%26b%3D2"},
        ResolveCase{"TikTokDomainItself", "https://tiktokcdn-us.com/y.png", "{proxy}https%3A%2F%2Ftiktokcdn-us.com%2Fy.png"},
        ResolveCase{"HttpKeptUnchanged", " http://static-cdn.jtvnw.net/a.png ", "http://static-cdn.jtvnw.net/a.png"},
        ResolveCase{"LookAlikeDomainWithoutDot", "https://eviltiktokcdn.com/z.png", "https://eviltiktokcdn.com/z.png"},
        ResolveCase{"DomainAsPrefixOnly", "https://tiktokcdn.com.evil.example/z.png",
                    "https://tiktokcdn.com.evil.example/z.png"},
        ResolveCase{"OtherHost", "https://cdn.7tv.app/emote/1/2x.webp", "https://cdn.7tv.app/emote/1/2x.webp"},
        ResolveCase{"NotAnAddress", "  not an address  ", "not an address"},
        ResolveCase{"Empty", "   ", ""}),
    [](const ::testing::TestParamInfo<ResolveCase> &row) { return std::string(row.param.name); });

} // namespace
