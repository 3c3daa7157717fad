#pragma once

#include "features/tts/domain/system_voice_backend.h"

#include <QByteArray>

// How the Windows backend talks to PowerShell. Scripts go as an encoded
// command (UTF-16LE, base64) to "powershell.exe" started directly; the job
// of one utterance travels in "input.json" whose path reaches the script as
// base64 text, so neither a voice name nor a text is ever part of a command.
// Built and tested on every platform; only the Windows build starts it.
namespace powershell_voice {

// Base64 of the script's UTF-16LE bytes.
QString encodeCommand(const QString &script);
// "powershell.exe -NoProfile -NonInteractive -WindowStyle Hidden -EncodedCommand <base64>".
SystemVoiceCommand command(const QString &script);

// Lists OneCore and SAPI voices as a JSON array of {"id","name","locale"}.
QString voiceListScript();
// Speaks the job whose path (UTF-8, base64) replaces the first "JOB_PATH_BASE64".
QString speakingScript(const QString &jobPathBase64);

// The "input.json" of a job: voice (without "windows:"), text, rate, output.
QByteArray jobFile(const SystemVoiceJob &job);
// The voices of the list script's output; a malformed output throws, a JSON
// value that is not an array gives none, elements without string fields are
// skipped.
QList<WindowsSapiVoice> parseVoiceList(const QString &output);

} // namespace powershell_voice
