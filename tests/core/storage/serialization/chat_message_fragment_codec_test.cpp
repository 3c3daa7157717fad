/*
 * Pins how stored chat fragment lists are read leniently and written exactly: unusable entries
 * drop out, a field that is missing or of another type takes its default, and a display scale
 * stays a real number in the text.
 */
#include "core/storage/serialization/chat_message_fragment_codec.h"

#include <gtest/gtest.h>

TEST(ChatMessageFragmentCodec, SkipsWhatItCannotReadAndDefaultsMissingFields)
{
    const ChatFragmentList fragments = decodeChatMessageFragments(Json::parse(
        R"([{"kind":"sticker","id":"s"},"text",{"kind":"text","text":"hi"},{"kind":"emote","id":5,"code":"K"},)"
        R"({"kind":"emote","displayScale":2,"isAnimated":"yes"},{"kind":"image","displayScale":"big","isAnimated":true},)"
        R"({"kind":"link","url":"https://x"}])"));
    // Seven entries go in. The unknown kind "sticker" and the bare string "text" are skipped, so
    // the later entries move up and index 0 holds the third one.
    ASSERT_EQ(fragments.size(), 5);
    ASSERT_NE(fragmentAs<ChatTextFragment>(fragments[0]), nullptr);
    EXPECT_EQ(fragmentAs<ChatTextFragment>(fragments[0])->text(), QStringLiteral("hi"));

    const auto *emote = fragmentAs<ChatEmoteFragment>(fragments[1]);
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->id(), QString()) << "a text field of another type reads as empty";
    EXPECT_EQ(emote->code(), QStringLiteral("K"));
    EXPECT_EQ(emote->displayScale(), 1.0);
    EXPECT_FALSE(emote->isAnimated());

    const auto *scaled = fragmentAs<ChatEmoteFragment>(fragments[2]);
    ASSERT_NE(scaled, nullptr);
    // An integer 2 is accepted as a scale, while "yes" is not converted to true.
    EXPECT_EQ(scaled->displayScale(), 2.0);
    EXPECT_FALSE(scaled->isAnimated());

    const auto *image = fragmentAs<ChatImageFragment>(fragments[3]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->displayScale(), 1.0);
    EXPECT_TRUE(image->isAnimated());

    const auto *link = fragmentAs<ChatLinkFragment>(fragments[4]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QString());
    EXPECT_EQ(link->url(), QStringLiteral("https://x"));
}

TEST(ChatMessageFragmentCodec, NotAListIsNoFragments)
{
    EXPECT_TRUE(decodeChatMessageFragments(Json::object()).isEmpty());
    EXPECT_TRUE(decodeChatMessageFragments(Json()).isEmpty());
}

TEST(ChatMessageFragmentCodec, DisplayScaleIsAlwaysWrittenAsAReal)
{
    const Json list = encodeChatMessageFragments(
        {std::make_shared<ChatEmoteFragment>(QStringLiteral("1"), QStringLiteral("K"), QStringLiteral("u"))});
    EXPECT_TRUE(list[0]["displayScale"].is_number_float());
    // The scale is left at its default here. Written as an integer it would come out as "1", which
    // changes the stored text.
    EXPECT_EQ(dumpJson(list[0]["displayScale"]), "1.0");
}
