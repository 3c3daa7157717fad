#pragma once

#include "core/common/lumora_exception.h"

// A speech engine's failure with a fixed English message for the streamer;
// its text form is the message alone.
class TtsProviderException : public LumoraException {
public:
    explicit TtsProviderException(QString message) : LumoraException(std::move(message)) {}
    QString toString() const override { return message(); }
};
