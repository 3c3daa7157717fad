#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "features/stream/presentation/stream_blacklist_selection_area.h"
#include "features/stream/presentation/stream_chat_inline_image.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_message_body.h"
#include "features/stream/presentation/stream_message_content.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_timeline_event_rows.h"
#include "features/stream/presentation/stream_timeline_item.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_badges.h"
#include "features/stream/presentation/stream_user_profile_tap_region.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_user_status_icons.h"
#include "ui/localization/viewer_name_text.h"
#include "stream_rows_fixture.h"
#include "stream_ui_fixture.h"
#include "support/await_task.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// The text keeps its shaped glyphs between paints: a new text, a new width
// or a selection must not show what was drawn before.
TEST_F(StreamRowsTest, SelectableTextDrawsItsCurrentTextAtItsCurrentWidth)
{
    const auto drawn = [](QWidget *widget) { return widget->grab().toImage(); };
    const auto fresh = [&](const QString &text, int width) {
        auto *other = place(new StreamSelectableText, QRect(0, 0, width, 200));
        other->setPlainText(text);
        other->resize(width, other->heightForWidth(width));
        settle();
        QImage image = drawn(other);
        delete other;
        return image;
    };
    const QString first = QStringLiteral("the first words of a message that wraps");
    const QString second = QStringLiteral("something else entirely");
    auto *text = place(new StreamSelectableText, QRect(0, 0, 400, 200));
    text->setPlainText(first);
    text->resize(400, text->heightForWidth(400));
    settle();
    const QImage before = drawn(text);
    EXPECT_EQ(before, fresh(first, 400));

    text->setPlainText(second);
    text->resize(400, text->heightForWidth(400));
    settle();
    EXPECT_NE(drawn(text), before);
    EXPECT_EQ(drawn(text), fresh(second, 400));

    text->setPlainText(first);
    text->resize(120, text->heightForWidth(120));
    settle();
    EXPECT_EQ(drawn(text), fresh(first, 120)) << "wrapped again at the new width";

    text->selectAll();
    EXPECT_NE(drawn(text), fresh(first, 120)) << "the selection shows";
    text->clearSelection();

    // A list opening the row paints it a strip at a time: each strip shows
    // what the whole text shows there, the lines it does not meet left out.
    const QImage whole = drawn(text);
    for (int top = 0; top < text->height(); top += 3) {
        // Drawn at the image's top: a region renders at the target offset.
        QImage strip(text->width(), 3, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        text->render(&strip, QPoint(), QRegion(0, top, text->width(), 3));
        const QImage wholeStrip = whole.copy(0, top, text->width(), 3);
        EXPECT_EQ(strip.convertToFormat(wholeStrip.format()), wholeStrip) << "strip at " << top;
    }
}

// Layouts ask a text's height at the width of its hint (its widest line)
// before they place it wider: the answer matches a text laid out at that
// width, and the text stays laid out where it is shown.
TEST_F(StreamRowsTest, SelectableTextMeasuresNarrowerWidthsAsATextLaidOutThere)
{
    const QString contents[] = {
        QStringLiteral("short"),
        QStringLiteral("the first words of a message that wraps over more than one line here"),
        QStringLiteral("trailing spaces   "),
        QStringLiteral("a wordthatislongerthanthewholeboxcanholdatanywidth and more"),
    };
    for (const QString &content : contents) {
        SCOPED_TRACE(content.toStdString());
        auto *text = place(new StreamSelectableText, QRect(0, 0, 300, 200));
        text->setPlainText(content);
        text->resize(300, text->heightForWidth(300));
        settle();
        const int hintWidth = text->sizeHint().width();
        const auto reference = [&](int width) {
            StreamSelectableText fresh;
            fresh.setPlainText(content);
            return fresh.heightForWidth(width);
        };
        for (const int width : {hintWidth, hintWidth + 7}) {
            if (width > 300)
                continue;
            EXPECT_EQ(text->heightForWidth(width), reference(width)) << "at " << width;
            EXPECT_EQ(text->laidOutWidth(), 300) << "still laid out at its own width";
        }
        // Narrower than its widest line: the lines break anew.
        for (const int width : {hintWidth - 1, 50})
            EXPECT_EQ(text->heightForWidth(width), reference(width)) << "at " << width;
        delete text;
    }
}

// Before it is laid out, a text's hint is an estimate from its font: a new
// font gives the estimate a new text of that font gives.
TEST_F(StreamRowsTest, SelectableTextHintBeforeLayoutFollowsItsFont)
{
    const QString content = QStringLiteral("an estimate from the number of characters");
    StreamSelectableText text;
    text.setPlainText(content);
    const QSize before = text.sizeHint();
    QFont larger = text.font();
    larger.setPixelSize(3 * QFontInfo(larger).pixelSize());
    text.setFont(larger);
    StreamSelectableText fresh;
    fresh.setFont(larger);
    fresh.setPlainText(content);
    EXPECT_EQ(text.sizeHint(), fresh.sizeHint());
    EXPECT_GT(text.sizeHint().width(), before.width());
}

// Text in one style is laid out and drawn without a document; it must
// measure and look exactly as the same text in a document, at any width it
// is measured at first, in every script, and read back the same.
TEST_F(StreamRowsTest, OneStyleTextMeasuresAndDrawsAsTheSameTextInADocument)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("gg"),
        QStringLiteral("that was a clean play, how did you even see him coming around the corner"),
        QStringLiteral("Привет всем! Сегодня до утра? Я только пришёл, что пропустил?"),
        QStringLiteral("こんにちは！今日の配信も楽しみにしていました。がんばってください"),
        QStringLiteral("LETSGO").repeated(20),
        QStringLiteral("hahaha 😂😂😂 no way 🔥🔥 that's insane 👍🏽 👨‍👩‍👧"),
        QStringLiteral("trailing spaces     "),
        QStringLiteral("two lines\r\nand a third\rand an empty one\n"),
        QStringLiteral("שלום לכולם, מה שלומכם היום? hello"),
        QStringLiteral("مرحبا بالجميع 123 hello"),
        QStringLiteral("a\ttab, a\u00A0no-break space and a\u2028line separator"),
    };
    const QFont font = scope.font(scope.textTheme().bodyMedium.withWeight(400));
    const QColor colour(0x3A, 0x9B, 0xE8);
    for (const QString &content : cases) {
        for (const int width : {37, 173, 312}) {
            SCOPED_TRACE(content.toStdString() + " at " + std::to_string(width));
            auto *plain = place(new StreamSelectableText, QRect(0, 0, width, 10));
            plain->setFont(font);
            plain->setPlainText(content, colour);
            auto *document = place(new StreamSelectableText, QRect(0, 0, width, 10));
            document->setFont(font);
            QTextCharFormat format;
            format.setForeground(colour);
            QTextCursor(document->document()).insertText(content, format);

            plain->heightForWidth(2000); // laid out at another width first
            const int height = document->heightForWidth(width);
            EXPECT_EQ(plain->heightForWidth(width), height);
            plain->resize(width, height);
            document->resize(width, height);
            settle();
            EXPECT_EQ(plain->sizeHint(), document->sizeHint());
            EXPECT_EQ(plain->grab().toImage(), document->grab().toImage());
            EXPECT_EQ(plain->toPlainText(), document->toPlainText());
            EXPECT_TRUE(plain->drawsWithoutDocument());
            delete plain;
            delete document;
        }
    }
}

TEST_F(StreamRowsTest, TextAloneTakesNoDocumentAndStillSelectsAndCopiesItsText)
{
    const ChatFragmentList linked{std::make_shared<ChatTextFragment>(QStringLiteral("see ")),
                                  std::make_shared<ChatLinkFragment>(QStringLiteral("example.com"),
                                                                     QStringLiteral("https://example.com"))};
    const ChatFragmentList pieces{std::make_shared<ChatTextFragment>(QStringLiteral("two ")),
                                  std::make_shared<ChatTextFragment>(QStringLiteral("pieces"))};
    const PlatformUser user = stream_events::viewer(StreamPlatform::twitch, QStringLiteral("l"), QStringLiteral("lee"));
    struct Case {
        const char *name;
        UnifiedEvent event;
        bool withoutDocument;
    };
    const QList<Case> cases{
        {"plain", chat, true},
        {"text in pieces", stream_events::event(12, UnifiedEventType::chatMessage,
                                                std::make_shared<ChatMessagePayload>(QStringLiteral("two pieces"), pieces),
                                                user),
         true},
        {"a link", stream_events::event(13, UnifiedEventType::chatMessage,
                                        std::make_shared<ChatMessagePayload>(QStringLiteral("see example.com"), linked),
                                        user),
         false},
        {"an emote", emoteMessage(14), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamSelectableText *text = message(c.event)->content()->body()->textView();
        EXPECT_EQ(text->drawsWithoutDocument(), c.withoutDocument);
    }

    // A drag across the whole line of a plain row selects it all.
    StreamSelectableText *text = message(stream_events::chat(15, QStringLiteral("copy these words")))
                                     ->content()
                                     ->body()
                                     ->textView();
    ASSERT_TRUE(text->drawsWithoutDocument());
    // Across its one line (the row gives the text more height than that).
    const qreal y = text->fontMetrics().height() / 2.0;
    dragBetween(text, QPointF(0.5, y), QPointF(text->width() - 1, y));
    EXPECT_EQ(text->selectionText(), QStringLiteral("copy these words"));
    text->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copy these words"));

    // Select all from the menu copies every paragraph, a line each.
    auto *lines = place(new StreamSelectableText, QRect(0, 0, 300, 60));
    lines->setPlainText(QStringLiteral("first line\r\nsecond line"));
    std::unique_ptr<QMenu> menu(lines->createStandardContextMenu());
    menu->findChild<QAction *>(QStringLiteral("select-all"))->trigger();
    lines->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));
}
