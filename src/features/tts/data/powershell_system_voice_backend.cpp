#include "features/tts/data/powershell_system_voice_backend.h"

#include "features/tts/data/powershell_voice_commands.h"
#include "features/tts/domain/tts_provider_exception.h"

#include <QDir>
#include <QSaveFile>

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
    QSaveFile file(jobPath);
    const QByteArray bytes = powershell_voice::jobFile(native);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": could not write the speech job."));
    const QString pathBase64 = QString::fromLatin1(jobPath.toUtf8().toBase64());
    return powershell_voice::command(powershell_voice::speakingScript(pathBase64));
}
