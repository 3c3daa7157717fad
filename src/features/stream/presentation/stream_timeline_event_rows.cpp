/*
 * Builds the rows for timeline events that are not chat messages: framed cards for follows,
 * subscriptions and gifts, and one selectable line for the rest. The base card's constructor lays
 * out logo, avatar and name line first, so a derived constructor can go on appending to column()
 * and row(), and the order of those calls is the order on screen. Texts are worked out once, in
 * the constructors; the card's fill and the line's fonts and colours are read from the theme again
 * later. Context and theme are held by reference or pointer and must outlive the rows.
 */
#include "features/stream/presentation/stream_timeline_event_rows.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/event_summary_text.h"
#include "ui/localization/translator.h"
#include "ui/localization/viewer_name_text.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/stream/domain/stream_viewer_text.h"
#include "features/stream/presentation/stream_gift_artwork.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Takes the theme as an argument instead of capturing one, so it can be passed to LumoraText as a
// colour function like the lambdas around it.
QColor streamRowMutedColor(const LumoraTheme &theme)
{
    return LumoraWorkspacePalette::resolve(theme).mutedForeground;
}

} // namespace

// The row is built from left to right: logo slot, avatar, then the column, which has the only
// stretch factor and so takes the spare width. Whatever a derived card adds to the row afterwards
// ends up at the right edge.
StreamTimelineCard::StreamTimelineCard(const StreamViewContext &context, const UnifiedEvent &event,
                                       const PlatformUser &viewer, int verticalPadding, QWidget *parent)
    : QWidget(parent), _context(context), _platformColor(streamPlatformColor(event.platform()))
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    // These 2 px above and below are the strip paintEvent leaves unpainted, so two cards stacked
    // directly show a 4 px gap between their fills. Change both together.
    outer->setContentsMargins(0, 2, 0, 2);
    auto *frame = new QWidget(this);
    outer->addWidget(frame);
    _row = new QHBoxLayout(frame);
    _row->setContentsMargins(16, verticalPadding, 16, verticalPadding);
    _row->setSpacing(0);
    auto *logoSlot = new QWidget(frame);
    logoSlot->setFixedSize(16, 40);
    // The slot has no layout, so the icon is centred by hand: (16 - 20) / 2 = -2 across and (40 -
    // 20) / 2 = 10 down.
    newStreamPlatformSvgIcon(event.platform(), 20, logoSlot)->setGeometry(-2, 10, 20, 20);
    _row->addWidget(logoSlot, 0, Qt::AlignVCenter);
    _row->addSpacing(8);
    // The card shows the avatar the event carries, not a resolved one.
    QPointer<QWidget> self(this);
    // The tap handler runs long after this constructor, so it keeps a copy of the user and a
    // pointer to the context, not the event reference it was built from.
    const StreamViewContext *contextPtr = &context;
    const PlatformUser user = event.user();
    _avatar = new StreamUserAvatar(
        context, event.user(), viewer.displayName(), 40,
        [self, contextPtr, user] {
            if (self)
                StreamUserSettingsDialog::open(self, *contextPtr, user, std::nullopt);
        },
        frame);
    _row->addWidget(_avatar, 0, Qt::AlignVCenter);
    _row->addSpacing(12);
    _column = new QVBoxLayout;
    _column->setSpacing(0);
    _row->addLayout(_column, 1);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    // A local copy lets the colour lambda hold the value itself and not a pointer to the card.
    const QColor color = _platformColor;
    const QString shown = ensureWellFormedUnicode(viewerNameText(viewer.displayName()));
    _nameLine = shown;
    nameRow->addWidget(new LumoraText(
        theme, shown, [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
        [color](const LumoraTheme &) { return color; }, frame));
    // The raw names are compared, before any clean-up. A viewer resolved as "Annie" whose event
    // says "ann_01" gets both, and nameLine() returns "Annie  ann_01", with two spaces standing
    // for the 8 px gap. Equal names are shown once.
    if (viewer.displayName() != event.user().displayName()) {
        const QString platformName = ensureWellFormedUnicode(viewerNameText(event.user().displayName()));
        _nameLine += QStringLiteral("  ") + platformName;
        nameRow->addSpacing(8);
        nameRow->addWidget(new LumoraText(theme, platformName,
                                          [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(500); },
                                          streamRowMutedColor, frame));
    }
    nameRow->addStretch(1);
    _column->addLayout(nameRow);
}

// Appends to the end of the row, so it has to be called after anything that belongs to the left of
// the tag. The tag starts as a child of the card, and Qt moves it under the inner frame when it
// joins that frame's layout.
LumoraText *StreamTimelineCard::addTag(const QString &text)
{
    const QColor color = _platformColor;
    auto *tag = new LumoraText(
        _context.theme, text, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
        [color](const LumoraTheme &) { return color; }, this);
    _row->addSpacing(12);
    _row->addWidget(tag, 0, Qt::AlignVCenter);
    return tag;
}

QColor StreamTimelineCard::fillColor() const
{
    // Blended on each call from the theme in force, so a repaint after a theme change already has
    // the new surface colour.
    return streamBlend(_platformColor, 0.04, LumoraWorkspacePalette::resolve(_context.theme.theme()).panelSurface);
}

void StreamTimelineCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The stripe is drawn after the fill because its 0.72 alpha is meant to lie on top of the
    // tinted surface, inside the same inset box.
    const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
    painter.fillRect(box, fillColor());
    painter.fillRect(QRectF(box.left(), box.top(), 2, box.height()), streamWithAlpha(_platformColor, 0.72));
}

StreamTimelineFollowItem::StreamTimelineFollowItem(const StreamViewContext &context, const UnifiedEvent &event,
                                                   const PlatformUser &viewer, QWidget *parent)
    : StreamTimelineCard(context, event, viewer, 12, parent)
{
    column()->addSpacing(4);
    column()->addWidget(new LumoraText(context.theme, context.tr(QStringLiteral("ui.startedFollowing_48b70e")),
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(600); },
                                       LumoraTextColor::primary, this));
    addTag(context.tr(QStringLiteral("ui.follow_0137b9")));
}

StreamTimelineSubscriptionItem::StreamTimelineSubscriptionItem(const StreamViewContext &context,
                                                               const UnifiedEvent &event, const PlatformUser &viewer,
                                                               QWidget *parent)
    : StreamTimelineCard(context, event, viewer, 12, parent)
{
    const auto *payload = payloadAs<SubscriptionPayload>(event.payload());
    // With a payload of another type the cast gives null and the tier is passed on as nullopt, the
    // same as for a subscription that carries no tier.
    _line = subscriberLineText(context.texts, payload ? payload->tier() : std::nullopt);
    column()->addSpacing(4);
    column()->addWidget(new LumoraText(context.theme, _line,
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(600); },
                                       LumoraTextColor::primary, this));
    addTag(context.tr(QStringLiteral("ui.sub_49b60b")));
}

StreamTimelineGiftItem::StreamTimelineGiftItem(const StreamViewContext &context, const UnifiedEvent &event,
                                               const PlatformUser &viewer, QWidget *parent)
    : StreamTimelineCard(context, event, viewer, 8, parent)
{
    LumoraThemeScope &theme = context.theme;
    // May be null if the payload is of another type; each use below then falls back: an empty
    // name, "×0", no coins, no unit price and artwork without an image address.
    const auto *gift = payloadAs<GiftPayload>(event.payload());
    const QColor color = platformColor();
    column()->addSpacing(2);
    column()->addWidget(new LumoraText(theme, ensureWellFormedUnicode(gift ? gift->giftName() : QString()),
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(700); },
                                       LumoraTextColor::primary, this));
    // The unit price appears only for several gifts: a count of 5 with a unit price of 10 coins
    // gets the line, a count of 1 does not. Otherwise priceEachText() stays empty.
    if (gift && gift->unitCoins() && gift->count() > 1) {
        _priceEachText = context.texts.text(QStringLiteral("ui.priceEach_b390c8"),
                                            {{QStringLiteral("price"), eventCoinsText(context.texts, *gift->unitCoins())}});
        column()->addSpacing(2);
        column()->addWidget(new LumoraText(theme, *_priceEachText, [](const LumoraTextTheme &t) { return t.labelSmall; },
                                           streamRowMutedColor, this));
    }
    row()->addSpacing(12);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    // QString::number adds no group separators, so a count of 1500 reads "×1500".
    _countText = QStringLiteral("×") + QString::number(gift ? gift->count() : 0);
    auto *count = new LumoraText(
        theme, _countText, [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(800); },
        [color](const LumoraTheme &) { return color; }, this);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts->addWidget(count, 0, Qt::AlignRight);
    // An absent amount leaves both the text and its label out, while an amount of zero that is
    // present is still written.
    _coinsText = gift && gift->coins() ? std::optional(eventCoinsText(context.texts, *gift->coins())) : std::nullopt;
    if (_coinsText) {
        amounts->addSpacing(2);
        auto *coins = new LumoraText(theme, *_coinsText,
                                     [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
                                     streamRowMutedColor, this);
        amounts->addWidget(coins, 0, Qt::AlignRight);
    }
    row()->addLayout(amounts);
    row()->addSpacing(12);
    // Added last, so the artwork closes the row to the right of the count and coins.
    row()->addWidget(new StreamGiftArtwork(context, gift ? gift->imageUrl() : std::nullopt, color, 48, 24, this), 0,
                     Qt::AlignVCenter);
}

// The summary is asked of the facade once, here, and kept: a theme change rewrites the line from
// this stored text and does not ask again.
StreamTimelineEventLine::StreamTimelineEventLine(const StreamViewContext &context, const UnifiedEvent &event,
                                                 const PlatformUser &viewer, QWidget *parent)
    : QWidget(parent), _summary(ensureWellFormedUnicode(context.facade.eventSummary(event)))
{
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(0);
    auto *logoSlot = new QWidget(this);
    logoSlot->setFixedSize(20, 32);
    // Centred in the slot's height, (32 - 20) / 2 = 6. The slot itself is aligned to the top, so
    // the logo stays beside the first line when the text is taller.
    newStreamPlatformSvgIcon(event.platform(), 20, logoSlot)->setGeometry(0, 6, 20, 20);
    row->addWidget(logoSlot, 0, Qt::AlignTop);
    row->addSpacing(8);
    auto *text = new StreamSelectableText(this);
    const QColor platformColor = streamPlatformColor(event.platform());
    // The names are set apart from each other and from the summary after
    // them, and stay on the line.
    const QString shownName = ensureWellFormedUnicode(viewerNameText(viewer.displayName()));
    // Same rule as on the cards: a second name only where the resolved name differs from the one
    // the event carries.
    const std::optional<QString> platformName =
        viewer.displayName() != event.user().displayName()
            ? std::optional<QString>(ensureWellFormedUnicode(viewerNameText(event.user().displayName())))
            : std::nullopt;
    // Written with the theme's colours, and again when the theme changes:
    // a row already on screen follows a switch at once.
    const auto fill = [text, scope = &theme, platformColor, shownName, platformName, summaryText = _summary] {
        // Everything used here is captured by value or as a pointer to the scope, since the lambda
        // outlives the constructor and its references.
        LumoraThemeScope &current = *scope;
        const LumoraTextStyle body = current.textTheme().bodyMedium;
        text->setFont(current.font(body));
        QTextCursor cursor(text->document());
        // The edit block groups removal and insertion into one document change. The old content
        // must go first, or each theme change would append the line once more.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        QTextCharFormat name;
        // Each run gets its own font and colour, because the names and the summary share one
        // document and differ in weight: 700, 500 and the plain body weight.
        name.setFont(current.font(body.withWeight(700)));
        name.setForeground(platformColor);
        cursor.insertText(shownName, name);
        if (platformName) {
            QTextCharFormat platform;
            platform.setFont(current.font(body.withWeight(500)));
            platform.setForeground(LumoraWorkspacePalette::resolve(current.theme()).mutedForeground);
            cursor.insertText(QStringLiteral("  ") + *platformName, platform);
        }
        QTextCharFormat summary;
        summary.setFont(current.font(body));
        summary.setForeground(current.palette().textPrimary);
        cursor.insertText(QStringLiteral("  ") + summaryText, summary);
        cursor.endEditBlock();
    };
    // The signal reports only later changes, so the first text is written by hand.
    fill();
    // The text widget is the connection's context object: Qt drops the connection when it is
    // destroyed, so the captured pointer is not used after that.
    connect(&theme, &LumoraThemeScope::changed, text, fill);
    row->addWidget(text, 1);
}

#include "moc_stream_timeline_event_rows.cpp"
