/*
 * Turns speech work into command lines for espeak-ng; it starts no process itself. One command
 * lists the installed voices, and parseVoiceList reads the text that command prints. The ids it
 * builds carry the key prefix that prepareSpeech cuts off again before naming the voice to the
 * program.
 */
#include "features/tts/data/espeak_system_voice_backend.h"

#include "core/common/checked_file_save.h"
#include "features/tts/domain/tts_provider_exception.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

EspeakSystemVoiceBackend::EspeakSystemVoiceBackend(QString program) : _program(std::move(program)) {}

SystemVoiceCommand EspeakSystemVoiceBackend::listVoicesCommand() const
{
    return {_program, {QStringLiteral("--voices")}};
}

QList<WindowsSapiVoice> EspeakSystemVoiceBackend::parseVoiceList(const QString &output) const
{
    QList<WindowsSapiVoice> voices;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Cutting at runs of blanks works because a voice name holds underscores instead of
        // spaces. The heading row and rows with fewer than five columns are skipped, so at(4)
        // stays in range.
        const QStringList columns = line.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (columns.size() < 5 || columns.at(0) == QLatin1String("Pty"))
            continue;
        WindowsSapiVoice voice;
        voice.locale = columns.at(1);
        voice.name = QString(columns.at(3)).replace(QLatin1Char('_'), QLatin1Char(' '));
        voice.id = tts_provider_ids::windowsVoicePrefix() + voiceKeyPrefix() + columns.at(4);
        voices.append(voice);
    }
    return voices;
}

int EspeakSystemVoiceBackend::wordsPerMinute(int rate)
{
    // The rate is clamped first, so 9 counts as 5. Rate 2 gives 210, and rate -5 gives 87.5,
    // rounded to 88.
    return static_cast<int>(std::lround(175.0 * (1.0 + 0.1 * std::clamp(rate, -5, 5))));
}

SystemVoiceCommand EspeakSystemVoiceBackend::prepareSpeech(const SystemVoiceJob &job) const
{
    const QString textPath = QDir(job.directory).filePath(QStringLiteral("text.txt"));
    try {
        // The file must exist before the command is returned, since -f makes the program read it.
        saveFileChecked(textPath, job.text.toUtf8());
    } catch (const FileSaveError &error) {
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": could not write the speech job (%1).")
                                                            .arg(error.message()));
    }
    QString voice = job.voiceKey;
    // A key without the prefix is passed on as it is.
    if (voice.startsWith(voiceKeyPrefix()))
        voice = voice.mid(voiceKeyPrefix().size());
    return {_program,
            {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(wordsPerMinute(job.rate)),
             QStringLiteral("-w"), job.outputPath, QStringLiteral("-f"), textPath}};
}
