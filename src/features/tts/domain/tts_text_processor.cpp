/*
 * Cleans a chat message for speech and then wraps it in the streamer's template. processMessage
 * joins the fragments, hides links behind a marker and runs the optional cleaning steps in a fixed
 * order; the render methods take its result as their message, clean the speaker's name and fill
 * the template. The character steps work on code points taken from UTF-16 and written back, so a
 * surrogate pair is judged as one character. Settings come in with each call.
 */
#include "features/tts/domain/tts_text_processor.h"

#include "core/common/well_formed_unicode.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Stands for a link while a message is processed, so that the letter, emoji
// and punctuation steps cannot change it. Private-use code points never come
// from a platform's own text in this position: they are put back before the
// special-character step.
const QString linkMarker = QStringLiteral(u"\uE000\uE001\uE002");

QString spacedLinkMarker() { return QLatin1Char(' ') + linkMarker + QLatin1Char(' '); }

// Code points, where a lone surrogate counts as itself.
std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> result;
    result.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // The bound is tested before text[i + 1] is read, so a high surrogate at the very end
        // falls through as itself.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            result.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // The low half is already used: D83D DE00 gives the single entry 1F600.
            ++i;
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

void append(QString &out, char32_t codePoint)
{
    if (codePoint > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(codePoint)));
        out.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        out.append(QChar(static_cast<char16_t>(codePoint)));
    }
}

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Fixed ranges for Latin, Greek, Cyrillic, kana, CJK ideographs and Hangul syllables. Whatever
// lies outside counts as a non-letter in collapseRepeatedLetters, removeSpecialCharacters and
// speechSafeName.
bool isLetter(char32_t c)
{
    return inRange(c, 0x41, 0x5A) || inRange(c, 0x61, 0x7A) || inRange(c, 0xC0, 0x24F) || inRange(c, 0x370, 0x3FF)
           || inRange(c, 0x400, 0x52F) || inRange(c, 0x3040, 0x30FF) || inRange(c, 0x3400, 0x9FFF)
           || inRange(c, 0xAC00, 0xD7AF);
}

bool isDigit(char32_t c)
{
    return inRange(c, 0x30, 0x39) || inRange(c, 0x660, 0x669) || inRange(c, 0x6F0, 0x6F9) || inRange(c, 0xFF10, 0xFF19);
}

// Lets removeSpecialCharacters keep an accent written as its own code point, such as e followed by
// U+0301.
bool isCombiningMark(char32_t c)
{
    return inRange(c, 0x300, 0x36F) || inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF)
           || inRange(c, 0x20D0, 0x20FF) || inRange(c, 0xFE20, 0xFE2F);
}

bool isBlank(char32_t c)
{
    return inRange(c, 0x09, 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || inRange(c, 0x2000, 0x200A)
           || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Also covers the parts that join or style emoji, such as the joiner 200D and the selector FE0F,
// so that removing a sequence leaves no invisible remainder. Digits are absent because they are
// also plain text; removeEmoji handles their keycaps.
bool isEmoji(char32_t c)
{
    if (inRange(c, 0x1F1E6, 0x1F1FF) || inRange(c, 0x1F300, 0x1FAFF) || inRange(c, 0x2600, 0x27BF)
        || inRange(c, 0x2300, 0x23FF) || inRange(c, 0x2B00, 0x2BFF) || inRange(c, 0xE0020, 0xE007F))
        return true;
    switch (c) {
    case 0xA9: case 0xAE: case 0x200D: case 0x203C: case 0x2049: case 0x20E3: case 0x2122: case 0x2139:
    case 0x3030: case 0x303D: case 0x3297: case 0x3299: case 0xFE0E: case 0xFE0F:
        return true;
    default:
        return false;
    }
}

QString normalizeWhitespace(const QString &text) { return text.simplified(); }

} // namespace

// A placeholder such as "[ссылка]" is restored before the special-character step, which then takes
// its brackets away and leaves "ссылка".
QString TtsTextProcessor::processMessage(const ChatMessagePayload &payload, const TtsTextSettings &settings) const
{
    const QString placeholder = urlPlaceholder();
    // 1. Assemble the fragments; links stand as the marker.
    QString buffer;
    bool emoteTaken = false;
    for (const ChatFragmentPtr &fragment : payload.effectiveFragments()) {
        if (const auto *text = fragmentAs<ChatTextFragment>(fragment)) {
            buffer += _sanitizer.sanitize(ensureWellFormedUnicode(text->text())).replace(placeholder, spacedLinkMarker());
        } else if (fragmentAs<ChatLinkFragment>(fragment)) {
            buffer += spacedLinkMarker();
        } else {
            QString token;
            if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment))
                token = emote->code();
            else if (const auto *image = fragmentAs<ChatImageFragment>(fragment))
                token = image->altText();
            else
                continue;
            // Emotes and images share both settings and the one slot: with first-only on, an image
            // after an emote is skipped.
            if (!settings.speakPlatformEmotes() || (settings.speakOnlyFirstPlatformEmote() && emoteTaken))
                continue;
            // Set before the token is cleaned, so one that turns out empty still uses the slot.
            emoteTaken = true;
            const QString speakable = speakableToken(token);
            if (!speakable.isEmpty())
                buffer += QLatin1Char(' ') + speakable + QLatin1Char(' ');
        }
    }
    // 2. Addresses split over fragments are caught here.
    QString text = _sanitizer.sanitize(ensureWellFormedUnicode(buffer)).replace(placeholder, spacedLinkMarker());
    // 3.-5.
    if (!settings.speakEmoji())
        text = removeEmoji(text);
    if (settings.collapseRepeatedLetters())
        text = collapseRepeatedLetters(text, settings.maxRepeatedLetters());
    if (settings.normalizePunctuation())
        text = shortenPunctuation(text, settings.maxPunctuationRunLength());
    // 6.
    text = normalizeWhitespace(text).replace(linkMarker, placeholder);
    // 7.
    if (settings.removeSpecialCharacters())
        text = removeSpecialCharacters(text);
    // 8.
    return ensureWellFormedUnicode(normalizeWhitespace(text)).remove(QLatin1Char('@'));
}

QString TtsTextProcessor::renderUtterance(bool followUp, StreamPlatform platform, const QString &message,
                                          const TtsTextSettings &settings, const ResolvedPlatformUser &user) const
{
    return renderUtteranceForIdentity(followUp, user.displayName(), displayLabel(platform), message, settings);
}

QString TtsTextProcessor::renderUtteranceForIdentity(bool followUp, const QString &displayName,
                                                     const QString &platformLabel, const QString &message,
                                                     const TtsTextSettings &settings) const
{
    const QString spokenMessage = normalizeWhitespace(speechSafeText(message));
    // An empty result means there is nothing to speak, whatever the template holds.
    if (spokenMessage.isEmpty())
        return {};
    if (followUp && settings.skipTemplateForConsecutiveUser())
        return spokenMessage;
    QString templateText = ensureWellFormedUnicode(settings.templateText());
    if (templateText.trimmed().isEmpty())
        templateText = TtsTextSettings::defaultTemplate();

    // Any letter case matches, hence the toLower on the key below; other braces stay as literal
    // text.
    static const QRegularExpression token(QStringLiteral(R"(\{(name|message|platform)\})"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString name = speechSafeName(displayName);
    const QString platform = speechSafeText(platformLabel).trimmed();
    // One pass, so a replacement is never searched for tokens again.
    QString rendered;
    qsizetype last = 0;
    auto matches = token.globalMatch(templateText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        rendered += templateText.mid(last, match.capturedStart() - last);
        const QString key = match.captured(1).toLower();
        rendered += key == QLatin1String("name") ? name : key == QLatin1String("message") ? spokenMessage : platform;
        last = match.capturedEnd();
    }
    rendered += templateText.mid(last);
    const QString result = normalizeWhitespace(speechSafeText(rendered));
    // A template of "@" alone renders to nothing after cleaning; the message is then spoken
    // without it.
    return result.isEmpty() ? spokenMessage : result;
}

QString TtsTextProcessor::speakableToken(const QString &code)
{
    QString token = ensureWellFormedUnicode(code).trimmed();
    // The length test keeps a lone ":" from serving as both ends. ":pog_champ:" loses its colons
    // here and becomes "pog champ" below; one pair is removed at most.
    if (token.size() > 1 && token.startsWith(QLatin1Char(':')) && token.endsWith(QLatin1Char(':')))
        token = token.mid(1, token.size() - 2);
    else if (token.size() > 1 && token.startsWith(QLatin1Char('[')) && token.endsWith(QLatin1Char(']')))
        token = token.mid(1, token.size() - 2);
    return token.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

QString TtsTextProcessor::removeEmoji(const QString &text)
{
    const std::vector<char32_t> points = codePoints(text);
    QString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        // A keycap is a digit, # or * with an optional FE0F and then 20E3. Without this look-ahead
        // the base would stay behind in the text; a digit without 20E3 falls through and is kept.
        if (inRange(c, 0x30, 0x39) || c == U'#' || c == U'*') {
            std::size_t next = i + 1;
            if (next < points.size() && points[next] == 0xFE0F)
                ++next;
            if (next < points.size() && points[next] == 0x20E3) {
                i = next; // the keycap goes with its base
                continue;
            }
        }
        if (!isEmoji(c))
            append(out, c);
    }
    return out;
}

QString TtsTextProcessor::collapseRepeatedLetters(const QString &text, int limit)
{
    QString out;
    out.reserve(text.size());
    std::optional<char32_t> previous;
    int run = 0;
    for (const char32_t c : codePoints(text)) {
        // With limit 2, "sooo" becomes "soo". The comparison is by exact code point, so "Oo" is no
        // run, and an empty previous never equals the first character.
        if (isLetter(c) && previous == c) {
            ++run;
            if (run <= limit)
                append(out, c);
        } else {
            // The first letter of a run is written whatever the limit.
            run = 1;
            append(out, c);
        }
        previous = c;
    }
    return out;
}

QString TtsTextProcessor::shortenPunctuation(const QString &text, int limit)
{
    QString out;
    out.reserve(text.size());
    // Distinct marks in order of first appearance, with their counts.
    std::vector<std::pair<char32_t, int>> cluster;
    auto flush = [&] {
        for (const auto &[mark, count] : cluster)
            out += QString(std::min(count, limit), QChar(static_cast<char16_t>(mark)));
        cluster.clear();
    };
    for (const char32_t c : codePoints(text)) {
        if (c == U'!' || c == U'?') {
            auto it = std::find_if(cluster.begin(), cluster.end(), [c](const auto &entry) { return entry.first == c; });
            if (it == cluster.end())
                cluster.emplace_back(c, 1);
            else
                ++it->second;
            continue;
        }
        flush();
        append(out, c);
    }
    // Marks at the very end have no following character to trigger the flush.
    flush();
    return out;
}

// A blank is held in pendingBlank and written only before the next letter, digit or combining
// mark, so "a , b" gives "a, b" and "wait...what" gives "wait.what".
QString TtsTextProcessor::removeSpecialCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    bool afterStop = false;
    for (const char32_t c : codePoints(text)) {
        if (isLetter(c) || isDigit(c) || isCombiningMark(c)) {
            if (pendingBlank && !out.isEmpty())
                out.append(QLatin1Char(' '));
            append(out, c);
            pendingBlank = false;
            afterStop = false;
        } else if (c == U'.' || c == U',') {
            // A second stop in a row is dropped, even with a symbol between them, as only a blank
            // or a kept character ends the run.
            if (!afterStop)
                append(out, c);
            pendingBlank = false;
            afterStop = true;
        } else if (isBlank(c)) {
            if (!out.isEmpty())
                pendingBlank = true;
            afterStop = false;
        } else if (!out.isEmpty()) {
            // Any other symbol separates words like a blank: "a/b" becomes "a b".
            pendingBlank = true;
        }
    }
    return normalizeWhitespace(out);
}

QString TtsTextProcessor::speechSafeText(const QString &text)
{
    return ensureWellFormedUnicode(text).remove(QLatin1Char('@'));
}

QString TtsTextProcessor::speechSafeName(const QString &name)
{
    QString out;
    int kept = 0;
    bool gap = false;
    for (const char32_t c : codePoints(ensureWellFormedUnicode(name))) {
        // Everything else is a gap, and gaps shrink to one blank: "xX_Bob_Xx" becomes "xX Bob Xx".
        if (isLetter(c) || isDigit(c)) {
            if (gap && !out.isEmpty())
                out.append(QLatin1Char(' '));
            gap = false;
            append(out, c);
            ++kept;
        } else {
            gap = true;
        }
    }
    out = normalizeWhitespace(out);
    // Fewer than two kept characters give "user", so "_A_" does too and the name is never empty.
    if (kept < 2 || out.isEmpty())
        return QStringLiteral("user");
    return out;
}
