#include "features/music_links/domain/music_link_page_message.h"
#include "features/music_links/domain/vk_music_track_locator.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct MobileAddressCase {
    const char *name;
    const char *audioId;
    const char *link;
    const char *expected;
};

void PrintTo(const MobileAddressCase &c, std::ostream *out) { *out << c.name; }

class VkMobileAddress : public testing::TestWithParam<MobileAddressCase> {};

struct PageMessageCase {
    const char *name;
    const char *text;
    bool accepted;
    const char *provider;
    bool trustedYouTube;
    bool boundVk;
};

void PrintTo(const PageMessageCase &c, std::ostream *out) { *out << c.name; }

class PageMessageParse : public testing::TestWithParam<PageMessageCase> {};

} // namespace

TEST_P(VkMobileAddress, PointsAtTheMobileAudioPageOfTheRightDomain)
{
    const MobileAddressCase &c = GetParam();
    EXPECT_EQ(VkMusicTrackLocator::mobilePlaybackUri(QString::fromUtf8(c.audioId), QString::fromUtf8(c.link)).toString(),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Links, VkMobileAddress,
    testing::Values(
        MobileAddressCase{"national", "1_2", "https://vk.ru/audio1_2", "https://m.vk.ru/audio1_2"},
        MobileAddressCase{"international_music_site", "1_2", "https://music.vk.com/audio1_2", "https://m.vk.com/audio1_2"},
        MobileAddressCase{"unparsable", "1_2", "::not a link::", "https://m.vk.ru/audio1_2"},
        MobileAddressCase{"negative_owner", "-2001_77", "https://vk.com/audio-2001_77", "https://m.vk.com/audio-2001_77"},
        MobileAddressCase{"blank_key_kept_hash", "1_2", "https://vk.com/audio1_2?access_key=%20%20&access_hash=abc",
                          "https://m.vk.com/audio1_2?access_hash=abc"},
        MobileAddressCase{"both_keys", "1_2", "https://vk.com/audio1_2?access_hash=h&x=1&access_key=k",
                          "https://m.vk.com/audio1_2?access_key=k&access_hash=h"}),
    [](const testing::TestParamInfo<MobileAddressCase> &testCase) { return std::string(testCase.param.name); });

TEST_P(PageMessageParse, CountsOnlyMessagesStampedWithASecretOfTheLoad)
{
    const PageMessageCase &c = GetParam();
    const std::optional<MusicLinkPageMessage> message
        = MusicLinkPageMessage::parse(QString::fromUtf8(c.text), QStringLiteral("s3cret"), QStringLiteral("vk"),
                                      QStringLiteral("br1dge"));
    ASSERT_EQ(message.has_value(), c.accepted);
    if (!message)
        return;
    EXPECT_EQ(message->provider, QString::fromUtf8(c.provider));
    EXPECT_EQ(message->isTrustedYouTube(), c.trustedYouTube);
    EXPECT_EQ(message->isBoundVk(), c.boundVk);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PageMessageParse,
    testing::Values(
        PageMessageCase{"youtube_bridge", R"(s3cret {"type":"musicLink","provider":"youtube","source":"lumora-youtube-bridge-v2","event":"ended"})", true, "youtube", true, false},
        PageMessageCase{"youtube_wrapper", R"(s3cret {"type":"musicLink","provider":"youtube","source":"lumora-youtube-wrapper-v2","event":"ended"})", true, "youtube", true, false},
        PageMessageCase{"youtube_other_source", R"(s3cret {"type":"musicLink","provider":"youtube","source":"x","event":"ended"})", true, "youtube", false, false},
        PageMessageCase{"vk_bridge_default_provider", R"(br1dge {"type":"musicLink","source":"lumora-vk-bridge-v10","event":"playing"})", true, "vk", false, true},
        PageMessageCase{"vk_bridge_source_with_document_secret", R"(s3cret {"type":"musicLink","provider":"vk","source":"lumora-vk-bridge-v10","event":"ended"})", true, "vk", false, false},
        PageMessageCase{"vk_bootstrap_source_with_bridge_secret", R"(br1dge {"type":"musicLink","provider":"vk","source":"lumora-vk-bootstrap-v6","event":"ended"})", true, "vk", false, false},
        PageMessageCase{"vk_bootstrap", R"(s3cret {"type":"musicLink","provider":"vk","source":"lumora-vk-bootstrap-v6","event":"playing"})", true, "vk", false, false},
        PageMessageCase{"no_secret", R"({"type":"musicLink","provider":"youtube","source":"lumora-youtube-bridge-v2","event":"ended"})", false, "", false, false},
        PageMessageCase{"wrong_secret", R"(guess {"type":"musicLink","provider":"vk","source":"lumora-vk-bridge-v10","event":"ended"})", false, "", false, false},
        PageMessageCase{"secret_only_inside", R"({"type":"musicLink","event":"ended","secret":"s3cret"})", false, "", false, false},
        PageMessageCase{"stamp_run_into_body", R"(s3cret{"type":"musicLink","event":"ended"})", false, "", false, false},
        PageMessageCase{"longer_stamp", R"(s3cret1 {"type":"musicLink","event":"ended"})", false, "", false, false},
        PageMessageCase{"other_type", R"(s3cret {"type":"appleMusic","event":"ended"})", false, "", false, false},
        PageMessageCase{"not_json", "s3cret ended", false, "", false, false},
        PageMessageCase{"not_an_object", R"(s3cret ["musicLink"])", false, "", false, false}),
    [](const testing::TestParamInfo<PageMessageCase> &testCase) { return std::string(testCase.param.name); });

// --- The provider's own pages ---------------------------------------------------

#include "features/music_links/domain/music_link_own_pages.h"

namespace {

struct OwnPageCase {
    const char *name;
    const char *address;
    bool vk;     // the request's VK track page, https://m.vk.ru/audio1_2
    bool hosted; // the hosted player page https://api.example/api/v1/music/player/youtube?v=abc&t=a%20b
};

void PrintTo(const OwnPageCase &c, std::ostream *out) { *out << c.name; }

class OwnPages : public testing::TestWithParam<OwnPageCase> {};

} // namespace

TEST_P(OwnPages, AreTheRequestsOwnPageAndNoOtherPageOfTheProvider)
{
    const OwnPageCase &c = GetParam();
    const QUrl address(QString::fromUtf8(c.address));
    EXPECT_EQ(MusicLinkOwnPages::vk(VkMusicSite(), QUrl(QStringLiteral("https://m.vk.ru/audio1_2"))).contains(address), c.vk);
    const MusicLinkOwnPages hosted = MusicLinkOwnPages::page(
        QUrl(QStringLiteral("https://api.example/api/v1/music/player/youtube?v=abc&t=a%20b")));
    EXPECT_EQ(hosted.contains(address), c.hosted);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OwnPages,
    testing::Values(OwnPageCase{"vk_mobile", "https://m.vk.ru/audio1_2", true, false},
                    OwnPageCase{"vk_international_mobile", "https://m.vk.com/audio1_2?x=1", true, false},
                    OwnPageCase{"vk_track_on_a_session_domain", "https://vk.ru/audio1_2", true, false},
                    OwnPageCase{"vk_other_track", "https://m.vk.ru/audio1_3", false, false},
                    OwnPageCase{"vk_sign_in", "https://id.vk.com/auth", false, false},
                    OwnPageCase{"vk_root_domain", "https://vk.ru/", false, false},
                    OwnPageCase{"vk_plain_http", "http://m.vk.ru/audio1_2", false, false},
                    OwnPageCase{"vk_other_port", "https://m.vk.com:8443/audio1_2", false, false},
                    OwnPageCase{"vk_lookalike_suffix", "https://evilvk.com/audio1_2", false, false},
                    OwnPageCase{"vk_as_subdomain", "https://vk.com.evil.example/audio1_2", false, false},
                    OwnPageCase{"hosted_page", "https://api.example/api/v1/music/player/youtube?v=abc&t=a%20b", false, true},
                    OwnPageCase{"hosted_page_with_a_fragment", "https://api.example/api/v1/music/player/youtube?v=abc&t=a%20b#x", false, true},
                    OwnPageCase{"hosted_page_escaped_otherwise", "https://api.example/api/v1/music/player/youtube?%76=%61bc&t=a%20b", false, true},
                    OwnPageCase{"hosted_page_other_query", "https://api.example/api/v1/music/player/youtube?v=zzz&t=a%20b", false, false},
                    OwnPageCase{"hosted_page_longer_query", "https://api.example/api/v1/music/player/youtube?v=abc&t=a%20b&x=1", false, false},
                    OwnPageCase{"hosted_page_escaped_delimiter", "https://api.example/api/v1/music/player/youtube?v=abc%26t=a%20b", false, false},
                    OwnPageCase{"hosted_page_without_query", "https://api.example/api/v1/music/player/youtube", false, false},
                    OwnPageCase{"hosted_origin_other_path", "https://api.example/api/v1/other", false, false},
                    OwnPageCase{"hosted_path_other_origin", "https://evil.example/api/v1/music/player/youtube?v=abc&t=a%20b", false, false},
                    OwnPageCase{"blank", "about:blank", false, false},
                    OwnPageCase{"data", "data:text/html,x", false, false}),
    [](const testing::TestParamInfo<OwnPageCase> &testCase) { return std::string(testCase.param.name); });

// --- The player state a page reports ---------------------------------------------

namespace {

struct PlayerStateCase {
    const char *name;
    const char *state; // the JSON text of the body's "state"
    std::optional<qint64> expected;
};

void PrintTo(const PlayerStateCase &c, std::ostream *out) { *out << c.name; }

class PageMessagePlayerState : public testing::TestWithParam<PlayerStateCase> {};

} // namespace

// The number comes from a web page: a value no player state can have is no
// state, never a cast of whatever the page sent.
TEST_P(PageMessagePlayerState, IsAStateOfThePlayerOrNone)
{
    const PlayerStateCase &c = GetParam();
    const QString text = QStringLiteral(R"(s3cret {"type":"musicLink","provider":"youtube","source":"lumora-youtube-wrapper-v2","event":"state","state":%1})")
                             .arg(QString::fromUtf8(c.state));
    const std::optional<MusicLinkPageMessage> message
        = MusicLinkPageMessage::parse(text, QStringLiteral("s3cret"), QStringLiteral("youtube"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->playerState(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, PageMessagePlayerState,
    testing::Values(PlayerStateCase{"playing", "1", 1},
                    PlayerStateCase{"playing_as_real", "1.0", 1},
                    PlayerStateCase{"largest_valid", "5", 5},
                    PlayerStateCase{"largest_valid_real", "5.9", 5},
                    PlayerStateCase{"one_past", "6", std::nullopt},
                    PlayerStateCase{"unstarted", "-1", -1},
                    PlayerStateCase{"negative", "-2", std::nullopt},
                    PlayerStateCase{"huge_negative", "-9223372036854775808", std::nullopt},
                    PlayerStateCase{"huge_exponent", "1e300", std::nullopt},
                    PlayerStateCase{"huge_negative_exponent", "-1e300", std::nullopt},
                    PlayerStateCase{"beyond_64_bits", "18446744073709551615", std::nullopt},
                    PlayerStateCase{"text", "\"1\"", std::nullopt},
                    PlayerStateCase{"null", "null", std::nullopt},
                    PlayerStateCase{"boolean", "true", std::nullopt}),
    [](const testing::TestParamInfo<PlayerStateCase> &testCase) { return std::string(testCase.param.name); });

// --- The address a track plays from ---------------------------------------------

#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/yandex_music_stream_source.h"
#include "features/yandex_music/domain/yandex_music_api_exception.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

namespace {

QCoro::Task<QString> playbackAddressToken(bool) { co_return QStringLiteral("token"); }

class ScriptedYandexSource final : public YandexMusicStreamSource {
public:
    QCoro::Task<PlaybackSource> playbackSource(QString) override
    {
        if (failure)
            throw *failure;
        co_return PlaybackSource(source);
    }
    bool hasToken() const override { return token; }
    PlaybackSource source{QStringLiteral("https://streams.example/full.mp3"), false};
    bool token = true;
    std::optional<YandexMusicApiException> failure;
};

QString playbackAddressOf(MusicLinkApi &api, MusicLinkTrack track)
{
    try {
        return awaitTask(api.resolvePlaybackUrl(std::move(track)));
    } catch (const MusicLinkApiException &error) {
        QString text = QStringLiteral("error: ") + error.message();
        if (error.statusCode())
            text += QStringLiteral(" (%1)").arg(*error.statusCode());
        return text;
    }
}

} // namespace

TEST(MusicLinkPlaybackAddress, YandexTracksAskTheClientAndRefuseAPreviewForAConnectedAccount)
{
    VirtualClock clock;
    MusicLinkApi api(playbackAddressToken, QStringLiteral("http://127.0.0.1:1/api"), clock);
    MusicLinkTrack youtube;
    youtube.canonicalUrl = QStringLiteral("https://youtu.be/x");
    EXPECT_EQ(playbackAddressOf(api, youtube), QStringLiteral("https://youtu.be/x"));

    MusicLinkTrack yandex;
    yandex.provider = MusicLinkProvider::yandex;
    EXPECT_EQ(playbackAddressOf(api, yandex), QStringLiteral("error: Yandex Music track is missing its provider id."));
    yandex.providerItemId = QStringLiteral(" 42 ");
    EXPECT_TRUE(playbackAddressOf(api, yandex).startsWith(QStringLiteral("error: ")));

    ScriptedYandexSource source;
    api.setYandexStreamSource(&source);
    EXPECT_EQ(playbackAddressOf(api, yandex), QStringLiteral("https://streams.example/full.mp3"));
    source.source.preview = true;
    EXPECT_TRUE(playbackAddressOf(api, yandex).startsWith(
        QStringLiteral("error: Yandex Music returned only a preview for the connected account.")));
    source.token = false;
    EXPECT_EQ(playbackAddressOf(api, yandex), QStringLiteral("https://streams.example/full.mp3"));

    // The client's own failure reaches the player as a link failure, its
    // message and status kept.
    source.failure = YandexMusicApiException(QStringLiteral("Track is not available in your region."), 451,
                                             QStringLiteral("unavailable"));
    EXPECT_EQ(playbackAddressOf(api, yandex), QStringLiteral("error: Track is not available in your region. (451)"));
    source.failure = YandexMusicApiException(QStringLiteral("Connection refused"));
    EXPECT_EQ(playbackAddressOf(api, yandex), QStringLiteral("error: Connection refused"));
}
