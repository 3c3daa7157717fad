// Figures of the speech text pipeline: 100,000 real-looking chat messages
// cleaned and rendered as utterances. It prints figures; it asserts nothing.

#include "features/tts/domain/tts_text_processor.h"

#include "tts_chat_messages.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int count = 100'000;
    const auto messages = benchChatMessages(count);
    const TtsTextProcessor processor;
    const ResolvedPlatformUser user(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Night_Owl_42"),
                                    QStringLiteral("Night_Owl_42"));
    // Both passes read the same messages, so the two figures differ by the settings and not by the
    // text.
    for (const bool defaults : {true, false}) {
        const TtsTextSettings settings =
            defaults ? TtsTextSettings()
                     : TtsTextSettings().copyWith({.removeSpecialCharacters = false, .speakEmoji = false});
        // Adding up the lengths gives the printed total and uses every result, so the compiler
        // cannot drop the work being timed.
        qsizetype characters = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto &message : messages) {
            const QString processed = processor.processMessage(*message, settings);
            // The processed text feeds the rendering, so the time covers both stages. The size
            // counts UTF-16 units: an emoji outside the basic plane adds 2, not 1.
            characters += processor.renderUtterance(false, StreamPlatform::twitch, processed, settings, user).size();
        }
        // Read before the printing, so the console output is not part of the measured time.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("text pipeline (%s): %d messages in %.3f s = %.0f messages/s (%lld characters spoken)\n",
                    defaults ? "defaults" : "special characters kept, emoji removed", count, seconds,
                    count / seconds, static_cast<long long>(characters));
    }
    return 0;
}
