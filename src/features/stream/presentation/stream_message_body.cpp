/*
 * Draws the body of a chat message, or a placeholder with a reveal button while the message is an
 * unrevealed spoiler. The constructor picks one of the two for the widget's lifetime, and a null
 * _text marks the placeholder in the other methods. Text in one style is drawn without a document;
 * links, emotes and images go into a document, where each picture reserves a box. Once the text is
 * laid out, placeImages moves the picture widgets over their boxes. A theme change recolours the
 * text in place, and showMessage reuses the widget for another message.
 */
#include "features/stream/presentation/stream_message_body.h"

#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/event_summary_text.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/presentation/stream_chat_inline_image.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

namespace {

// The eye that reveals a spoiler to the streamer alone.
class StreamRevealSpoilerIcon final : public LumoraControl {
public:
    StreamRevealSpoilerIcon(LumoraThemeScope &theme, const QString &tooltip, std::function<void()> onReveal,
                            QWidget *parent)
        : LumoraControl(theme, parent), _onReveal(std::move(onReveal))
    {
        setToolTipText(tooltip);
        setFixedSize(16, 16);
        // Without a callback the icon is disabled, since activate calls it unchecked.
        setEnabled(static_cast<bool>(_onReveal));
    }

protected:
    void activate() override
    {
        // Revealing may replace the body and with it this control. The local copy keeps the
        // function alive until its call returns.
        const auto reveal = _onReveal;
        reveal();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintLumoraIcon(painter, QRectF(0, 0, 16, 16), QStringLiteral("assets/svg/eye.svg"), themeScope().accent());
    }

private:
    std::function<void()> _onReveal;
};

// Sizes in pixels before the fragment's own display scale: an emote at scale 2 takes 48, an image
// at scale 1.5 also 48.
constexpr qreal streamEmoteBaseSize = 24;
constexpr qreal streamChatImageBaseSize = 32;

} // namespace

StreamMessageBody::StreamMessageBody(const StreamViewContext &context, const UnifiedEvent &event,
                                     MessageModerationDisposition disposition, bool spoilerRevealed,
                                     std::function<void()> onReveal, QWidget *parent)
    : QWidget(parent), _baseColor(baseColorOf(context, event))
{
    if (disposition == MessageModerationDisposition::spoiler && !spoilerRevealed) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *label = new LumoraText(
            context.theme, context.tr(QStringLiteral("ui.hiddenContent_3f86c4")),
            [](const LumoraTextTheme &t) { return t.bodyMedium; },
            [](const LumoraTheme &t) { return LumoraWorkspacePalette::resolve(t).mutedForeground; }, this);
        QFont italic = label->font();
        italic.setItalic(true);
        label->setFont(italic);
        layout->addWidget(label);
        layout->addWidget(new StreamRevealSpoilerIcon(context.theme,
                                                      context.tr(QStringLiteral("ui.revealSpoilerLocally_1fadf9")),
                                                      std::move(onReveal), this));
        layout->addStretch(1);
        // Leaving here keeps _text null and makes no theme connection; the label takes its colour
        // through a function of the theme instead.
        return;
    }
    // The text fills the body: no layout of its own (one fewer per row).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _text = new StreamSelectableText(this);
    // Remembered because recolor runs without the event and must still tell a warned message from
    // a normal one.
    _warned = warnedAbout(event);
    buildText(context, event);
    connect(_text, &StreamSelectableText::laidOut, this, &StreamMessageBody::placeImages);
    // The colours are written into the text: a row already on screen takes
    // the new theme's at once, not only the rows built after a switch.
    LumoraThemeScope *theme = &context.theme;
    connect(theme, &LumoraThemeScope::changed, this, [this, theme] { recolor(*theme); });
}

// Must give the same answer as the test in baseColorOf; otherwise a theme switch would change a
// row between warning and normal colour.
bool StreamMessageBody::warnedAbout(const UnifiedEvent &event)
{
    const EventPolicyDecision &policy = event.policy();
    return policy.flaggedAsSpam || policy.blacklistedWord;
}

// Rewrites the colours of the present text for the new theme without rebuilding it, so the
// pictures and their positions stay as they are.
void StreamMessageBody::recolor(LumoraThemeScope &theme)
{
    const LumoraPalette &palette = theme.palette();
    const QColor base = _warned ? palette.warning : palette.textPrimary;
    const QColor link = theme.accent();
    // A theme change that leaves both colours alone costs no walk through the document.
    if (!_text || (base == _baseColor && link == _linkColor))
        return;
    _baseColor = base;
    _linkColor = link;
    // Text without a document has a single colour and no links, so the base colour is enough.
    if (_text->drawsWithoutDocument()) {
        _text->setPlainTextColour(base);
        return;
    }
    QTextDocument *document = _text->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // An image's piece is its transparent pixel, which has no text colour to change.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            // This format holds nothing but the foreground, and merging leaves the font, the
            // underline and the rest of the piece untouched. The underline must survive, as it is
            // how the next switch recognises a link.
            QTextCharFormat colour;
            // Links are the underlined pieces.
            colour.setForeground(fragment.charFormat().fontUnderline() ? link : base);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(colour);
        }
    }
    cursor.endEditBlock();
    _text->update();
}

QColor StreamMessageBody::baseColorOf(const StreamViewContext &context, const UnifiedEvent &event)
{
    const EventPolicyDecision &policy = event.policy();
    const LumoraPalette &palette = context.theme.palette();
    return policy.flaggedAsSpam || policy.blacklistedWord ? palette.warning : palette.textPrimary;
}

// Refuses before changing anything when either the present body or the wanted one is the
// placeholder, since the two are built from different widgets. The caller then has to build a new
// body.
bool StreamMessageBody::showMessage(const StreamViewContext &context, const UnifiedEvent &event,
                                    MessageModerationDisposition disposition, bool spoilerRevealed)
{
    if (!_text || (disposition == MessageModerationDisposition::spoiler && !spoilerRevealed))
        return false;
    _baseColor = baseColorOf(context, event);
    _warned = warnedAbout(event);
    // A selection refers to positions in the old text and would mark unrelated characters in the
    // new one.
    _text->clearSelection();
    for (const InlineImage &image : std::as_const(_images)) {
        if (image.widget) {
            // Deletion waits for the event loop; hiding at once keeps the old pictures from
            // showing over the new text meanwhile.
            image.widget->hide();
            image.widget->deleteLater();
        }
    }
    // Must be empty before buildText, which appends; old entries would point at positions of the
    // message that has gone.
    _images.clear();
    buildText(context, event);
    // The text keeps its width: nothing lays the new pictures out for it.
    placeImages();
    return true;
}

// Joins the message into one string when a single style can draw it, or returns nothing when it
// needs a document. One link, emote or image among the fragments is enough for that. A chat
// message without fragments gives an empty string, which still counts as plain text.
std::optional<QString> StreamMessageBody::oneStyleText(const Translator &texts, const UnifiedEvent &event)
{
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    if (!chat)
        return ensureWellFormedUnicode(eventSummaryText(texts, event));
    QString text;
    for (const ChatFragmentPtr &fragment : chat->effectiveFragments()) {
        const auto *piece = fragmentAs<ChatTextFragment>(fragment);
        if (!piece)
            return std::nullopt;
        text += ensureWellFormedUnicode(piece->text());
    }
    return text;
}

// Fills _text from the event using _baseColor, which the caller must have set. It chooses between
// the plain and the document path anew for each message, so a reused row can change from one to
// the other.
void StreamMessageBody::buildText(const StreamViewContext &context, const UnifiedEvent &event)
{
    LumoraThemeScope &theme = context.theme;
    const QFont base = theme.font(theme.textTheme().bodyMedium.withWeight(400));
    // A reused row shows each message in the font it already has: setting it
    // again works out what the widget inherits, for every message.
    if (!_text->testAttribute(Qt::WA_SetFont) || _text->font() != base)
        _text->setFont(base);
    _linkColor = theme.accent();
    // Most of a busy chat: text alone, drawn without a document.
    if (const std::optional<QString> text = oneStyleText(context.texts, event)) {
        // No pictures are registered on this path, so placeImages returns without asking for the
        // document.
        _text->setPlainText(*text, _baseColor);
        return;
    }
    QTextDocument *document = _text->document();
    // A document lays itself out again on any new default font, the same
    // one too: a kept row would lay out the message it leaves once more.
    if (document->defaultFont() != base)
        document->setDefaultFont(base);
    QTextCursor cursor(document);
    // One edit: the document lays itself out once, not after every piece;
    // the old message goes in the same edit (clearing the document would
    // build its frame and first block anew).
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    QTextCharFormat textFormat;
    textFormat.setForeground(_baseColor);
    // Links share everything with the text but the colour and the underline.
    QTextCharFormat linkFormat = textFormat;
    linkFormat.setForeground(_linkColor);
    linkFormat.setFontUnderline(true);

    // Every inline box reserves its place with one transparent pixel drawn
    // at the box's size; the picture is a widget laid over it.
    const QString blankName = QStringLiteral("lumora-inline:blank");
    bool blankAdded = false;
    const auto addImage = [&](const QString &url, qreal size, const QString &label, const QString &key) {
        const QString &name = blankName;
        // The pixel is added once per build, however many pictures the message has, as they all
        // refer to it by the same name.
        if (!blankAdded) {
            QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            document->addResource(QTextDocument::ImageResource, QUrl(name), blank);
            blankAdded = true;
        }
        // The two extra pixels leave one free on each side: an emote of 24 reserves a box 26 wide
        // and 24 high, and placeImages adds the left pixel back.
        const int boxWidth = static_cast<int>(std::ceil(size)) + 2;
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(boxWidth);
        format.setHeight(std::ceil(size));
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        InlineImage image;
        // Read before the insertion, so it is the position of the image's own character;
        // afterwards the cursor stands behind it.
        image.position = cursor.position();
        image.size = size;
        image.key = key;
        // The picture is a child of the text widget, so its coordinates are the text's and it
        // moves along with it.
        image.widget = new StreamChatInlineImage(context, context.facade.resolvePlatformMediaUrl(url), size, label,
                                                 _text);
        _images.append(image);
        cursor.insertImage(format);
    };

    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    // Events other than chat messages become one summary sentence, and the loop below then gets an
    // empty list.
    if (!chat)
        cursor.insertText(ensureWellFormedUnicode(eventSummaryText(context.texts, event)), textFormat);
    for (const ChatFragmentPtr &fragment : chat ? chat->effectiveFragments() : ChatFragmentList{}) {
        if (const auto *text = fragmentAs<ChatTextFragment>(fragment)) {
            cursor.insertText(ensureWellFormedUnicode(text->text()), textFormat);
        } else if (const auto *link = fragmentAs<ChatLinkFragment>(fragment)) {
            cursor.insertText(ensureWellFormedUnicode(link->text()), linkFormat);
        } else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment)) {
            addImage(emote->imageUrl(), streamEmoteBaseSize * emote->displayScale(), emote->code(),
                     QStringLiteral("emote-") + emote->id() + QLatin1Char('-') + emote->code());
        } else if (const auto *image = fragmentAs<ChatImageFragment>(fragment)) {
            addImage(image->imageUrl(), streamChatImageBaseSize * image->displayScale(), image->altText(),
                     QStringLiteral("image-") + image->id());
        }
    }
    cursor.endEditBlock();
}

bool StreamMessageBody::hasHeightForWidth() const
{
    return _text ? true : QWidget::hasHeightForWidth();
}

// Sizes come straight from the text because it is not in a layout; without this forwarding the row
// would not learn the height of wrapped text. The placeholder has a layout and uses the standard
// answers.
int StreamMessageBody::heightForWidth(int width) const
{
    return _text ? _text->heightForWidth(width) : QWidget::heightForWidth(width);
}

QSize StreamMessageBody::sizeHint() const
{
    return _text ? _text->sizeHint() : QWidget::sizeHint();
}

QSize StreamMessageBody::minimumSizeHint() const
{
    return _text ? _text->minimumSizeHint() : QWidget::minimumSizeHint();
}

void StreamMessageBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With no layout, this is what gives the text its size; its new wrapping then reports through
    // laidOut, which places the pictures.
    if (_text)
        _text->setGeometry(rect());
}

bool StreamMessageBody::event(QEvent *event)
{
    // The text asks for a new size: the row around measures again.
    if (_text && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

// Turns each picture's text position into a point: the block gives the origin, the line the
// height, and the cursor the horizontal place.
void StreamMessageBody::placeImages()
{
    if (!_text || _images.isEmpty())
        return;
    // The text may have just been replaced, and lines read before a layout would be missing or
    // belong to the old message.
    _text->ensureLaidOut();
    QTextDocument *document = _text->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (const InlineImage &image : std::as_const(_images)) {
        if (!image.widget)
            continue;
        const QTextBlock block = document->findBlock(image.position);
        const QTextLayout *textLayout = block.layout();
        if (!textLayout)
            continue;
        // Lines count from the start of their block: position 45 in a block that begins at 40 is
        // 5.
        const int inBlock = image.position - block.position();
        const QTextLine line = textLayout->lineForTextPosition(inBlock);
        if (!line.isValid())
            continue;
        const QRectF blockRect = layout->blockBoundingRect(block);
        const qreal x = blockRect.left() + line.cursorToX(inBlock) + 1;
        const qreal y = blockRect.top() + line.y() + (line.height() - image.size) / 2;
        image.widget->move(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
        // Shown once it has a place, so a picture without a valid line is not shown at a wrong
        // spot.
        image.widget->show();
    }
}

#include "moc_stream_message_body.cpp"
