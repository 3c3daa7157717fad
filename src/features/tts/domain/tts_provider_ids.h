#pragma once

#include <QString>

// The three speech engines and the voice-id prefixes that route a synthesis
// to them. Any voice id without one of the two prefixes is a hosted voice.
namespace tts_provider_ids {

inline QString hosted() { return QStringLiteral("lumora-standard"); }
inline QString gemini() { return QStringLiteral("gemini"); }
inline QString windows() { return QStringLiteral("windows"); }

inline QString geminiVoicePrefix() { return QStringLiteral("gemini:"); }
inline QString windowsVoicePrefix() { return QStringLiteral("windows:"); }

} // namespace tts_provider_ids
