/*
 * Builds and paints one row of the event log. The constructor fills the row once: the names, then
 * the chat fragments or a summary, go into a text document through one cursor, and with a view
 * each picture leaves a blank box in the text and a record of its position in _inline. placeImages
 * later turns those positions into coordinates and moves the picture widgets over their boxes. It
 * runs after each text layout and on the row's layout, resize and show events, since wrapping
 * shifts the boxes.
 */
#include "features/history/presentation/history_event_row.h"

#include "core/common/well_formed_unicode.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "ui/localization/unified_event_type_text.h"
#include "ui/localization/viewer_name_text.h"
#include "features/history/application/history_core.h"
#include "features/history/domain/history_event_filter.h"
#include "features/history/presentation/history_format.h"
#include "features/history/presentation/history_view_parts.h"
#include "features/stream/domain/stream_platform_logo.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream/presentation/stream_chat_inline_image.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_view_context.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Pixels for a display scale of 1; an emote with scale 1.5 comes out at 36 px.
constexpr qreal historyInlineBaseSize = 24;

// The 32 px avatar: the viewer's picture when there is one, over a
// rounded placeholder with the initial.
class HistoryEventAvatar final : public QWidget {
public:
    // The theme is held by reference and read at each paint, so it must outlive the avatar.
    HistoryEventAvatar(LumoraThemeScope &theme, QString initial) : _theme(theme), _initial(std::move(initial))
    {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_theme.palette().surfaceHover);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(_theme.palette().textPrimary);
        painter.setFont(_theme.font(_theme.textTheme().labelMedium));
        painter.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    LumoraThemeScope &_theme;
    QString _initial;
};

} // namespace

QColor HistoryEventRow::platformColor(StreamPlatform platform) { return streamPlatformColor(platform); }

// The row keeps a reference to the context, which must outlive it, but copies the event's id and
// texts.
HistoryEventRow::HistoryEventRow(const HistoryDialogContext &context, const HistoryCore &core,
                                 const StreamViewContext *view, const UnifiedEvent &event, QWidget *parent)
    : QWidget(parent), _context(context), _eventId(event.eventId())
{
    LumoraThemeScope &theme = context.theme;
    const PlatformUser viewer = core.resolveUser(event.user());
    const QString displayName = ensureWellFormedUnicode(viewer.displayName());
    // The name and the avatar URL come from the event's own user, not from the resolved viewer, so
    // the two names can differ.
    const QString platformName = ensureWellFormedUnicode(event.user().displayName());
    const QColor color = platformColor(event.platform());
    _initial = historyAvatarInitial(displayName);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 4, 0, 0);
    iconColumn->addWidget(newHistoryPlatformIcon(event.platform(), 20));
    // The stretch keeps the icon at the top when the message wraps and the row grows.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);

    auto *avatar = new HistoryEventAvatar(theme, _initial);
    const std::optional<QString> &avatarUrl = event.user().avatarUrl();
    if (view && avatarUrl && !avatarUrl->isEmpty()) {
        // As a child of the avatar, the picture paints over the placeholder and is destroyed with
        // it.
        auto *picture = new LumoraNetworkImage(view->images, avatar);
        picture->setGeometry(0, 0, 32, 32);
        // The placeholder beneath shows while it loads and when it fails.
        picture->setPlaceholder({});
        picture->setRetryPolicy(std::chrono::seconds(15), 2);
        picture->setUrl(core.resolvePlatformMediaUrl(*avatarUrl));
    }
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    _content = new StreamSelectableText;
    const QFont base = theme.font(theme.textTheme().bodyMedium.withHeight(1.4));
    _content->setFont(base);
    QTextDocument *document = _content->document();
    // The document measures its text with its own default font, so it gets the same font as the
    // widget.
    document->setDefaultFont(base);
    QTextCursor cursor(document);
    QTextCharFormat baseFormat;
    baseFormat.setForeground(theme.palette().textPrimary);
    QTextCharFormat nameFormat = baseFormat;
    nameFormat.setForeground(color);
    nameFormat.setFontWeight(700);
    // The names are set apart from the message after them and stay on the line.
    cursor.insertText(viewerNameText(displayName), nameFormat);
    // Brackets follow only when the names differ, as in "Ann (ann_tv): "; equal names give "Ann:
    // ".
    if (displayName != platformName) {
        QTextCharFormat platformFormat = baseFormat;
        const QColor variant = theme.theme().colorScheme().onSurfaceVariant;
        // Falls back to the plain surface text colour when the theme sets no variant.
        platformFormat.setForeground(variant.isValid() ? variant : theme.theme().colorScheme().onSurface);
        platformFormat.setFontWeight(600);
        cursor.insertText(QStringLiteral(" (") + viewerNameText(platformName) + QLatin1Char(')'), platformFormat);
    }
    cursor.insertText(QStringLiteral(": "), baseFormat);

    // Null for an event that carries another payload; that event gets the one-line summary below.
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    if (chat) {
        QTextCharFormat linkFormat = baseFormat;
        linkFormat.setForeground(theme.accent());
        linkFormat.setFontUnderline(true);
        const QString blank = QStringLiteral("lumora-inline:blank");
        // The blank image is registered with the document once, at the first picture, and shared
        // by the boxes after it.
        bool blankAdded = false;
        // Adds one picture at the cursor. Without a view there is nothing to load it with, so its
        // label is written as text instead.
        const auto addImage = [&](const QString &url, qreal size, const QString &label) {
            if (!view) {
                cursor.insertText(label, linkFormat);
                return;
            }
            if (!blankAdded) {
                QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
                pixel.fill(Qt::transparent);
                document->addResource(QTextDocument::ImageResource, QUrl(blank), pixel);
                blankAdded = true;
            }
            // The box reserves the picture's place (2 px either side); the
            // picture is a widget laid over it.
            QTextImageFormat format;
            format.setName(blank);
            // Rounded up so that a fractional size still fits: 31.2 px gets a box 36 wide and 32
            // high.
            format.setWidth(std::ceil(size) + 4);
            format.setHeight(std::ceil(size));
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            Inline placed;
            // Read before insertImage, which moves the cursor past the box; placeImages needs the
            // position of the box itself.
            placed.position = cursor.position();
            placed.size = size;
            placed.widget = new StreamChatInlineImage(*view, core.resolvePlatformMediaUrl(url), size, label, _content);
            _inline.append(placed);
            cursor.insertImage(format);
        };
        // Fragments are written in order, so _inline ends up in text order too. A fragment that
        // matches none of the four kinds adds nothing.
        for (const ChatFragmentPtr &fragment : chat->effectiveFragments()) {
            if (const auto *text = fragmentAs<ChatTextFragment>(fragment))
                cursor.insertText(ensureWellFormedUnicode(text->text()), baseFormat);
            else if (const auto *link = fragmentAs<ChatLinkFragment>(fragment))
                cursor.insertText(ensureWellFormedUnicode(link->text()), linkFormat);
            else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment))
                addImage(emote->imageUrl(), emote->displayScale() * historyInlineBaseSize, emote->code());
            else if (const auto *image = fragmentAs<ChatImageFragment>(fragment))
                addImage(image->imageUrl(), image->displayScale() * historyInlineBaseSize, image->altText());
        }
    } else {
        cursor.insertText(ensureWellFormedUnicode(core.eventSummary(event)), baseFormat);
    }
    line->addWidget(_content, 1);
    // Reads like "19:02 · #17".
    _time = new LumoraText(theme,
                           formatHistoryTime(event.receivedAt()) + QStringLiteral(" \u00B7 #") +
                               QString::number(event.sequence()),
                           [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted);
    line->addWidget(_time, 0, Qt::AlignTop);
    column->addLayout(line);
    // For a chat message _typeLabel stays null, so callers of typeLabel() must check it.
    if (event.type() != UnifiedEventType::chatMessage) {
        column->addSpacing(4);
        _typeLabel = new LumoraText(theme, unifiedEventTypeText(context.texts, event.type()),
                                    [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
                                    [color](const LumoraTheme &) { return color; });
        column->addWidget(_typeLabel);
    }
    row->addLayout(column, 1);
    // A new text layout can move the boxes without the row itself changing size, so the pictures
    // follow this signal as well.
    connect(_content, &StreamSelectableText::laidOut, this, &HistoryEventRow::placeImages);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// The sizes as asked for, before the rounding and the side gaps of the boxes.
QList<qreal> HistoryEventRow::inlineImageSizes() const
{
    QList<qreal> sizes;
    for (const Inline &placed : _inline)
        sizes.append(placed.size);
    return sizes;
}

bool HistoryEventRow::event(QEvent *event)
{
    // The base class handles the event first; the pictures are then placed for the three kinds
    // that can change where the text lies.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        placeImages();
    return handled;
}

// Finds the block and line that hold each box and centres the picture there. A picture whose line
// can't be found is skipped and stays where it was until the next call.
void HistoryEventRow::placeImages()
{
    if (_inline.isEmpty())
        return;
    // The line positions read below exist only once the text has been laid out at its present
    // width.
    _content->ensureLaidOut();
    QTextDocument *document = _content->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (const Inline &placed : std::as_const(_inline)) {
        // The QPointer is null once the picture widget has been destroyed.
        if (!placed.widget)
            continue;
        const QTextBlock block = document->findBlock(placed.position);
        const QTextLayout *textLayout = block.layout();
        if (!textLayout)
            continue;
        // Lines count from the start of their block: position 27 in a block that starts at 20 is
        // 7.
        const int inBlock = placed.position - block.position();
        const QTextLine textLine = textLayout->lineForTextPosition(inBlock);
        if (!textLine.isValid())
            continue;
        const QRectF blockRect = layout->blockBoundingRect(block);
        // The 2 px are the left half of the 4 px added to the box's width.
        const qreal x = blockRect.left() + textLine.cursorToX(inBlock) + 2;
        const qreal y = blockRect.top() + textLine.y() + (textLine.height() - placed.size) / 2;
        // Document coordinates serve directly as the widget's position, which holds as long as the
        // content draws its document from its own top left corner.
        placed.widget->move(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
        placed.widget->show();
    }
}

void HistoryEventRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A one-pixel line along the bottom edge separates the row from the next.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), _context.theme.palette().border);
}

#include "moc_history_event_row.cpp"
