#pragma once

#include "core/platform/domain/stream_platform.h"
#include "ui/localization/translator.h"

#include <QColor>
#include <QString>

#include <optional>

class Clock;
class LumoraThemeScope;

// What the playground's views draw and speak with.
struct StreamPlaygroundViewContext {
    LumoraThemeScope &theme;
    const Translator &translator;
    Clock &clock;

    QString text(const char *key) const { return translator.text(QString::fromLatin1(key)); }
};

// The playground's colour and short code of each platform.
QColor streamPlaygroundAccent(StreamPlatform platform);
QString streamPlaygroundShortCode(StreamPlatform platform);
// "none", the id when at most 18 characters, else its first 8, "…" and its last 6.
QString streamPlaygroundCompactSessionId(const std::optional<QString> &sessionId);
