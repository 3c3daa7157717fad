#pragma once

#include "features/tts/domain/system_voice_backend.h"

// Installed voices on Linux through espeak-ng. Voice ids are "windows:espeak:"
// and the voice file ("gmw/en-US"), so they stay "windows:" ids like every
// installed voice. The text goes to espeak-ng in a file of the job directory
// ("text.txt", UTF-8), the voice and paths as separate arguments.
class EspeakSystemVoiceBackend final : public SystemVoiceBackend {
public:
    static QString voiceKeyPrefix() { return QStringLiteral("espeak:"); }

    explicit EspeakSystemVoiceBackend(QString program = QStringLiteral("espeak-ng"));

    SystemVoiceCommand listVoicesCommand() const override;
    // The table of "espeak-ng --voices": Pty, Language, Age/Gender,
    // VoiceName, File, Other Languages.
    QList<WindowsSapiVoice> parseVoiceList(const QString &output) const override;
    SystemVoiceCommand prepareSpeech(const SystemVoiceJob &job) const override;

    // Words per minute of a rate -5..5 (175 at 0, 10 % per step).
    static int wordsPerMinute(int rate);

private:
    QString _program;
};
