/*
 * Gives each platform its accent colour and short code for display and shortens long session ids,
 * keeping no state.
 */
#include "features/debug/presentation/stream_playground_view_context.h"
#include "core/platform/domain/stream_platform_code.h"

QColor streamPlaygroundAccent(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return QColor::fromRgba(0xFFFF5A5F);
    case StreamPlatform::twitch:
        return QColor::fromRgba(0xFF9B6CFF);
    case StreamPlatform::tiktok:
        return QColor::fromRgba(0xFF5EDFE0);
    case StreamPlatform::kick:
        return QColor::fromRgba(0xFF53FC18);
    }
    // Reached only for a value outside the four cases; the result is then an invalid QColor.
    return {};
}

QString streamPlaygroundShortCode(StreamPlatform platform)
{
    return shortCode(platform);
}

QString streamPlaygroundCompactSessionId(const std::optional<QString> &sessionId)
{
    if (!sessionId)
        return QStringLiteral("none");
    if (sessionId->size() <= 18)
        return *sessionId;
    // A 36-character id comes out as 15 characters: 8 + 1 + 6.
    return sessionId->left(8) + QChar(0x2026) + sessionId->right(6);
}
