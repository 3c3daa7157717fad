/*
 * Builds the PowerShell scripts and command lines that list and speak Windows voices, and converts
 * voices and jobs from and to JSON. A script travels as one encoded argument behind a fixed set of
 * switches. The list script prints ids that begin with "windows:", which parseVoiceList reads
 * back. The speaking script loads the job file and picks OneCore when the voice begins with
 * "onecore:", SAPI otherwise. Nothing here keeps state or starts a process.
 */
#include "features/tts/data/powershell_voice_commands.h"

#include "core/common/json.h"

namespace powershell_voice {

QString encodeCommand(const QString &script)
{
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar unit : script) {
        const char16_t value = unit.unicode();
        // The low byte goes first whatever the byte order of the machine: "A" (0x0041) gives 41
        // 00. A character beyond U+FFFF is two units in the QString and goes out as its surrogate
        // pair.
        bytes.append(static_cast<char>(value & 0xFF));
        bytes.append(static_cast<char>(value >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

SystemVoiceCommand command(const QString &script)
{
    // The encoded script has to come last, as the value of "-EncodedCommand".
    return {QStringLiteral("powershell.exe"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
             QStringLiteral("Hidden"), QStringLiteral("-EncodedCommand"), encodeCommand(script)}};
}

QString voiceListScript()
{
    // A OneCore failure is only remembered, so SAPI voices are still listed; a SAPI failure counts
    // only when there are no entries yet. A SAPI voice is left out if OneCore has the same
    // language and the same name without a final " Desktop": "Microsoft Zira Desktop" yields to
    // "Microsoft Zira". Passing the list through -InputObject keeps a single voice an array, which
    // parseVoiceList requires, and an empty list is printed as "[]".
    return QStringLiteral(R"PS($ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false
$entries = New-Object System.Collections.Generic.List[object]
$oneCore = @()
$oneCoreError = $null
try {
  $null = [Windows.Media.SpeechSynthesis.SpeechSynthesizer, Windows.Media.SpeechSynthesis, ContentType = WindowsRuntime]
  $oneCore = @([Windows.Media.SpeechSynthesis.SpeechSynthesizer]::AllVoices)
  foreach ($voice in $oneCore) {
    $entries.Add([pscustomobject]@{ id = 'windows:onecore:' + $voice.Id; name = $voice.DisplayName; locale = $voice.Language })
  }
} catch {
  $oneCoreError = $_.Exception.Message
}
try {
  Add-Type -AssemblyName System.Speech
  $synth = New-Object System.Speech.Synthesis.SpeechSynthesizer
  try {
    foreach ($installed in $synth.GetInstalledVoices()) {
      if (-not $installed.Enabled) { continue }
      $info = $installed.VoiceInfo
      $name = $info.Name
      $locale = $info.Culture.Name
      $twin = $name -replace '\s+Desktop$', ''
      $duplicate = $false
      foreach ($voice in $oneCore) {
        if ($voice.DisplayName -eq $twin -and $voice.Language -eq $locale) { $duplicate = $true; break }
      }
      if (-not $duplicate) {
        $entries.Add([pscustomobject]@{ id = 'windows:' + $name; name = $name; locale = $locale })
      }
    }
  } finally {
    $synth.Dispose()
  }
} catch {
  if ($entries.Count -eq 0) {
    if ($oneCoreError) { throw ('Neither OneCore nor SAPI is available: ' + $oneCoreError + '; ' + $_.Exception.Message) }
    throw
  }
}
if ($entries.Count -eq 0) { '[]' } else { ConvertTo-Json -InputObject @($entries) -Depth 3 -Compress })PS");
}

QString speakingScript(const QString &jobPathBase64)
{
    // The OneCore branch maps the rate to a speed factor: 5 gives 1.5 and -5 gives 0.5, while SAPI
    // takes the number as it is. PowerShell has no await for WinRT operations, so the script finds
    // the generic one-parameter AsTask by reflection, closes it over the stream type and blocks on
    // the result. The finally blocks close the output file on failure too, before the process
    // ends.
    QString script = QStringLiteral(R"PS($ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false
$jobPath = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('JOB_PATH_BASE64'))
$job = [System.IO.File]::ReadAllText($jobPath, [System.Text.Encoding]::UTF8) | ConvertFrom-Json
$voice = [string]$job.voice
$text = [string]$job.text
$rate = [int]$job.rate
$output = [string]$job.output
if ($voice.StartsWith('onecore:', [System.StringComparison]::Ordinal)) {
  Add-Type -AssemblyName System.Runtime.WindowsRuntime
  $null = [Windows.Foundation.IAsyncOperation`1, Windows.Foundation, ContentType = WindowsRuntime]
  $null = [Windows.Media.SpeechSynthesis.SpeechSynthesizer, Windows.Media.SpeechSynthesis, ContentType = WindowsRuntime]
  $null = [Windows.Media.SpeechSynthesis.SpeechSynthesisStream, Windows.Media.SpeechSynthesis, ContentType = WindowsRuntime]
  $id = $voice.Substring(8)
  $selected = [Windows.Media.SpeechSynthesis.SpeechSynthesizer]::AllVoices | Where-Object { $_.Id -eq $id } | Select-Object -First 1
  if ($null -eq $selected) { throw 'The selected Windows voice is no longer installed. Refresh voices.' }
  $synth = $null; $stream = $null; $readable = $null; $file = $null
  try {
    $synth = New-Object Windows.Media.SpeechSynthesis.SpeechSynthesizer
    $synth.Voice = $selected
    $synth.Options.SpeakingRate = 1.0 + ($rate * 0.1)
    $asTask = [System.WindowsRuntimeSystemExtensions].GetMethods() | Where-Object {
      $_.Name -eq 'AsTask' -and $_.GetParameters().Count -eq 1 -and $_.GetParameters()[0].ParameterType.Name -eq 'IAsyncOperation`1'
    } | Select-Object -First 1
    if ($null -eq $asTask) { throw 'WinRT async adapter is unavailable.' }
    $operation = $synth.SynthesizeTextToStreamAsync($text)
    $task = $asTask.MakeGenericMethod([Windows.Media.SpeechSynthesis.SpeechSynthesisStream]).Invoke($null, @($operation))
    $stream = $task.GetAwaiter().GetResult()
    $stream.Seek(0)
    $readable = [System.IO.WindowsRuntimeStreamExtensions]::AsStreamForRead($stream)
    $file = [System.IO.File]::Create($output)
    $readable.CopyTo($file)
    $file.Flush()
  } finally {
    if ($file) { $file.Dispose() }
    if ($readable) { $readable.Dispose() }
    if ($stream) { $stream.Dispose() }
    if ($synth) { $synth.Dispose() }
  }
} else {
  $sapi = New-Object -ComObject SAPI.SpVoice
  $token = $null
  foreach ($candidate in $sapi.GetVoices()) {
    if ([string]::Equals($candidate.GetDescription(), $voice, [System.StringComparison]::OrdinalIgnoreCase)) { $token = $candidate; break }
  }
  if ($null -eq $token) { throw ("The selected SAPI voice '" + $voice + "' is no longer installed. Refresh voices.") }
  $sapi.Voice = $token
  $sapi.Rate = $rate
  $sapi.Volume = 100
  $fileStream = New-Object -ComObject SAPI.SpFileStream
  try {
    $fileStream.Open($output, 3, $false)
    $sapi.AudioOutputStream = $fileStream
    $null = $sapi.Speak($text, 0)
  } finally {
    try { $fileStream.Close() } catch { }
  }
})PS");
    // The placeholder is 15 characters long, the count that replace() takes out. The inserted text
    // must be base64, since it lands inside a single-quoted PowerShell string without any
    // escaping.
    const qsizetype at = script.indexOf(QLatin1String("JOB_PATH_BASE64"));
    if (at >= 0)
        script.replace(at, 15, jobPathBase64);
    return script;
}

QByteArray jobFile(const SystemVoiceJob &job)
{
    // The keys must match the fields the speaking script reads. A missing one raises no error
    // there: the casts turn null into an empty string, or into 0 for the rate.
    Json json = Json::object();
    json["voice"] = toJsonString(job.voiceKey);
    json["text"] = toJsonString(job.text);
    json["rate"] = job.rate;
    json["output"] = toJsonString(job.outputPath);
    return dumpJsonBytes(json);
}

QList<WindowsSapiVoice> parseVoiceList(const QString &output)
{
    const Json json = parseJson(output);
    QList<WindowsSapiVoice> voices;
    if (!json.is_array())
        return voices;
    for (const Json &element : json) {
        if (!element.is_object())
            continue;
        // The null default makes a missing field fail the string check below, just like a field of
        // the wrong type, instead of throwing.
        const Json id = element.value("id", Json());
        const Json name = element.value("name", Json());
        const Json locale = element.value("locale", Json());
        // One bad field drops the whole entry: a voice whose locale is null is not listed, while
        // the entries around it are kept in the script's order.
        if (!id.is_string() || !name.is_string() || !locale.is_string())
            continue;
        voices.append({fromJsonString(id.get<std::string>()), fromJsonString(name.get<std::string>()),
                       fromJsonString(locale.get<std::string>())});
    }
    return voices;
}

} // namespace powershell_voice
