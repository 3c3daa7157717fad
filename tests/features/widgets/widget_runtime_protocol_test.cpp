/*
 * Tests the text format spoken between the runtime and a widget page, without a socket: decoding
 * the page's hello, comparing its access key, and building the frames sent back. The hello rows
 * run through one parameterized test, which either expects a refusal or compares the three decoded
 * fields. The frame test compares key lists and dumped text exactly, so a renamed, added or
 * reordered key fails there.
 */
#include "features/widgets/domain/widget_runtime_protocol.h"

#include "widget_settings_json.h"

#include "core/common/lumora_exception.h"
#include "core/live/domain/pinned_message_state.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Two uses in one row: with a version the text must decode to w1, k and that version; without one
// it must be refused.
struct HelloCase {
    const char *name;
    const char *text;
    std::optional<int> version; // none: the decoding fails
    // Null on a refused row leaves the wording open, as for text that is not JSON, where a
    // FormatException is enough.
    const char *failure;
};

class WidgetHelloDecoding : public testing::TestWithParam<HelloCase> {};

} // namespace

TEST_P(WidgetHelloDecoding, ReadsOnlyAWellFormedHello)
{
    const HelloCase &row = GetParam();
    if (!row.version) {
        try {
            WidgetHelloMessage::decode(QString::fromUtf8(row.text));
            ADD_FAILURE() << "decoded " << row.text;
        } catch (const FormatException &error) {
            if (row.failure) {
                EXPECT_EQ(error.message(), QString::fromUtf8(row.failure));
            }
        }
        // Needed because row.version is empty on this path and is dereferenced below.
        return;
    }
    const WidgetHelloMessage hello = WidgetHelloMessage::decode(QString::fromUtf8(row.text));
    EXPECT_EQ(hello.protocolVersion, *row.version);
    EXPECT_EQ(hello.instanceId, QStringLiteral("w1"));
    EXPECT_EQ(hello.accessKey, QStringLiteral("k"));
}

// A real version is cut, not rounded: 2.9 gives 2. Version 2 decodes although the runtime does not
// support it, so that a later step can answer with unsupported_protocol instead of
// invalid_message. A version in quotes or a numeric instanceId is refused, not converted.
INSTANTIATE_TEST_SUITE_P(
    Rows, WidgetHelloDecoding,
    testing::Values(
        HelloCase{"integer", R"({"type":"hello","protocolVersion":1,"instanceId":"w1","accessKey":"k"})", 1, nullptr},
        HelloCase{"real", R"({"type":"hello","protocolVersion":1.0,"instanceId":"w1","accessKey":"k"})", 1, nullptr},
        HelloCase{"realTruncated", R"({"type":"hello","protocolVersion":2.9,"instanceId":"w1","accessKey":"k"})", 2, nullptr},
        HelloCase{"otherVersion", R"({"type":"hello","protocolVersion":2,"instanceId":"w1","accessKey":"k"})", 2, nullptr},
        HelloCase{"array", R"([1,2])", std::nullopt, "HELLO must be an object."},
        HelloCase{"notJson", R"(hello)", std::nullopt, nullptr},
        HelloCase{"wrongType", R"({"type":"welcome","protocolVersion":1,"instanceId":"w1","accessKey":"k"})", std::nullopt,
                  "Invalid HELLO message."},
        HelloCase{"versionAsText", R"({"type":"hello","protocolVersion":"1","instanceId":"w1","accessKey":"k"})",
                  std::nullopt, "Invalid HELLO message."},
        HelloCase{"noKey", R"({"type":"hello","protocolVersion":1,"instanceId":"w1"})", std::nullopt,
                  "Invalid HELLO message."},
        HelloCase{"numericId", R"({"type":"hello","protocolVersion":1,"instanceId":7,"accessKey":"k"})", std::nullopt,
                  "Invalid HELLO message."}),
    [](const testing::TestParamInfo<HelloCase> &testCase) { return std::string(testCase.param.name); });

TEST(WidgetRuntimeProtocol, KeysMatchOnlyWhenEqual)
{
    const QString key = QStringLiteral("Zm9vYmFyYmF6cXV4MTIzNDU2Nzg5MGFiY2RlZmdoaWo");
    EXPECT_TRUE(WidgetRuntimeProtocol::accessKeysMatch(key, key));
    QString oneOff = key;
    // Position 10 holds an F, so this is a real change, at the same length.
    oneOff[10] = QLatin1Char('x');
    EXPECT_FALSE(WidgetRuntimeProtocol::accessKeysMatch(key, oneOff));
    // The characters that are left all match, so the refusal rests on the length.
    EXPECT_FALSE(WidgetRuntimeProtocol::accessKeysMatch(key, key.left(key.size() - 1)));
    EXPECT_FALSE(WidgetRuntimeProtocol::accessKeysMatch(key, QString()));
}

TEST(WidgetRuntimeProtocol, FramesCarryTheirKeysInOrder)
{
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    const WidgetDefinition &chat = registry.resolve(QStringLiteral("chat"));
    const WidgetInstance instance(
        QStringLiteral("w1"), QStringLiteral("chat"), QStringLiteral("Chat"),
        chat.decodeSettings(parseJson(widgetSettingsJson(
            QStringLiteral("chat"), {{"platforms", Json::array({"twitch"})}, {"maxVisibleMessages", 5}}))),
        6,
        WidgetThemeConfig(QStringLiteral("lumora.night"), 1, {{QStringLiteral("--lm-accent"), QStringLiteral("#fff")}}),
        UtcTime::fromMicros(1), UtcTime::fromMicros(2));
    const Json welcome = WidgetWelcomeMessage{instance, chat.renderer(), std::nullopt}.toJson();
    std::vector<std::string> keys;
    // Walks the object in its own order, so the comparison checks the sequence of the keys as well
    // as their names.
    for (auto it = welcome.begin(); it != welcome.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "protocolVersion", "runtimeVersion", "instanceId", "widgetType",
                                              "settingsSchemaVersion", "settings", "theme", "renderer"}));
    // A fixed text: raising the runtime version means changing this line too.
    EXPECT_EQ(welcome["runtimeVersion"], "11.2.0");
    // The instance's schema version, a number of its own beside the protocol version 1.
    EXPECT_EQ(welcome["settingsSchemaVersion"], 6);
    EXPECT_EQ(welcome["settings"]["maxVisibleMessages"], 5);
    EXPECT_EQ(welcome["settings"]["platforms"], Json::array({"twitch"}));
    EXPECT_EQ(welcome["theme"]["themeId"], "lumora.night");
    EXPECT_EQ(welcome["theme"]["cssVariables"]["--lm-accent"], "#fff");
    EXPECT_EQ(dumpJson(welcome["renderer"]),
              R"({"rendererId":"lumora.chat.production","widgetType":"chat","supportedProtocolVersion":1,"themeApiVersion":1})");

    EXPECT_EQ(dumpJson(WidgetRuntimeProtocol::authenticationFailedFrame()),
              R"({"type":"error","protocolVersion":1,"code":"authentication_failed","message":"Widget authentication failed."})");
    // Having no pin is sent as an explicit null, not by leaving the key out.
    EXPECT_EQ(dumpJson(WidgetRuntimeProtocol::pinnedMessageFrame(std::nullopt)),
              R"({"type":"pinnedMessage","protocolVersion":1,"pin":null})");
    const PinnedMessageState pin(QStringLiteral("pin-1"), QStringLiteral("Hi"), UtcTime::fromMicros(1'700'000'000'123'456),
                                 std::nullopt);
    // The microseconds survive: 1'700'000'000'123'456 is 1'700'000'000 seconds, which is
    // 2023-11-14 22:13:20, and 123'456 microseconds, the .123456 of the text.
    EXPECT_EQ(WidgetRuntimeProtocol::pinnedMessageFrame(pin)["pin"]["expiresAt"], "2023-11-14T22:13:20.123456Z");
    EXPECT_EQ(dumpJson(WidgetRuntimeProtocol::userAvatarUpdateFrame({QStringLiteral("e1")}, QStringLiteral("https://a/b.png"))),
              R"({"type":"userAvatarUpdate","protocolVersion":1,"eventIds":["e1"],"avatarUrl":"https://a/b.png"})");
}
