/*
 * Pins the text of a CoreRuntimeError: a bracketed platform label and source, then the message
 * taken from the stored exception.
 */
#include "core/common/core_runtime_error.h"
#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

TEST(CoreRuntimeError, TextNamesPlatformLabelSourceAndError)
{
    const CoreRuntimeError onTwitch(CoreRuntimeErrorSource::eventProcessing, StreamPlatform::twitch,
                                    std::make_exception_ptr(StateError(QStringLiteral("boom"))));
    EXPECT_EQ(onTwitch.toString(), QStringLiteral("[Twitch/eventProcessing] Bad state: boom"));

    // With no platform the label falls back to "core". A plain std::exception adds its what() text
    // alone, whereas StateError and FormatException put a prefix such as "Bad state: " before
    // theirs.
    const CoreRuntimeError inCore(CoreRuntimeErrorSource::sessionPersistence, std::nullopt,
                                  std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(inCore.toString(), QStringLiteral("[core/sessionPersistence] disk full"));

    EXPECT_EQ(CoreRuntimeError(CoreRuntimeErrorSource::connectorEventStream, StreamPlatform::youtube,
                               std::make_exception_ptr(FormatException(QStringLiteral("bad"))))
                  .toString(),
              QStringLiteral("[YouTube/connectorEventStream] FormatException: bad"));
}
