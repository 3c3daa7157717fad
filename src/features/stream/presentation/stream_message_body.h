#pragma once

#include "core/events/domain/unified_event.h"
#include "core/live/domain/message_moderation_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraThemeScope;
class Translator;
class StreamChatInlineImage;
class StreamSelectableText;
struct StreamViewContext;

// The body of a chat message: its fragments as one selectable rich text
// (text, links, emotes and images inline), or, for a spoiler the streamer
// has not revealed, the "hidden content" line with the reveal eye.
class StreamMessageBody final : public QWidget {
    Q_OBJECT

public:
    // An inline picture of the body: where it is in the text and its box.
    struct InlineImage {
        int position = 0;
        qreal size = 0;
        QString key; // "emote-<id>-<code>" or "image-<id>"
        QPointer<StreamChatInlineImage> widget;
    };

    StreamMessageBody(const StreamViewContext &context, const UnifiedEvent &event,
                      MessageModerationDisposition disposition, bool spoilerRevealed, std::function<void()> onReveal,
                      QWidget *parent = nullptr);

    // Shows another message in a body that shows text, as the constructor
    // would; false, changing nothing, when either shows the placeholder.
    bool showMessage(const StreamViewContext &context, const UnifiedEvent &event,
                     MessageModerationDisposition disposition, bool spoilerRevealed);

    bool showsSpoilerPlaceholder() const { return _text == nullptr; }
    // The selectable text; none while the spoiler placeholder shows.
    StreamSelectableText *textView() const { return _text; }
    const QList<InlineImage> &inlineImages() const { return _images; }
    QColor baseColor() const { return _baseColor; }
    // Lays the inline pictures over their places in the text.
    void placeImages();

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    static QColor baseColorOf(const StreamViewContext &context, const UnifiedEvent &event);
    static bool warnedAbout(const UnifiedEvent &event);
    // The message's text when it is text alone, in one style (no links,
    // emotes or pictures).
    static std::optional<QString> oneStyleText(const Translator &texts, const UnifiedEvent &event);
    void buildText(const StreamViewContext &context, const UnifiedEvent &event);
    // Gives the text and links of the message the colours of the theme in force.
    void recolor(LumoraThemeScope &theme);

    StreamSelectableText *_text = nullptr;
    QList<InlineImage> _images;
    QColor _baseColor;
    QColor _linkColor;
    // Flagged as spam or for a blacklisted word: drawn in the warning colour.
    bool _warned = false;
};
