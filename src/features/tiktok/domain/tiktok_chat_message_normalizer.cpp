/*
 * Turns TikTok JSON for chat messages and standalone emotes into payloads of plain text plus
 * ordered text and emote fragments. Both paths build their emotes with normalizeEmote(), which
 * tries several key names for a value, and drop duplicates with addUnique(). normalizeChat() then
 * weaves the emotes into the text by position and finally expands bracket names such as "[smile]";
 * normalizeStandaloneEmote() lists the emotes alone, at a larger scale. Both return null when
 * there is nothing to show.
 */
#include "features/tiktok/domain/tiktok_chat_message_normalizer.h"

#include "core/common/well_formed_unicode.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/tiktok/domain/tiktok_json_reads.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

using namespace tiktok_json;

namespace {

constexpr double inlineScale = 1.0;
constexpr double standaloneScale = 1.45;

// Entries must consist of lower-case letters and digits: the lookup is exact, and
// appendBracketFragments() captures just letters and digits and lower-cases them before asking.
const QSet<QString> &bracketCatalog()
{
    // clang-format off
    static const QSet<QString> names{
        "smile", "happy", "angry", "cry", "embarrassed", "surprised", "wronged", "shout", "flushed", "yummy",
        "complacent", "drool", "scream", "weep", "speechless", "funnyface", "laughwithtears", "wicked",
        "facewithrollingeyes", "sulk", "thinking", "lovely", "greedy", "wow", "joyful", "hehe", "slap", "tears",
        "stun", "cute", "blink", "disdain", "astonish", "rage", "cool", "excited", "proud", "smileface", "evil",
        "angel", "laugh", "pride", "nap", "loveface", "awkward", "shock", "rockyserious", "rockyloveit", "rockyproud",
        "rockycool", "rosiedislike", "rosiekisskiss", "rosieawkward", "rosiecute", "jolliekissingface", "jolliewow",
        "jolliesatisfied", "jolliespeechless", "sagethink", "sagefulfilled", "sageclever", "sagemoney", "congrat",
        "heart", "hi", "laughcry", "thanks", "thumb"};
    // clang-format on
    return names;
}

// The first value that is a non-empty text, repaired, not trimmed.
std::optional<QString> firstString(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const std::optional<QString> text = rawString(at(map, key));
        if (text && !text->isEmpty())
            return ensureWellFormedUnicode(*text);
    }
    return std::nullopt;
}

// An id may come as text or as a number, so 42 and " 42 " both give "42". Blank text counts as
// absent, which lets normalizeEmote() try its next key.
std::optional<QString> stringish(const Json &value)
{
    if (value.is_string()) {
        const QString text = ensureWellFormedUnicode(fromJsonString(value.get_ref<const std::string &>())).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

bool isHttpUrl(const QString &text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https");
}

// Searches texts, arrays and objects recursively and returns the first http or https address. A
// candidate without one does not end the search: an object with an empty "urlList" and a usable
// "url" yields the latter. Each call goes one level deeper into the value, so the recursion ends
// with its nesting.
std::optional<QString> imageUrl(const Json &value)
{
    if (value.is_string()) {
        const QString text = ensureWellFormedUnicode(fromJsonString(value.get_ref<const std::string &>()));
        if (!text.isEmpty() && isHttpUrl(text))
            return text;
        return std::nullopt;
    }
    if (value.is_array()) {
        for (const Json &item : value) {
            if (std::optional<QString> address = imageUrl(item))
                return address;
        }
        return std::nullopt;
    }
    const Json &map = mapValue(value);
    if (map.empty())
        return std::nullopt;
    for (const char *key : {"urlList", "url", "urls", "imageUrl", "uri", "mUri", "m_uri"}) {
        if (std::optional<QString> address = imageUrl(at(map, key)))
            return address;
    }
    return std::nullopt;
}

bool looksAnimated(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid())
        return false;
    // The query is not part of the path, so parameters after the file name do not hide the
    // extension, and ".GIF" matches as well.
    const QString path = url.path().toLower();
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".apng"));
}

bool isTrueValue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

// The object replacement character U+FFFC is removed here, after the text has been cut, because
// removing it earlier would shift the places that the emote positions refer to. The repair follows
// because a cut can split a surrogate pair. A piece that ends up empty adds no fragment.
void addTextFragment(QString text, ChatFragmentList &into)
{
    text.remove(QChar(0xFFFC));
    text = ensureWellFormedUnicode(text);
    if (!text.isEmpty())
        into.append(std::make_shared<ChatTextFragment>(text));
}

} // namespace

bool isTikTokBracketEmote(const QString &lowerCaseName) { return bracketCatalog().contains(lowerCaseName); }

struct TikTokChatMessageNormalizer::Emote {
    QString code;
    QString id;
    QString imageUrl;
    bool isAnimated = false;
    std::optional<qint64> position;

    // The code and the animation flag are left out of the comparison. The same emote at two
    // positions stays two entries, while one listed under two keys at the same position counts
    // once.
    bool sameAs(const Emote &other) const
    {
        return position == other.position && id == other.id && imageUrl == other.imageUrl;
    }
};

namespace {

template <typename E>
void addUnique(QList<E> &emotes, E emote)
{
    for (const E &existing : emotes) {
        if (existing.sameAs(emote))
            return;
    }
    emotes.append(std::move(emote));
}

} // namespace

TikTokChatMessageNormalizer::TikTokChatMessageNormalizer(BracketEmoteUrl bracketEmoteUrl,
                                                         const PlatformMediaUrlResolver *mediaUrlResolver)
    : _bracketEmoteUrl(std::move(bracketEmoteUrl)), _mediaUrlResolver(mediaUrlResolver)
{
}

TikTokChatMessageNormalizer::Emote TikTokChatMessageNormalizer::normalizeEmote(const Json &map, qsizetype index,
                                                                               std::optional<qint64> position) const
{
    Emote emote;
    for (const char *key : {"emoteImageUrl", "imageUrl", "image", "icon"}) {
        if (std::optional<QString> address = imageUrl(at(map, key))) {
            emote.imageUrl = *address;
            break;
        }
    }
    // Rewritten before the id is chosen, so an id taken from the image is the rewritten address.
    if (!emote.imageUrl.isEmpty() && _mediaUrlResolver)
        emote.imageUrl = _mediaUrlResolver->resolve(emote.imageUrl);
    std::optional<QString> id;
    for (const char *key : {"emoteId", "id", "uuid"}) {
        id = stringish(at(map, key));
        if (id)
            break;
    }
    // sameAs() compares ids, so an emote without one gets a substitute: its image address, or else
    // a name made from its index, such as "tiktok-emote-3" for index 3.
    if (!id)
        id = emote.imageUrl.isEmpty() ? QStringLiteral("tiktok-emote-%1").arg(index) : emote.imageUrl;
    emote.id = ensureWellFormedUnicode(*id);
    emote.code = ensureWellFormedUnicode(
        firstString(map, {"name", "emoteName", "displayName"}).value_or(QStringLiteral("[TikTok emote]")));
    emote.isAnimated = isTrueValue(at(map, "isAnimated")) || isTrueValue(at(mapAt(map, "image"), "isAnimated"))
                       || looksAnimated(emote.imageUrl);
    emote.position = position;
    return emote;
}

QList<TikTokChatMessageNormalizer::Emote> TikTokChatMessageNormalizer::inlineEmotes(const Json &payload) const
{
    QList<Emote> emotes;
    for (const char *listKey : {"emotesList", "emotes"}) {
        const Json &list = at(payload, listKey);
        if (!list.is_array())
            continue;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const Json &entry = mapValue(list[j]);
            const Json &inner = mapAt(entry, "emote");
            const Json &emoteMap = inner.empty() ? entry : inner;
            // The position is read from the outer entry even when the emote's own data is nested
            // under "emote". The first key that yields an integer wins.
            std::optional<qint64> position;
            for (const char *key : {"index", "placeInComment", "place_in_comment"}) {
                position = integerAt(entry, key);
                if (position)
                    break;
            }
            addUnique(emotes, normalizeEmote(emoteMap, static_cast<qsizetype>(j), position));
        }
    }
    return emotes;
}

// Standalone emotes have no place in a text, so positions stay unset and repeats with the same id
// and image collapse into one. Results from the lists, from a single "emote" object and from the
// payload itself are combined.
QList<TikTokChatMessageNormalizer::Emote> TikTokChatMessageNormalizer::standaloneEmotes(const Json &payload) const
{
    QList<Emote> emotes;
    for (const char *listKey : {"emoteList", "emotes", "emotesList"}) {
        const Json &list = at(payload, listKey);
        if (!list.is_array())
            continue;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const Json &entry = mapValue(list[j]);
            const Json &inner = mapAt(entry, "emote");
            addUnique(emotes, normalizeEmote(inner.empty() ? entry : inner, static_cast<qsizetype>(j), std::nullopt));
        }
    }
    const Json &single = mapAt(payload, "emote");
    // The number of emotes collected so far serves as the index, so with two present a substitute
    // id would end in 2.
    if (!single.empty())
        addUnique(emotes, normalizeEmote(single, emotes.size(), std::nullopt));
    if (!at(payload, "emoteId").is_null() || !at(payload, "emoteImageUrl").is_null())
        addUnique(emotes, normalizeEmote(payload, emotes.size(), std::nullopt));
    return emotes;
}

std::shared_ptr<const ChatMessagePayload> TikTokChatMessageNormalizer::normalizeChat(const Json &payload) const
{
    const QString text = firstString(payload, {"content", "comment", "text"}).value_or(QString());
    QList<Emote> emotes = inlineEmotes(payload);
    if (text.trimmed().isEmpty() && emotes.isEmpty())
        return nullptr;

    ChatFragmentList fragments;
    if (emotes.isEmpty()) {
        fragments.append(std::make_shared<ChatTextFragment>(text));
    } else {
        QList<Emote> ordered = emotes;
        // Emotes with a position come first in ascending order, and those without follow. The
        // stable sort keeps the collected order among emotes at the same place.
        std::stable_sort(ordered.begin(), ordered.end(), [](const Emote &a, const Emote &b) {
            if (a.position && b.position)
                return *a.position < *b.position;
            return a.position.has_value() && !b.position.has_value();
        });
        const qint64 length = text.size();
        qint64 cursor = 0;
        for (const Emote &emote : ordered) {
            // Positions are clamped to the text, and a missing one means its end. For "Hi there"
            // with emotes at 2, at 20 and without a position, the targets are 2, 8 and 8: the
            // fragments are "Hi", the first emote, " there", then the other two. Targets never
            // decrease, so the cursor moves only forward and no text is repeated.
            const qint64 target = emote.position ? std::clamp<qint64>(*emote.position, 0, length) : length;
            if (cursor < target) {
                addTextFragment(text.mid(cursor, target - cursor), fragments);
                cursor = target;
            }
            fragments.append(std::make_shared<ChatEmoteFragment>(emote.id, emote.code, emote.imageUrl, emote.isAnimated,
                                                                 inlineScale));
        }
        addTextFragment(text.mid(cursor), fragments);
    }
    // Runs after the emotes are placed, because their positions refer to the unexpanded text.
    fragments = expandBracketEmotes(fragments);

    QString plainText = text;
    // A message of emotes alone gets their codes, joined by spaces, as its plain text.
    if (text.trimmed().isEmpty()) {
        QStringList codes;
        for (const Emote &emote : emotes)
            codes.append(emote.code);
        plainText = codes.join(QLatin1Char(' '));
    }
    return std::make_shared<ChatMessagePayload>(ensureWellFormedUnicode(plainText), fragments);
}

std::shared_ptr<const ChatMessagePayload>
TikTokChatMessageNormalizer::normalizeStandaloneEmote(const Json &payload) const
{
    const QList<Emote> emotes = standaloneEmotes(payload);
    if (emotes.isEmpty())
        return nullptr;
    ChatFragmentList fragments;
    QStringList codes;
    for (const Emote &emote : emotes) {
        codes.append(emote.code);
        fragments.append(std::make_shared<ChatEmoteFragment>(emote.id, emote.code, emote.imageUrl, emote.isAnimated,
                                                             standaloneScale));
    }
    return std::make_shared<ChatMessagePayload>(ensureWellFormedUnicode(codes.join(QLatin1Char(' '))), fragments);
}

ChatFragmentList TikTokChatMessageNormalizer::expandBracketEmotes(const ChatFragmentList &fragments) const
{
    // Past this check the callback is known to be set, which appendBracketFragments() relies on
    // when it calls it.
    if (!_bracketEmoteUrl)
        return fragments;
    ChatFragmentList expanded;
    for (const ChatFragmentPtr &fragment : fragments) {
        if (const auto *text = fragmentAs<ChatTextFragment>(fragment))
            appendBracketFragments(text->text(), expanded);
        else
            expanded.append(fragment);
    }
    return expanded;
}

void TikTokChatMessageNormalizer::appendBracketFragments(const QString &raw, ChatFragmentList &into) const
{
    static const QRegularExpression pattern(QStringLiteral("\\[([A-Za-z0-9]+)\\]"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Repaired before matching, so that the match offsets and the cuts below refer to the same
    // string.
    const QString text = ensureWellFormedUnicode(raw);
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1).toLower();
        // The cursor stays put for an unknown name, which therefore remains ordinary text: "Hi
        // [Smile] [foo]" gives "Hi ", the emote "[smile]" and " [foo]".
        if (!isTikTokBracketEmote(name))
            continue;
        addTextFragment(text.mid(cursor, match.capturedStart() - cursor), into);
        into.append(std::make_shared<ChatEmoteFragment>(QStringLiteral("tiktok-bracket-") + name,
                                                        QStringLiteral("[") + name + QStringLiteral("]"),
                                                        _bracketEmoteUrl(name), false, inlineScale));
        cursor = match.capturedEnd();
    }
    addTextFragment(text.mid(cursor), into);
}
