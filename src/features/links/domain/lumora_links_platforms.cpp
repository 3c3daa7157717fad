/*
 * Connects the platforms linked to an account with the link blocks of a draft.
 * lumoraLinksLinkedPlatforms forms the public channel addresses, and its list is what the
 * matching, checking and syncing functions work from. A block belongs to a platform through its
 * platformId; addresses are compared just for blocks that have none. lumoraLinksPlatformsOutOfStep
 * reads the draft and lumoraLinksSyncPlatforms changes it in place, after which the check gives
 * false for the same list.
 */
#include "features/links/domain/lumora_links_platforms.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

bool linksNameMatches(const QString &name, const char *pattern)
{
    // The pattern has to cover the whole name, so a name with a space, "/" or "?" is refused
    // instead of ending up in the address.
    return !name.isEmpty() && QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(name).hasMatch();
}

// Gives "" when the name is missing or has characters outside the platform's set. The platform
// still counts as linked then, just without an address.
QString linksPlatformAddress(const LumoraLinksPlatformLink &link, const LumoraLinksSettings &settings)
{
    QString name = link.channelName.value_or(QString()).trimmed();
    switch (link.platform) {
    case StreamPlatform::youtube:
        return linksNameMatches(name, "[A-Za-z0-9_-]+") ? settings.youtubeWebUrl + QStringLiteral("/channel/") + name
                                                           : QString();
    case StreamPlatform::twitch:
        // Lower-cased before the check, whose pattern has no capitals: "MyShow" gives an address
        // ending in "/myshow".
        name = name.toLower();
        return linksNameMatches(name, "[a-z0-9_]+") ? settings.twitchWebUrl + QLatin1Char('/') + name : QString();
    case StreamPlatform::tiktok: {
        const qsizetype at = name.indexOf(QLatin1Char('@'));
        // One "@" is removed and the address puts it back, so "@some.user" and "some.user" give
        // the same result. A second "@" stays and fails the pattern.
        if (at >= 0)
            name.remove(at, 1);
        return linksNameMatches(name, "[A-Za-z0-9_.]+") ? settings.tiktokWebUrl + QStringLiteral("/@") + name
                                                           : QString();
    }
    case StreamPlatform::kick:
        return linksNameMatches(name, "[A-Za-z0-9_-]+") ? settings.kickWebUrl + QLatin1Char('/') + name : QString();
    }
    return QString();
}

QString linksComparableHost(const QUrl &url)
{
    static const QRegularExpression prefix(QStringLiteral("^(www\\.|m\\.)"));
    return url.host().toLower().remove(prefix);
}

QString linksComparablePath(const QUrl &url)
{
    static const QRegularExpression trailing(QStringLiteral("/+$"));
    // Letter case is kept, so "/name/" equals "/name" but "/Name" does not.
    return url.path().remove(trailing);
}

bool linksIsLinked(const QString &platformId, const QList<LumoraLinksLinkedPlatform> &linked)
{
    return std::any_of(linked.cbegin(), linked.cend(),
                       [&](const LumoraLinksLinkedPlatform &platform) { return platform.id == platformId; });
}

// The index of the first link block of that platform, -1 when there is none.
qsizetype linksFirstPlatformBlock(const LumoraLinksDraft &draft, const QString &platformId)
{
    for (qsizetype index = 0; index < draft.blocks.size(); ++index) {
        const LumoraLinksBlock &block = draft.blocks[index];
        if (block.type == LumoraLinksBlockType::link && block.platformId == platformId)
            return index;
    }
    return -1;
}

} // namespace

QList<LumoraLinksLinkedPlatform> lumoraLinksLinkedPlatforms(const QList<LumoraLinksPlatformLink> &links,
                                                            const LumoraLinksSettings &settings)
{
    QList<LumoraLinksLinkedPlatform> linked;
    // The outer loop sets the order, whatever the order of the links. The break keeps the first
    // linked entry of a platform, so a duplicate adds no second one.
    for (StreamPlatform platform : enumValues<StreamPlatform>()) {
        for (const LumoraLinksPlatformLink &link : links) {
            if (link.platform != platform || !link.linked)
                continue;
            linked.append({toName(platform), displayLabel(platform), linksPlatformAddress(link, settings)});
            break;
        }
    }
    return linked;
}

QString lumoraLinksPlatformIconId(const QString &platformId)
{
    if (const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(platformId))
        return displayLabel(*platform);
    return QStringLiteral("link");
}

bool lumoraLinksSamePlatformUrl(const QString &address, const QString &platformAddress)
{
    if (platformAddress.isEmpty())
        return false;
    // Strict parsing refuses a malformed address, where the tolerant mode would try to repair it.
    const QUrl typed(address.trimmed(), QUrl::StrictMode);
    const QUrl platform(platformAddress, QUrl::StrictMode);
    if (!typed.isValid() || !platform.isValid())
        return false;
    // An address typed without its scheme, such as "twitch.tv/name", parses as a relative URL with
    // an empty scheme and does not match.
    if (typed.scheme() != QLatin1String("https") || typed.hasQuery() || typed.hasFragment())
        return false;
    return linksComparableHost(typed) == linksComparableHost(platform)
           && linksComparablePath(typed) == linksComparablePath(platform);
}

std::optional<QString> lumoraLinksMatchingPlatform(const LumoraLinksBlock &block,
                                                   const QList<LumoraLinksLinkedPlatform> &linked)
{
    // The platformId alone decides here; the block's address is not compared, even when its
    // platform is no longer linked.
    if (block.isConnectedPlatform())
        return linksIsLinked(block.platformId, linked) ? std::optional<QString>(block.platformId) : std::nullopt;
    for (const LumoraLinksLinkedPlatform &platform : linked)
        if (lumoraLinksSamePlatformUrl(block.url, platform.url))
            return platform.id;
    return std::nullopt;
}

bool lumoraLinksPlatformsOutOfStep(const LumoraLinksDraft &draft, const QList<LumoraLinksLinkedPlatform> &linked)
{
    // A blank address counts as in step, because the sync blanks such blocks but leaves them in
    // the draft. Without that test the check would stay true after each sync.
    for (const LumoraLinksBlock &block : draft.blocks)
        if (block.isConnectedPlatform() && !linksIsLinked(block.platformId, linked) && !block.url.isEmpty())
            return true;
    for (const LumoraLinksLinkedPlatform &platform : linked) {
        const qsizetype index = linksFirstPlatformBlock(draft, platform.id);
        if (index < 0 || draft.blocks[index].url != platform.url)
            return true;
    }
    return false;
}

void lumoraLinksSyncPlatforms(LumoraLinksDraft &draft, const QList<LumoraLinksLinkedPlatform> &linked)
{
    // Blanked and not removed, so the block keeps its place and title, and its address is filled
    // again once the platform is linked again.
    for (LumoraLinksBlock &block : draft.blocks)
        if (block.isConnectedPlatform() && !linksIsLinked(block.platformId, linked))
            block.url.clear();
    for (const LumoraLinksLinkedPlatform &platform : linked) {
        if (const qsizetype own = linksFirstPlatformBlock(draft, platform.id); own >= 0) {
            draft.blocks[own].url = platform.url;
            continue;
        }
        // Tried after the search for the platform's own block, so that a typed link does not
        // become a second block of that platform. The empty platformId keeps blocks of other
        // platforms out.
        const auto adopted = std::find_if(draft.blocks.begin(), draft.blocks.end(), [&](const LumoraLinksBlock &block) {
            return block.type == LumoraLinksBlockType::link && block.platformId.isEmpty()
                   && lumoraLinksSamePlatformUrl(block.url, platform.url);
        });
        if (adopted != draft.blocks.end()) {
            adopted->platformId = platform.id;
            adopted->iconId = lumoraLinksPlatformIconId(platform.id);
            adopted->url = platform.url;
            continue;
        }
        LumoraLinksBlock block;
        // Reached when no link block stands for the platform. The block is added even with an
        // empty address, which a later sync fills when one can be formed.
        block.id = QStringLiteral("connected-") + platform.id;
        block.type = LumoraLinksBlockType::link;
        block.title = platform.label;
        block.url = platform.url;
        block.iconId = lumoraLinksPlatformIconId(platform.id);
        block.platformId = platform.id;
        draft.blocks.append(block);
    }
}
