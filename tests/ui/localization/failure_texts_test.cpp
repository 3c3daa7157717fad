/*
 * Checks how English failure messages and event types come out as texts for a reader, using a
 * Russian localization and, for the core's messages, an English one beside it. Most expectations
 * are built from the localization itself: the test looks up a key, fills in its values and
 * compares the result with what the function under test returns, so a reworded translation does
 * not break them. A few literal phrases pin the actual wording. Each localization works on its own
 * temporary folder and is initialized before a text is asked of it.
 */
#include "ui/localization/lumora_localization.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/service_failure_text.h"
#include "ui/localization/unified_event_type_text.h"
#include "core/common/enum_names.h"
#include "core/events/domain/unified_event_type_label.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A Russian localization that is ready once declared. The member order matters: members are built
// in declaration order, so the folder exists when its path is handed to the localization, and they
// are destroyed in reverse, so the localization is gone before the folder is deleted.
struct Russian {
    Russian() { localization.initialize(); }
    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("ru")};
};

// Runs each refusal through serviceFailureText and compares it with the text of the expected key.
// The rows show that letter case, outer spaces and a closing period do not count (" Not Found. "
// ends up where "Not found" does), and that several refusals may share one text, as Service
// Unavailable and Bad Gateway do.
TEST(ServiceFailureText, ABareRefusalSaysWhatToDoInTheStreamersLanguage)
{
    Russian russian;
    const LumoraLocalization &texts = russian.localization;
    struct Row {
        const char *failure;
        const char *key;
    };
    const Row rows[] = {
        {"Not found", "ui.serviceFailureNotFound"},
        {" Not Found. ", "ui.serviceFailureNotFound"},
        {"Unauthorized", "ui.serviceFailureSignIn"},
        {"Forbidden", "ui.serviceFailureForbidden"},
        {"Too Many Requests", "ui.serviceFailureTooManyRequests"},
        {"Service Unavailable", "ui.serviceFailureUnavailable"},
        {"Bad Gateway", "ui.serviceFailureUnavailable"},
        {"Bad Request", "ui.serviceFailureRejected"},
    };
    for (const Row &row : rows) {
        const QString shown = serviceFailureText(texts, QString::fromLatin1(row.failure));
        EXPECT_EQ(shown, texts.text(QString::fromLatin1(row.key))) << row.failure;
        // If both sides fell back to the bare key, the comparison above would still pass; this one
        // would not.
        EXPECT_NE(shown, QString::fromLatin1(row.key)) << "the text exists: " << row.key;
    }
    // A failure that says what happened stays as it is.
    const QString said = QStringLiteral("Twitch did not accept the chat subscription: Not found");
    // The refusal at the end of the message must not trigger the short text. Replacing the whole
    // message because it ends in "Not found" would lose what was refused.
    EXPECT_EQ(serviceFailureText(texts, said), said);
}

// Walks the enum's values, so a new event type that enumValues lists is checked without an edit
// here. English is read straight from the asset, Russian through the reader's own lookup.
TEST(UnifiedEventTypeText, EveryEventTypeHasALabelInEveryLanguage)
{
    Russian russian;
    for (UnifiedEventType type : enumValues<UnifiedEventType>()) {
        const QString key = unifiedEventTypeLabelKey(type);
        // An absent key gives an empty string here, so a type without an English entry fails the
        // comparison with its label.
        const QString english = LumoraLocalization::loadAsset(QStringLiteral("en")).value(key);
        EXPECT_EQ(english, unifiedEventTypeLabel(type)) << "the English label is the stored one: " << key.toStdString();
        const QString shown = unifiedEventTypeText(russian.localization, type);
        EXPECT_NE(shown, key) << key.toStdString();
    }
    // The loop shows only that the Russian text is not the key, which an English text would
    // satisfy too. This fixed phrase shows that Russian really arrives.
    EXPECT_EQ(unifiedEventTypeText(russian.localization, UnifiedEventType::streamOnline), QStringLiteral("Стрим в эфире"));
}

// Feeds coreMessageText with the core's English messages, first whole and then part by part:
// platform prefix, exception class, status, path and detail. A message may combine several of
// these, and the later cases show how they are treated together.
TEST(CoreMessageText, TheCoresEnglishTextsReadInTheStreamersLanguageWithTheirDetail)
{
    // The English reader gets its own folder, declared before the localization that uses its path,
    // for the same lifetime reason as in the Russian fixture.
    QTemporaryDir englishDirectory;
    LumoraLocalization english{englishDirectory.path(), QStringLiteral("en")};
    english.initialize();
    Russian russian;
    const LumoraLocalization &texts = russian.localization;
    // English readers see the core's own words.
    for (const char *text : {"YouTube live chat transport closed unexpectedly.",
                             "Start or connect to a live stream before adding a marker.",
                             "YouTube: Link YouTube before connecting.",
                             "Could not switch YouTube broadcast: timed out",
                             "Twitch revoked channel.follow (authorization_revoked).",
                             "YouTube is temporarily unavailable (503). Lumora will retry the live chat connection.",
                             "Compact Overlay disconnected unexpectedly.",
                             "Could not open Compact Overlay: Multi-window runtime is unavailable in this build.",
                             "Could not refresh the update status. The previously confirmed update policy is still in "
                             "effect.",
                             "No update destination is configured in this desktop build for the current installation "
                             "source.",
                             "Windows could not open the update destination.",
                             "Windows could not start the installer.",
                             "Installer download failed (500).",
                             "Installer integrity check failed (SHA-256).",
                             "Installer size does not match release metadata.",
                             "The installer download timed out.",
                             "Desktop release check failed (502).",
                             "Invalid desktop release response.",
                             "The desktop release check timed out.",
                             "Could not prepare the download folder: Permission denied",
                             "Could not move the installer to /home/ann/Downloads/Lumora-2.1.0.exe.",
                             "Apple Music WebView load error: net::ERR_NAME_NOT_RESOLVED",
                             "Apple Music error",
                             "Could not open your browser for Google sign in.",
                             "Could not open your browser: Store locked",
                             "Audio playback failed: audio output initialization failed"}) {
        const QString core = QString::fromUtf8(text);
        // For the English reader the message must come back letter for letter, values such as 503
        // or a path included. The core's wording and the English texts therefore have to be
        // changed together.
        EXPECT_EQ(coreMessageText(english, core), core);
        // Shows only that the Russian reader gets something other than the English. Which text it
        // is gets checked further down for chosen messages.
        EXPECT_NE(coreMessageText(texts, core), core) << text;
    }
    // The detail is kept (and translated when it is itself known); the platform stays in front.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("YouTube: YouTube live chat transport failed: Not found")),
              QStringLiteral("YouTube: ")
                  + texts.text(QStringLiteral("ui.coreYouTubeChatFailed"),
                               {{QStringLiteral("detail"), texts.text(QStringLiteral("ui.serviceFailureNotFound"))}}));
    // Several sentences arrive in one message here. Looking at the end alone proves that the
    // closing remark about exhausted attempts is translated too, whatever the wording before it.
    EXPECT_TRUE(coreMessageText(texts, QStringLiteral("YouTube is temporarily unavailable (502). Lumora will retry the "
                                                      "live chat connection. Automatic reconnect attempts were exhausted."))
                    .endsWith(texts.text(QStringLiteral("ui.coreReconnectExhausted"))));
    // A failing sound output reads without the error's class and names no system.
    EXPECT_EQ(coreMessageText(english, QStringLiteral("Bad state: Audio playback failed: audio output initialization failed")),
              QStringLiteral("Audio playback failed: audio output initialization failed"));
    // A service without Apple Music's status (404) is no connection problem; a failing one (503) may be.
    const LumoraLocalization *const readers[] = {&english, &texts};
    // Both languages must make the same choice between the two status texts, since that choice
    // depends on the number and not on the reader.
    for (const LumoraLocalization *reader : readers) {
        const QString missing = coreMessageText(*reader, QStringLiteral("Apple Music status failed (404)."));
        EXPECT_EQ(missing, reader->text(QStringLiteral("ui.coreAppleMusicStatusNotOffered"), {{QStringLiteral("status"), QStringLiteral("404")}}));
        // Should the two keys ever carry the same words, the check above could no longer tell
        // which was chosen; this one fails then.
        EXPECT_NE(missing, reader->text(QStringLiteral("ui.coreAppleMusicStatusFailed"), {{QStringLiteral("status"), QStringLiteral("404")}}));
        // The expected text comes from the same template as the actual one, so a template that
        // lost its {status} would still match itself. Searching for the number catches that.
        EXPECT_TRUE(missing.contains(QStringLiteral("404")));
    }
    // The counterpart to 404: with 503 the English text does bring up the connection.
    EXPECT_TRUE(coreMessageText(english, QStringLiteral("Apple Music status failed (503).")).contains(QStringLiteral("internet connection")));
    // The compact overlay's failure reads wholly in Russian, its cause too.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Could not open Compact Overlay: Bad state: Multi-window runtime is "
                                                    "unavailable in this build.")),
              texts.text(QStringLiteral("ui.coreCompactOverlayOpenFailed"),
                         {{QStringLiteral("detail"), texts.text(QStringLiteral("ui.coreCompactOverlayNoWindows"))}}));
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Compact Overlay disconnected unexpectedly.")),
              QStringLiteral("Компактный оверлей неожиданно отключился."));
    // A file's path is kept whole, and the failure after it is the detail.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Could not write /tmp/a b.part: Bad state: Unauthorized")),
              texts.text(QStringLiteral("ui.coreFileWriteFailed"),
                         {{QStringLiteral("path"), QStringLiteral("/tmp/a b.part")},
                          {QStringLiteral("detail"), coreMessageText(texts, QStringLiteral("Unauthorized"))}}));
    // A full disk reads the same however the store words it; the platform stays in front.
    const QString diskFull = texts.text(QStringLiteral("ui.coreDiskFull"));
    // "database or disk is full" and, below, "No space left on device" must both lead to
    // ui.coreDiskFull, whether the wording stands alone, after a platform name or as a detail.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("YouTube: database or disk is full")), QStringLiteral("YouTube: ") + diskFull);
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("database or disk is full")), diskFull);
    // Several rules meet in one message: "Bad state: " is dropped, /tmp/Lumora.exe.part is kept as
    // the path, and the rest becomes the disk-full text as the detail.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Bad state: Could not write /tmp/Lumora.exe.part: No space left on device")),
              texts.text(QStringLiteral("ui.coreFileWriteFailed"),
                         {{QStringLiteral("path"), QStringLiteral("/tmp/Lumora.exe.part")}, {QStringLiteral("detail"), diskFull}}));
    // A settings file is named by its settings, in the streamer's language; a
    // path that only ends in such a name is still a path.
    const QString theme = coreMessageText(texts, QStringLiteral("Could not write ui_preferences.json: No space left on device"));
    // The bare file name ui_preferences.json selects another template than a path does: it takes a
    // {setting}, filled with the localized name of those settings, in place of a {path}.
    EXPECT_EQ(theme, texts.text(QStringLiteral("ui.coreSettingsWriteFailed"),
                                {{QStringLiteral("setting"), texts.text(QStringLiteral("ui.appearance_41def7"))},
                                 {QStringLiteral("detail"), diskFull}}));
    // Checks the finished sentence as well, since a template without {setting} would pass the
    // comparison above on both sides.
    EXPECT_TRUE(theme.contains(QStringLiteral("Оформление"))) << theme.toStdString();
    EXPECT_FALSE(theme.contains(QStringLiteral("ui_preferences.json"))) << theme.toStdString();
    // With a folder in front, the same file name is treated as an ordinary path and must appear in
    // full.
    EXPECT_TRUE(coreMessageText(texts, QStringLiteral("Could not write /tmp/ui_preferences.json: No space left on device"))
                    .contains(QStringLiteral("/tmp/ui_preferences.json")));
    // A start that could not write its data folder says which folder and what to do.
    for (const LumoraLocalization *reader : readers) {
        // The path holds a colon followed by a space on purpose. The same two characters separate
        // prefixes and details in other messages, so this shows that the path is not cut at
        // "Lumora: Desk".
        const QString path = QStringLiteral("/home/ann/.local/share/Lumora: Desk");
        EXPECT_EQ(coreMessageText(*reader, QStringLiteral("Bad state: The data folder %1 has no room left.").arg(path)),
                  reader->text(QStringLiteral("ui.coreDataFolderFull"), {{QStringLiteral("path"), path}}));
        // Comes without the "Bad state: " prefix that the case above carries, so the data folder
        // messages are covered in both forms.
        EXPECT_EQ(coreMessageText(*reader, QStringLiteral("The data folder %1 cannot be written.").arg(path)),
                  reader->text(QStringLiteral("ui.coreDataFolderNotWritable"), {{QStringLiteral("path"), path}}));
        // A template without {path} would still equal itself in the comparisons above, so the path
        // is looked for in the texts directly.
        EXPECT_TRUE(reader->text(QStringLiteral("ui.coreDataFolderNotWritable"), {{QStringLiteral("path"), path}}).contains(path));
        EXPECT_TRUE(reader->text(QStringLiteral("ui.coreDataFolderFull"), {{QStringLiteral("path"), path}}).contains(path));
    }
    // Makes sure that the Russian text is not merely a copy of the English one, which the
    // comparisons against each reader's own text would accept.
    EXPECT_NE(coreMessageText(texts, QStringLiteral("The data folder /data has no room left.")),
              coreMessageText(english, QStringLiteral("The data folder /data has no room left.")));
    // No exception's class prefix reaches the streamer, at the start or in a detail.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Bad state: Apple Music status failed (503).")),
              texts.text(QStringLiteral("ui.coreAppleMusicStatusFailed"), {{QStringLiteral("status"), QStringLiteral("503")}}));
    // The class prefix sits in the middle here, in front of the detail. It must go while the words
    // on both sides of it stay.
    EXPECT_EQ(coreMessageText(english, QStringLiteral("Twitch connected, but optional EventSub setup failed: Bad state: "
                                                      "socket closed")),
              QStringLiteral("Twitch connected, but optional EventSub setup failed: socket closed"));
    // Removing the prefix is not limited to "Bad state": a FormatException loses its class name
    // too, and the sentence after it stays unchanged.
    EXPECT_EQ(coreMessageText(english, QStringLiteral("FormatException: The Kick answer is not a JSON object.")),
              QStringLiteral("The Kick answer is not a JSON object."));
    // Lines are translated one by one; a text the table does not know is left as it is.
    EXPECT_EQ(coreMessageText(texts, QStringLiteral("Unauthorized\nThe notes file could not be read.")),
              texts.text(QStringLiteral("ui.serviceFailureSignIn")) + QStringLiteral("\nThe notes file could not be read."));
}

} // namespace
