/*
 * Classifies a viewer badge by its id and label and draws it as an 18-pixel-high chip, with a
 * counter pill when a level is found. The chip's constructor works out the kind first, because the
 * asset path and the level both depend on it, and then fixes the widget's size. When the badge
 * qualifies for a remote picture, a child widget paints it and falls back to the packaged art;
 * otherwise paintEvent draws the art itself. Rendered art is shared through QPixmapCache.
 */
#include "ui/design_system/images/platform_badge_art.h"

#include "ui/assets/shell_assets.h"
#include "ui/design_system/images/lumora_network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>

#include <array>

using namespace std::chrono_literals;

namespace {

struct KindWords {
    const char *kind;
    std::array<const char *, 4> words; // null-terminated early
};

// Row order decides between kinds, since kindFor tries a row on both id and label before the next:
// id "member" with label "Moderator" gives "moderator". The words must be lower case, as the
// compared texts are.
constexpr std::array<KindWords, 7> prefixKinds{{
    {"moderator", {"moderator", "mod", "staff", "admin"}},
    {"member", {"member", "membership", "sponsor", nullptr}},
    {"subscriber", {"subscriber", "sub", nullptr, nullptr}},
    {"vip", {"vip", nullptr, nullptr, nullptr}},
    {"broadcaster", {"broadcaster", "owner", "streamer", nullptr}},
    {"verified", {"verified", "partner", nullptr, nullptr}},
    {"founder", {"founder", nullptr, nullptr, nullptr}},
}};

// The text is the word, or the word followed by a blank, "-", ":" or "_".
bool matchesWord(const QString &text, const QLatin1String &word)
{
    if (!text.startsWith(word))
        return false;
    if (text.size() == word.size())
        return true;
    // The text is longer than the word here, so this index exists. "vip-1" matches "vip", while
    // "membership" does not match "member" and needs its own entry.
    const QChar next = text.at(word.size());
    return next == QLatin1Char(' ') || next == QLatin1Char('-') || next == QLatin1Char(':') || next == QLatin1Char('_');
}

bool matchesAny(const QString &text, const KindWords &kind)
{
    for (const char *word : kind.words)
        if (word && matchesWord(text, QLatin1String(word)))
            return true;
    return false;
}

const QRegularExpression &levelDigits()
{
    // Anchored at the end only: "Gifter Level 27" gives "27", and of a longer number the last
    // three digits remain, so "1234" gives "234".
    static const QRegularExpression pattern(QStringLiteral("(\\d{1,3})\\z"));
    return pattern;
}

const QRegularExpression &onlyDigits()
{
    // The whole text must be digits: "45" matches, "45 x" does not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,3}")));
    return pattern;
}

void paintBase(QPainter &painter, const QRectF &box, const std::optional<QString> &asset)
{
    if (asset) {
        // Chat rows paint their badges on every step of the list's motion:
        // the art is rendered once per size and copied after that.
        // Only where a copy lands on whole pixels unscaled does it look the
        // same as drawing the art; elsewhere it is drawn.
        const QTransform &transform = painter.deviceTransform();
        // Device pixels per logical unit, taken from the horizontal axis; the check below requires
        // the vertical one to agree.
        const qreal scale = transform.m11();
        const QPointF origin = transform.map(box.topLeft());
        const QSizeF size = box.size() * scale;
        const QSize pixels = size.toSize();
        // At scale 1.5 an 18-unit box is exactly 27 pixels and can be copied; at 1.25 it would be
        // 22.5, so the art is drawn directly. Rotation, shear or a fractional origin rule out
        // copying as well.
        const bool onPixels = transform.type() <= QTransform::TxScale && qFuzzyCompare(scale, transform.m22()) &&
                              origin == origin.toPoint() && QSizeF(pixels) == size && !pixels.isEmpty();
        if (!onPixels) {
            QSvgRenderer renderer(*asset);
            renderer.render(&painter, box);
            return;
        }
        // The key holds the size in device pixels, so screens with different scales get separate
        // entries.
        const QString key = QStringLiteral("badge-art|%1|%2x%3").arg(*asset, QString::number(pixels.width()), QString::number(pixels.height()));
        QPixmap art;
        if (!QPixmapCache::find(key, &art)) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, and the art may leave parts of it unpainted.
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is moved into the pixmap.
                QPainter imagePainter(&image);
                QSvgRenderer renderer(*asset);
                renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
            }
            art = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, art);
        }
        // Makes 27 pixels cover 18 units at scale 1.5. It is set on this copy after the insert, so
        // the cached entry keeps its own ratio.
        art.setDevicePixelRatio(scale);
        painter.drawPixmap(box.topLeft(), art);
        return;
    }
    // No art for this kind: a quiet grey box.
    const QRectF grey(box.center().x() - 8, box.center().y() - 8, 16, 16);
    QPainterPath path;
    // The inset is half the 1.2 pen width, which keeps the outline inside the 16x16 square.
    path.addRoundedRect(grey.adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
    QColor fill(0x64, 0x74, 0x8B);
    fill.setAlphaF(0.35);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(QColor(0xA8, 0xB7, 0xCF), 1.2));
}

// Shared by sizeHint and paintEvent, so the measured width and the drawn text agree.
QFont levelFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

QString PlatformBadgeArt::kindFor(const PlatformUserBadge &badge)
{
    const QString id = badge.id().trimmed().toLower();
    const QString label = badge.label().value_or(QString()).trimmed().toLower();
    // Joined so that one search covers both texts.
    const QString both = id + QLatin1Char(' ') + label;
    const auto contains = [&both](const char *text) { return both.contains(QLatin1String(text)); };

    // These tests run before the word table, and their order settles badges that fit several: a
    // "gifter_level" id wins over a "Fan level 5" label.
    if (id == QLatin1String("tiktok:gifter") || label.startsWith(QLatin1String("gifter level")) ||
        contains("gifter_level") || contains("pay_grade"))
        return QStringLiteral("gifter");
    if (id == QLatin1String("tiktok:fan") || label.startsWith(QLatin1String("fan level")) || contains("fan_club") ||
        contains("club_member"))
        return QStringLiteral("fan");
    if (id == QLatin1String("tiktok:rank") || label.startsWith(QLatin1String("rank #")) || contains("top_gifter_rank"))
        return QStringLiteral("rank");
    // A label of nothing but one to three digits counts as a level even when the id names another
    // kind: id "subscriber" with label "12" gives "level".
    if (id == QLatin1String("tiktok:level") || label.startsWith(QLatin1String("tiktok level")) ||
        onlyDigits().match(label).hasMatch())
        return QStringLiteral("level");
    for (const KindWords &kind : prefixKinds)
        if (matchesAny(id, kind) || matchesAny(label, kind))
            return QString::fromLatin1(kind.kind);
    return QStringLiteral("unknown");
}

std::optional<QString> PlatformBadgeArt::assetFor(const QString &kind)
{
    static const QStringList kinds{QStringLiteral("moderator"), QStringLiteral("member"),  QStringLiteral("subscriber"),
                                   QStringLiteral("vip"),       QStringLiteral("broadcaster"), QStringLiteral("verified"),
                                   QStringLiteral("founder"),   QStringLiteral("gifter"),  QStringLiteral("fan"),
                                   QStringLiteral("rank"),      QStringLiteral("level")};
    // A kind added to kindFor needs an entry here and an SVG of the same name, or it gets the grey
    // box.
    if (!kinds.contains(kind))
        return std::nullopt;
    return QStringLiteral(":/lumora/assets/images/platform_badges/%1.svg").arg(kind);
}

std::optional<QString> PlatformBadgeArt::levelFor(const PlatformUserBadge &badge, const QString &kind)
{
    // Other kinds show no counter even when their label ends in digits, as in "Subscriber 12".
    if (kind != QLatin1String("gifter") && kind != QLatin1String("fan") && kind != QLatin1String("rank") &&
        kind != QLatin1String("level"))
        return std::nullopt;
    const QRegularExpressionMatch match = levelDigits().match(badge.label().value_or(QString()).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

bool PlatformBadgeArt::usesRemotePicture(const PlatformUserBadge &badge, StreamPlatform platform, const QString &kind)
{
    if (platform != StreamPlatform::twitch)
        return false;
    if (kind == QLatin1String("moderator") || kind == QLatin1String("broadcaster") || kind == QLatin1String("vip") ||
        kind == QLatin1String("verified"))
        return false;
    const QString address = badge.imageUrl().value_or(QString()).trimmed();
    if (address.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

PlatformBadgeChip::PlatformBadgeChip(const PlatformUserBadge &badge, StreamPlatform platform, LumoraImageLoader &images,
                                     MediaUrlResolver resolveMediaUrl, QWidget *parent)
    : QWidget(parent), _kind(PlatformBadgeArt::kindFor(badge)), _asset(PlatformBadgeArt::assetFor(_kind)),
      _level(PlatformBadgeArt::levelFor(badge, _kind))
{
    registerShellAssets();
    const QString label = badge.label().value_or(QString()).trimmed();
    // The id stands in for a blank label.
    setToolTip(label.isEmpty() ? badge.id() : label);
    setAccessibleName(toolTip());
    if (PlatformBadgeArt::usesRemotePicture(badge, platform, _kind)) {
        // The dereference relies on usesRemotePicture having found a non-empty address.
        const QString address = badge.imageUrl()->trimmed();
        _remote = new LumoraNetworkImage(images, this);
        _remote->setGeometry(0, 0, 18, 18);
        _remote->setRetryPolicy(15s, 2);
        const std::optional<QString> asset = _asset;
        // Captures its own copy of the path. paintEvent leaves out the art when a remote picture
        // exists, so this is where such a chip gets it.
        _remote->setPlaceholder([asset](QPainter &painter, const QRectF &box) { paintBase(painter, box, asset); });
        // The resolver is optional. The https check was made on the address before it is resolved.
        _remote->setUrl(resolveMediaUrl ? resolveMediaUrl(address) : address);
        _remote->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setFixedSize(sizeHint());
}

QSize PlatformBadgeChip::sizeHint() const
{
    if (!_level)
        return QSize(18, 18);
    const int text = QFontMetrics(levelFont()).horizontalAdvance(*_level);
    // Art, gap, text and the pill's padding: text 12 wide gives 41. The pill in paintEvent starts
    // at 21 and is 20 wide, ending at the same 41, so change both together.
    return QSize(18 + 3 + text + 8, 18);
}

void PlatformBadgeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_remote)
        paintBase(painter, QRectF(0, 0, 18, 18), _asset);
    if (_level) {
        const QFont font = levelFont();
        const int text = QFontMetrics(font).horizontalAdvance(*_level);
        // Two units stay free above and below in the 18-unit height.
        const QRectF pill(21, 2, text + 8, 14);
        QPainterPath path;
        path.addRoundedRect(pill, 5, 5);
        QColor fill(0x14, 0x16, 0x20);
        fill.setAlphaF(0.88);
        painter.fillPath(path, fill);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, *_level);
    }
}
