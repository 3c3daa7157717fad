/*
 * Translates English messages line by line against a table of patterns that must match a whole
 * line. coreMessageText() splits the text and hands each line to lineText(), which drops an
 * exception's class name, splits off a known closing sentence or platform name, and then uses the
 * first table row that matches. A captured detail goes through lineText() again, so a failure
 * wrapped in another is translated at both levels. Lines without a row end in
 * serviceFailureText(). The table is built on first use and shared by later calls, and its order
 * matters where two patterns fit the same line.
 */
#include "ui/localization/core_message_text.h"

#include "ui/localization/service_failure_text.h"
#include "ui/localization/settings_file_text.h"
#include "ui/localization/translator.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

// A core text and its key; the captured values fill the named placeholders
// in order. A {detail} is the failure's own words, itself translated when
// known; the others are numbers ({status} an HTTP status) or file paths.
struct MessageRow {
    QRegularExpression pattern;
    QString key;
    // The name at index i receives capture group i + 1, so a pattern needs a capturing group for
    // each name, in the same order. A group added only for alternation has to be non-capturing, or
    // it shifts the values after it.
    QStringList arguments;
};

// Anchoring makes the pattern cover the whole line and also wraps it in a group, so a row with a
// top-level "|" is anchored on both sides. Patterns are read as UTF-8 because some contain "…";
// the keys are plain ASCII. Literal dots and parentheses in a pattern must be escaped.
MessageRow row(const char *pattern, const char *key, QStringList arguments = {})
{
    return {QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)),
                               QRegularExpression::DotMatchesEverythingOption),
            QString::fromLatin1(key), std::move(arguments)};
}

// Compiles the patterns once, on the first call; C++ makes the initialisation of a local static
// safe between threads. lineText() tries the rows from top to bottom, so a special case has to
// stand before the general row that would also match it.
const std::vector<MessageRow> &messageRows()
{
    static const std::vector<MessageRow> rows = [] {
        std::vector<MessageRow> made;
        // The YouTube connector.
        made.push_back(row(R"(YouTube live chat transport closed unexpectedly\.)", "ui.coreYouTubeChatClosed"));
        // "(503)" in the message fills {status} with 503; the escaped parentheses around the group
        // are not part of the value.
        made.push_back(row(R"(YouTube is temporarily unavailable \((\d+)\)\. Lumora will retry the live chat connection\.)",
                           "ui.coreYouTubeTemporarilyUnavailable", {QStringLiteral("status")}));
        made.push_back(row(R"(YouTube live chat transport failed: (.*))", "ui.coreYouTubeChatFailed", {QStringLiteral("detail")}));
        // The space before the detail is optional, so the message also matches when nothing
        // follows it, and {detail} then starts from an empty string.
        made.push_back(row(R"(YouTube API quota is temporarily unavailable\. Lumora stopped all YouTube retries to avoid spending more quota\. ?(.*))",
                           "ui.coreYouTubeQuota", {QStringLiteral("detail")}));
        made.push_back(row(R"(Link YouTube before connecting\.)", "ui.coreYouTubeLinkFirst"));
        made.push_back(row(R"(YouTube authorization needs to be renewed\.)", "ui.coreYouTubeReauthorize"));
        made.push_back(row(R"(YouTube has not made Live Chat available yet\. Lumora will keep checking automatically\. If it remains unavailable, enable Live Chat in YouTube Studio\.)",
                           "ui.coreYouTubeLiveChatUnavailable"));
        made.push_back(row(R"(Could not switch YouTube broadcast: (.*))", "ui.coreYouTubeSwitchFailed", {QStringLiteral("detail")}));
        // The other connectors.
        made.push_back(row(R"(Twitch connected, but optional EventSub setup failed: (.*))", "ui.coreTwitchEventSubFailed",
                           {QStringLiteral("detail")}));
        // Neither value may contain whitespace: "Twitch revoked channel.follow (user_removed)."
        // gives subscription "channel.follow" and reason "user_removed".
        made.push_back(row(R"(Twitch revoked (\S+) \((\S+)\)\.)", "ui.coreTwitchRevoked",
                           {QStringLiteral("subscription"), QStringLiteral("reason")}));
        made.push_back(row(R"(Link TikTok before connecting to TikTok LIVE\.)", "ui.coreTikTokLinkFirst"));
        made.push_back(row(R"(TikTok permissions or refresh credentials changed\. Relink TikTok before connecting\.)",
                           "ui.coreTikTokRelink"));
        // "Reconnecting 2/5…" gives attempt 2 and attempts 5. The final character is the single
        // ellipsis, so three separate dots would not match.
        made.push_back(row(R"(TikTok LIVE disconnected\. Reconnecting (\d+)/(\d+)…)", "ui.coreTikTokReconnecting",
                           {QStringLiteral("attempt"), QStringLiteral("attempts")}));
        made.push_back(row(R"(TikTok LIVE reconnect (\d+)/(\d+) failed\. Retrying in (\d+)s…)",
                           "ui.coreTikTokReconnectRetrying",
                           {QStringLiteral("attempt"), QStringLiteral("attempts"), QStringLiteral("seconds")}));
        // Differs from the row above in what follows "failed": a full stop leads to the retry text
        // with its seconds, a colon to the text with a detail.
        made.push_back(row(R"(TikTok LIVE reconnect (\d+)/(\d+) failed: (.*))", "ui.coreTikTokReconnectFailed",
                           {QStringLiteral("attempt"), QStringLiteral("attempts"), QStringLiteral("detail")}));
        made.push_back(row(R"(The Kick event feed ended\.)", "ui.coreKickFeedEnded"));
        // A link whose start the service does not offer (its answer 404).
        made.push_back(row(R"(The Lumora service does not offer linking (Twitch|YouTube|TikTok|Kick) here\. Update Lumora, or )"
                           R"(try again after the service is updated\.)",
                           "ui.coreLinkNotOffered", {QStringLiteral("platform")}));
        // The workspace's status line.
        made.push_back(row(R"(Start or connect to a live stream before adding a marker\.)", "ui.coreMarkerNeedsLiveStream"));
        made.push_back(row(R"(Could not start a new session: (.*))", "ui.coreNewSessionFailed", {QStringLiteral("detail")}));
        made.push_back(row(R"(A song request link could not be added: (.*))", "ui.coreSongLinkRefused",
                           {QStringLiteral("detail")}));
        made.push_back(row(R"(Connect Gemini in TTS settings before enabling chat speech\.)", "ui.coreConnectGeminiFirst"));
        made.push_back(row(R"(Standard TTS is temporarily unavailable\. Please try again later\.)",
                           "ui.coreStandardTtsUnavailable"));
        // Apple Music's status service. Its path missing is no connection problem.
        made.push_back(row(R"(Apple Music status failed \((404)\)\.)", "ui.coreAppleMusicStatusNotOffered",
                           {QStringLiteral("status")}));
        // Has to stay below the 404 row, because \d+ matches 404 too and the first match wins.
        made.push_back(row(R"(Apple Music status failed \((\d+)\)\.)", "ui.coreAppleMusicStatusFailed", {QStringLiteral("status")}));
        made.push_back(row(R"(Apple Music status timed out\.)", "ui.coreAppleMusicStatusTimedOut"));
        made.push_back(row(R"(Invalid Apple Music status response\.)", "ui.coreAppleMusicStatusInvalid"));
        made.push_back(row(R"(Apple Music WebView load error: (.*))", "ui.coreAppleMusicWebViewLoadError",
                           {QStringLiteral("detail")}));
        // Matches these three words alone; a longer line that begins with them does not match this
        // row.
        made.push_back(row(R"(Apple Music error)", "ui.coreAppleMusicError"));
        // The compact overlay's window and link.
        made.push_back(row(R"(Could not open Compact Overlay: (.*))", "ui.coreCompactOverlayOpenFailed",
                           {QStringLiteral("detail")}));
        made.push_back(row(R"(Compact Overlay disconnected unexpectedly\.)", "ui.coreCompactOverlayDisconnected"));
        made.push_back(row(R"(Multi-window runtime is unavailable in this build\.)", "ui.coreCompactOverlayNoWindows"));
        // Signing in.
        made.push_back(row(R"(Could not open your browser for Google sign in\.)", "ui.coreAuthBrowserNotOpened"));
        made.push_back(row(R"(Could not open your browser: (.*))", "ui.coreAuthBrowserOpenFailed", {QStringLiteral("detail")}));
        made.push_back(row(R"(The Compact Overlay window was created but its UI surface did not connect\. Restart Lumora and )"
                           R"(try again; if it keeps happening, reinstall Lumora\.)",
                           "ui.coreCompactOverlayNoSurface"));
        made.push_back(row(R"(Compact Overlay IPC failed: (.*))", "ui.coreCompactOverlayIpcFailed", {QStringLiteral("detail")}));
        // The desktop updates.
        made.push_back(row(R"(Could not refresh the update status\. The previously confirmed update policy is still in effect\.)",
                           "ui.coreUpdateRefreshFailed"));
        made.push_back(row(R"(No update destination is configured in this desktop build for the current installation source\.)",
                           "ui.coreUpdateNoDestination"));
        made.push_back(row(R"(Windows could not open the update destination\.)", "ui.coreUpdateOpenFailed"));
        made.push_back(row(R"(The downloaded installer has changed\. Download it again\.)", "ui.coreUpdateInstallerChanged"));
        made.push_back(row(R"(The application exit handler is not available\.)", "ui.coreUpdateNoExitHandler"));
        made.push_back(row(R"(Windows could not start the installer\.)", "ui.coreUpdateInstallerStartFailed"));
        made.push_back(row(R"(Installer download failed \((\d+)\)\.)", "ui.coreUpdateDownloadFailed", {QStringLiteral("status")}));
        made.push_back(row(R"(Installer download was interrupted\.)", "ui.coreUpdateDownloadInterrupted"));
        made.push_back(row(R"(Installer integrity check failed \(SHA-256\)\.)", "ui.coreUpdateIntegrityFailed"));
        made.push_back(row(R"(No installer is attached to this direct release\.)", "ui.coreUpdateNoInstaller"));
        // AI summaries: a failed generation by its code (the service's words
        // for a code it knows, its generic failure for any other), and a
        // settings write the disk refused.
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_UNAUTHORIZED\): .*)",
                           "ui.signInToYourLumoraAccountTo_8d6646"));
        // The words after the code are matched but not captured, so the translation replaces them
        // entirely. The parenthesis after the class name also keeps lineText() from stripping the
        // name as a class prefix, which leaves the code here to be matched.
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_NETWORK_FAILURE\): .*)",
                           "ui.couldNotReachTheLumoraAISummary_41dc60"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_TIMEOUT\): .*)", "ui.aiSummaryTookTooLongToRespond_829fd7"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_INVALID_RESPONSE\): .*)",
                           "ui.lumoraAISummaryReturnedAnInvalidResponse_395299"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_OPENAI_NOT_CONFIGURED\): .*)",
                           "ui.openAIIsNotConfiguredOnTheLumoraServer_5b20d4"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_PROVIDER_RATE_LIMITED\): .*)",
                           "ui.openAIIsTemporarilyRateLimited_8e41c2"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_PROVIDER_TIMEOUT\): .*)",
                           "ui.openAITookTooLongToGenerateTheSummary_a93f05"));
        made.push_back(row(R"(SummaryGenerationException\(AI_SUMMARY_PROVIDER_AUTH_FAILED\): .*)",
                           "ui.theLumoraServerCouldNotAuthenticateWithOpenAI_27d6b8"));
        // Accepts whatever code stands between the parentheses, so it must follow the rows for
        // known codes; placed above them it would give them all the generic text.
        made.push_back(row(R"(SummaryGenerationException\([^)]*\): .*)", "ui.lumoraAISummaryRequestFailed_3c1e7a"));
        made.push_back(row(R"(AI Summary generation failed\.)", "ui.aiSummaryGenerationFailed_64c0e9"));
        made.push_back(row(R"(Could not save AI Summary settings: (.*))", "ui.couldNotSaveAISummarySettings_d17b3a",
                           {QStringLiteral("detail")}));
        // The moderation service's client.
        made.push_back(row(R"(Could not load moderation settings\.)", "ui.couldNotLoadModerationSettings_afb31e"));
        made.push_back(row(R"(The moderation action could not be completed\.)",
                           "ui.theModerationActionCouldNotBeCompleted_7601cf"));
        made.push_back(row(R"(The moderation service did not answer in time\.)", "ui.coreModerationTimedOut"));
        made.push_back(row(R"(Moderation request failed \((\d+)\)\.)", "ui.coreModerationRequestFailed",
                           {QStringLiteral("status")}));
        // Updates.
        made.push_back(row(R"(Installer size does not match release metadata\.)", "ui.coreUpdateSizeMismatch"));
        made.push_back(row(R"(Installer download exceeds expected size\.)", "ui.coreUpdateTooLarge"));
        made.push_back(row(R"(The installer download timed out\.)", "ui.coreUpdateDownloadTimedOut"));
        made.push_back(row(R"(Desktop release check failed \((\d+)\)\.)", "ui.coreReleaseCheckFailed", {QStringLiteral("status")}));
        made.push_back(row(R"(Invalid desktop release response\.)", "ui.coreReleaseCheckInvalid"));
        made.push_back(row(R"(The desktop release check timed out\.)", "ui.coreReleaseCheckTimedOut"));
        made.push_back(row(R"(Could not prepare the download folder: (.*))", "ui.coreDownloadFolderFailed",
                           {QStringLiteral("detail")}));
        // The path runs up to the last full stop, which is left out: "Could not move the installer
        // to C:\Temp\setup.exe." gives "C:\Temp\setup.exe", with the dot inside the name kept.
        made.push_back(row(R"(Could not move the installer to (.+)\.)", "ui.coreInstallerMoveFailed", {QStringLiteral("path")}));
        // A start that could not write its data folder, with what to do.
        made.push_back(row(R"(The data folder (.+) has no room left\.)", "ui.coreDataFolderFull", {QStringLiteral("path")}));
        // Shares its opening words with the row above; only the ending decides which of the two
        // applies, so their order is free.
        made.push_back(row(R"(The data folder (.+) cannot be written\.)", "ui.coreDataFolderNotWritable",
                           {QStringLiteral("path")}));
        // Speech that the sound output could not play.
        made.push_back(row(R"(Audio playback failed: (.*))", "ui.coreAudioPlaybackFailed", {QStringLiteral("detail")}));
        // A full disk, as SQLite and a checked file save word it, with what to do.
        made.push_back(row(R"(database or disk is full|No space left on device)", "ui.coreDiskFull"));
        // Any file the program writes; the path ends at the first ": ". A
        // settings file is named by its settings (see lineText).
        made.push_back(row(R"(Could not write (.+?): (.*))", "ui.coreFileWriteFailed",
                           {QStringLiteral("path"), QStringLiteral("detail")}));
        return made;
    }();
    return rows;
}

// Starts with a space, so chopping it off leaves the failure before it without a trailing blank
// and still able to match its row.
const QString exhaustedSuffix = QStringLiteral(" Automatic reconnect attempts were exhausted.");

// Translates one line and calls itself for the parts it takes off. Each inner call gets a strictly
// shorter string, since a suffix, a prefix or a row's fixed words have been removed, so the
// recursion ends. The line is taken by value because the prefix is cut from it in place.
QString lineText(const Translator &translator, QString line)
{
    // The class prefix of an exception's text form ("Bad state: ") is for the
    // log; the streamer reads the failure's own words.
    static const QRegularExpression classPrefix(QStringLiteral(
        R"(^(Bad state|Type error|Unsupported operation|Invalid argument\(s\)|[A-Z][A-Za-z]*(Exception|Error)): )"));
    // Removes one prefix at the start of the line: "SocketException: Connection refused" becomes
    // "Connection refused". The cut holds for everything below, even when no translation is found.
    line.remove(classPrefix);
    // Checked before the table, because a row ending in (.*) would otherwise take this sentence
    // into its detail. The failure and the sentence are translated separately and joined with a
    // space.
    if (line.endsWith(exhaustedSuffix)) {
        return lineText(translator, line.chopped(exhaustedSuffix.size())) + QLatin1Char(' ')
               + translator.text(QStringLiteral("ui.coreReconnectExhausted"));
    }
    // "YouTube: <failure>" as the status line names the failing platform.
    static const QRegularExpression platformPrefix(
        QRegularExpression::anchoredPattern(QStringLiteral("(Twitch|YouTube|TikTok|Kick): (.+)")),
        QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch prefixed = platformPrefix.match(line); prefixed.hasMatch()) {
        const QString rest = prefixed.captured(2);
        const QString shown = lineText(translator, rest);
        // The platform name is kept untranslated in front of a translated rest: "YouTube: YouTube
        // authorization needs to be renewed." keeps "YouTube: " and translates what follows. If
        // the rest comes back unchanged, the line goes on whole, with its platform name, to the
        // table and the service texts.
        if (shown != rest)
            return prefixed.captured(1) + QStringLiteral(": ") + shown;
    }
    for (const MessageRow &message : messageRows()) {
        const QRegularExpressionMatch match = message.pattern.match(line);
        if (!match.hasMatch())
            continue;
        QHash<QString, QString> values;
        for (qsizetype index = 0; index < message.arguments.size(); ++index) {
            const QString &name = message.arguments[index];
            // Group 0 is the whole match, so the values start at group 1.
            const QString value = match.captured(int(index) + 1).trimmed();
            // Only a detail is translated again; numbers, paths and names go in as captured.
            // "Could not start a new session: Could not write C:\a.json: No space left on device"
            // passes through three rows: the session text holds the write failure, which holds the
            // disk-full text. The path stops at a colon followed by a space, so the one after the
            // drive letter does not end it.
            values.insert(name, name == QLatin1String("detail") ? lineText(translator, value) : value);
        }
        // The pattern alone cannot tell a settings file from another file, so the choice is made
        // here from the captured path. The setting's text is added beside path and detail, and a
        // different key is used.
        if (message.key == QLatin1String("ui.coreFileWriteFailed") && hasSettingsFileText(values.value(QStringLiteral("path")))) {
            values.insert(QStringLiteral("setting"), settingsFileText(translator, values.value(QStringLiteral("path"))));
            return translator.text(QStringLiteral("ui.coreSettingsWriteFailed"), values);
        }
        return translator.text(message.key, values);
    }
    // Receives the line without its class prefix, not the text as it came in.
    return serviceFailureText(translator, line);
}

} // namespace

// Each line is translated on its own, so the number and order of lines stay the same as far as the
// translations hold no line breaks, and blank lines keep their place. A detail therefore ends at
// its line's end: in "Audio playback failed: a" followed by a line "b", only "a" is the detail and
// "b" is looked up separately.
QString coreMessageText(const Translator &translator, const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = lineText(translator, line);
    return lines.join(QLatin1Char('\n'));
}
