/*
 * Turns voice listing and speech jobs into PowerShell commands by handing them to the
 * powershell_voice functions, and writes the job file that the speaking script reads when its
 * command runs.
 */
#include "features/tts/data/powershell_system_voice_backend.h"

#include "core/common/checked_file_save.h"
#include "features/tts/data/powershell_voice_commands.h"
#include "features/tts/domain/tts_provider_exception.h"

#include <QDir>

SystemVoiceCommand PowerShellSystemVoiceBackend::listVoicesCommand() const
{
    return powershell_voice::command(powershell_voice::voiceListScript());
}

QList<WindowsSapiVoice> PowerShellSystemVoiceBackend::parseVoiceList(const QString &output) const
{
    return powershell_voice::parseVoiceList(output);
}

SystemVoiceCommand PowerShellSystemVoiceBackend::prepareSpeech(const SystemVoiceJob &job) const
{
    SystemVoiceJob native = job;
    native.outputPath = QDir::toNativeSeparators(job.outputPath);
    const QString jobPath = QDir::toNativeSeparators(QDir(job.directory).filePath(QStringLiteral("input.json")));
    try {
        saveFileChecked(jobPath, powershell_voice::jobFile(native));
    } catch (const FileSaveError &error) {
        // Callers of prepareSpeech see a provider error that names the voice system, not a
        // FileSaveError, and get no command.
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": could not write the speech job (%1).")
                                                            .arg(error.message()));
    }
    // Base64 has no quote character, so a path with an apostrophe, as in "it's here", cannot end
    // the quoted string of the script.
    const QString pathBase64 = QString::fromLatin1(jobPath.toUtf8().toBase64());
    return powershell_voice::command(powershell_voice::speakingScript(pathBase64));
}
