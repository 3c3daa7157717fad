/*
 * Turns an error report of the connector service into an exception that carries a stable code and
 * a text for the streamer. The checks run in order and the first match wins. Some compare only the
 * code, others also look for known phrases in the message and debug text, so a vague code can
 * still end in a precise result. A report that matches nothing keeps its own code and gets a
 * general text.
 */
#include "features/tiktok/domain/tiktok_connection_exception.h"

#include "ui/localization/translator.h"

#include <initializer_list>

namespace {

// The comparison is case-sensitive, so the caller must pass lower-case text and lower-case
// needles.
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

} // namespace

TikTokConnectionException TikTokConnectionException::fromConnector(const QString &code,
                                                                   const std::optional<QString> &debugMessage,
                                                                   const QString &message, const Translator &translator)
{
    QString search = message;
    // The space keeps the last word of the message from fusing with the first word of the debug
    // text.
    if (debugMessage)
        search += QLatin1Char(' ') + *debugMessage;
    search = search.toLower();
    const auto translated = [&](const char *key) { return translator.translate(QString::fromLatin1(key)); };

    // Phrases outrank the given code here: a rate-limit code whose message says "not live" is
    // reported as TIKTOK_LIVE_OFFLINE.
    if (code == u"TIKTOK_LIVE_OFFLINE"
        || containsAny(search, {"isn't online", "is not online", "not online", "not live", "offline"})) {
        return {QStringLiteral("TIKTOK_LIVE_OFFLINE"), translated("ui.thisTikTokAccountIsNotLIVERight_162ace")};
    }
    if (code == u"TIKTOK_EULER_FALLBACK_UNAVAILABLE") {
        return {code, QStringLiteral("TikTok could not resolve this LIVE from the production connector. Check the "
                                     "connector API key or proxy configuration, then try again.")};
    }
    if (code == u"TIKTOK_LIVE_NOT_DISCOVERABLE"
        || containsAny(search, {"fetchisliveerror", "failed to retrieve room_id", "failed to retrieve room id",
                                "user_not_found", "19881007", "404000"})) {
        return {QStringLiteral("TIKTOK_LIVE_NOT_DISCOVERABLE"),
                translated("ui.tiktokCouldNotResolveThisLIVERight_8fbee5")};
    }
    if (code == u"TIKTOK_USER_NOT_FOUND")
        return {code, translated("ui.tiktokCouldNotFindThatUsernameCheck_4443bd")};
    if (code == u"TIKTOK_RATE_LIMITED")
        return {code, translated("ui.tiktokIsTemporarilyLimitingConnectionAttemptsWait_4e3533")};
    if (code == u"TIKTOK_CONNECT_TIMEOUT")
        return {code, translated("ui.tiktokTookTooLongToAnswerTry_dee883")};
    // "403" alone is too general to identify this failure, so the text must mention the available
    // gifts as well.
    if (code == u"TIKTOK_GIFT_METADATA_FAILED" || (search.contains(u"available gifts") && search.contains(u"403"))) {
        return {QStringLiteral("TIKTOK_GIFT_METADATA_FAILED"),
                QStringLiteral("TikTok rejected optional gift metadata while connecting. Lumora can connect without "
                               "that metadata; restart the connector with the updated defaults.")};
    }
    return {code, translated("ui.lumoraCouldNotConnectToTikTokLIVE_9094ee")};
}
