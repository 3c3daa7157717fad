#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One installed system voice. The id keeps the "windows:" prefix on every
// platform, so stored choices stay portable.
struct WindowsSapiVoice {
    QString id;
    QString name;
    QString locale;

    friend bool operator==(const WindowsSapiVoice &, const WindowsSapiVoice &) = default;
};

// A program and its arguments, started directly (never through a shell).
struct SystemVoiceCommand {
    QString program;
    QStringList arguments;
};

// One utterance to speak into a WAV file inside its own job directory.
struct SystemVoiceJob {
    QString voiceKey;   // the voice id without "windows:"
    QString text;       // trimmed
    int rate = 0;       // -5..5
    QString directory;  // the job's own temporary directory
    QString outputPath; // the WAV file to produce
};

// The platform's way to list and speak installed voices: PowerShell on
// Windows, espeak-ng on Linux. Voice names and texts travel as argument list
// entries or inside job files, never through a command line a shell reads.
class SystemVoiceBackend {
public:
    virtual ~SystemVoiceBackend() = default;

    virtual SystemVoiceCommand listVoicesCommand() const = 0;
    // The voices of the list command's output (unfiltered, unsorted). A
    // malformed output throws.
    virtual QList<WindowsSapiVoice> parseVoiceList(const QString &output) const = 0;
    // Writes the job's files into its directory and gives the command that
    // speaks it. Throws when a file cannot be written.
    virtual SystemVoiceCommand prepareSpeech(const SystemVoiceJob &job) const = 0;
};
