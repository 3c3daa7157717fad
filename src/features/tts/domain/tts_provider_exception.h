#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

// A speech engine's failure with a fixed English message for the streamer;
// its text form is the message alone.
class TtsProviderException : public LumoraException {
public:
    explicit TtsProviderException(QString message) : LumoraException(std::move(message)) {}
    QString toString() const override { return message(); }
};

// How the installed voices of this system are named in their failures:
// Windows's speech engine there, the system's own speech (espeak-ng) elsewhere.
inline QString systemVoicesName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows TTS");
#else
    return QStringLiteral("System speech");
#endif
}
