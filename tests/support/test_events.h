#pragma once

#include "core/events/domain/normalized_platform_event.h"

#include <optional>

// Builders of normalized events for tests and benchmarks.
namespace test_events {

PlatformUser viewer(StreamPlatform platform, const QString &userId = QStringLiteral("u1"),
                    const QString &displayName = QStringLiteral("Viewer"));

// A chat message with raw data (so repeated deliveries are detected).
NormalizedPlatformEvent chat(StreamPlatform platform, const QString &platformEventId, const QString &text,
                             std::optional<QString> liveSessionId = std::nullopt,
                             const QString &userId = QStringLiteral("u1"), UtcTime occurredAt = UtcTime::fromMicros(1));

// A follow without raw data.
NormalizedPlatformEvent follow(StreamPlatform platform, const QString &userId = QStringLiteral("u1"),
                               std::optional<QString> liveSessionId = std::nullopt);

} // namespace test_events
