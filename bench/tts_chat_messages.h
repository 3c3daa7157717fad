/*
 * Builds chat payloads by drawing a line for each message and, for about one in four, an emote to
 * follow it. A plain message is given its text alone, one with an emote also a list of fragments
 * that spells out the same text. Each call starts its own generator, so a shorter list equals the
 * beginning of a longer one.
 */
#pragma once

#include "core/events/domain/payloads/chat_message_payload.h"

#include <QStringList>

#include <memory>
#include <random>
#include <vector>

// Real-looking chat for the speech benchmarks: short and long lines, repeated
// letters, punctuation runs, emoji, links, mentions, emotes and several
// scripts, drawn from a fixed seed so every run sees the same messages.
inline std::vector<std::shared_ptr<const ChatMessagePayload>> benchChatMessages(int count)
{
    const QStringList lines = {
        QStringLiteral("hello chat!!! how is everyone doing today???"),
        QStringLiteral("LMAOOOOOO that was sooooo good"),
        QStringLiteral("@streamer can you play the new map next? 🙏🙏🙏"),
        QStringLiteral("check this out https://clips.example.com/AwkwardCleverPanda-123 lol"),
        QStringLiteral("Привет всем!!! Как дела?"),
        QStringLiteral("こんにちは！今日の配信楽しみ"),
        QStringLiteral("gg wp 🔥🔥🔥 1️⃣ more game"),
        QStringLiteral("first time here, love the vibe :) :) :)"),
        QStringLiteral("!sr never gonna give you up"),
        QStringLiteral("안녕하세요 from Seoul 🇰🇷"),
        QStringLiteral("what?!?!?! no wayyyyy"),
        QStringLiteral("can't believe it... 10/10 would watch again, www.example.org/vod for the replay"),
        QStringLiteral("Γειά σου από την Αθήνα"),
        QStringLiteral("مرحبا بالجميع 👋"),
        QStringLiteral("$$$ 💰 100 bits for the hype train ### ***"),
    };
    const QStringList emotes = {QStringLiteral("Kappa"), QStringLiteral(":party_parrot:"), QStringLiteral("[PogChamp]"),
                                QStringLiteral("LUL")};
    // The standard fixes the numbers mt19937 yields for a seed, but not those of its
    // distributions, hence the plain remainders below.
    std::mt19937 random(20261214);
    std::vector<std::shared_ptr<const ChatMessagePayload>> messages;
    // count must not be negative, as the cast would turn it into a huge size; zero gives an empty
    // list.
    messages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString &line = lines[static_cast<qsizetype>(random() % static_cast<unsigned>(lines.size()))];
        // A plain message uses two draws and one with an emote three, so adding a draw or a line
        // changes the messages that follow.
        if (random() % 4 == 0) {
            const QString &code = emotes[static_cast<qsizetype>(random() % static_cast<unsigned>(emotes.size()))];
            // The space belongs to the text fragment, so the fragments joined match the payload's
            // text.
            ChatFragmentList fragments{std::make_shared<ChatTextFragment>(line + QLatin1Char(' ')),
                                       std::make_shared<ChatEmoteFragment>(QStringLiteral("e"), code,
                                                                           QStringLiteral("https://cdn.example/e"))};
            messages.push_back(std::make_shared<ChatMessagePayload>(line + QLatin1Char(' ') + code, fragments));
        } else {
            messages.push_back(std::make_shared<ChatMessagePayload>(line));
        }
    }
    return messages;
}
