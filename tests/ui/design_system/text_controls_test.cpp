// The kit's text: Japanese phrases, last-line orphans, the cut line,
// alignment and every line of a wrapped text in a narrow column.
#include "ui/design_system/controls/lumora_line_cache.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "kit_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QStaticText>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// ---- Text ------------------------------------------------------------------

using TextTest = KitTest;

// Wrapped Japanese breaks between phrases, never inside a katakana word or
// before a word's last kana; other scripts are left as they are.
TEST_F(TextTest, WrappedJapaneseBreaksOnlyBetweenPhrases)
{
    for (const QString &plain : {QStringLiteral("Close to tray"), QStringLiteral("Сворачивать в трей"),
                                 QStringLiteral("TikTok 커넥터")})
        EXPECT_EQ(lumoraJapanesePhrases(plain), plain);
    const QChar joiner(0x2060);
    EXPECT_EQ(lumoraJapanesePhrases(QStringLiteral("曲がありません")),
              QStringList({"曲", "が", "あ", "り", "ま", "せ", "ん"}).join(joiner));
    EXPECT_EQ(lumoraJapanesePhrases(QStringLiteral("ウィジェットを設定")).split(joiner).size(), 8)
        << "one break after the particle: ウィジェットを | 設定";

    const QFont font = scope.font(scope.textTheme().bodyMedium);
    const QString welcome =
        QStringLiteral("チャット、イベント、モデレーション、音声、ウィジェットをひとつの落ち着いたワークスペースに。");
    const auto katakana = [](QChar c) { return c.unicode() >= 0x30A0 && c.unicode() <= 0x30FF; };
    const auto hiragana = [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x309F; };
    const qreal natural = QFontMetricsF(font).horizontalAdvance(welcome);
    for (const qreal fraction : {0.35, 0.5, 0.62, 0.8}) {
        LumoraTextBlock block(welcome, font, 20);
        block.layout(natural * fraction);
        const QStringList lines = block.lines();
        ASSERT_GE(lines.size(), 2) << fraction;
        EXPECT_EQ(lines.join(QString()), welcome);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QChar before = lines[i - 1].back(), after = lines[i].front();
            EXPECT_FALSE(katakana(before) && katakana(after)) << lines.join('|').toStdString();
            EXPECT_FALSE(hiragana(before) && hiragana(after)) << lines.join('|').toStdString();
        }
    }
}

// A last line of one word takes the word before it along, when the lines
// stay as many; a word that cannot move stays.
TEST_F(TextTest, WrappedTextLeavesNoWordAloneOnItsLastLine)
{
    const QFont font = scope.font(scope.textTheme().bodySmall);
    const QFontMetricsF metrics(font);
    const QString hint = QStringLiteral("Tick the box to accept the Terms of Service and Privacy Policy first.");
    // Just wide enough for all but the last word on the first line.
    const qreal width = metrics.horizontalAdvance(hint.left(hint.lastIndexOf(' '))) + 2;
    LumoraTextBlock block(hint, font, 18);
    block.layout(width);
    ASSERT_EQ(block.lineCount(), 2);
    EXPECT_EQ(block.lines().last().trimmed(), QStringLiteral("Policy first.")) << block.lines().join('|').toStdString();
    for (Qt::Alignment alignment : {Qt::AlignHCenter, Qt::AlignRight}) {
        LumoraTextBlock aligned(hint, font, 18);
        aligned.setAlignment(alignment);
        aligned.layout(width);
        EXPECT_EQ(aligned.lines().last().trimmed(), QStringLiteral("Policy first."));
    }

    // One long word per line: nothing to take along.
    LumoraTextBlock words(QStringLiteral("Supercalifragilistic expialidocious"), font, 18);
    words.layout(metrics.horizontalAdvance(QStringLiteral("Supercalifragilistic")) + 2);
    EXPECT_EQ(words.lines(), QStringList({QStringLiteral("Supercalifragilistic "), QStringLiteral("expialidocious")}));
}

// Line breaks in the text start new lines (never glued), whatever their
// form; a line limit keeps the first lines and ends the last one with an
// ellipsis only when more text follows it.
TEST_F(TextTest, WrappedTextKeepsItsLineBreaksAndStopsAtItsLineLimit)
{
    const QFont font = scope.font(scope.textTheme().bodyMedium);
    const QString ellipsis(QChar(0x2026));
    const QString longLine = QStringLiteral("a sentence long enough to wrap at least twice in a narrow column of text");
    const qreal wide = 2000;
    const qreal narrow = QFontMetricsF(font).horizontalAdvance(QStringLiteral("a sentence long enough")) + 2;
    struct Row {
        const char *name;
        QString text;
        qreal width;
        int limit;
        QStringList lines;
    };
    const Row rows[] = {
        {"newlines", QStringLiteral("Raid arrived\nline two\nline three"), wide, 0,
         {QStringLiteral("Raid arrived"), QStringLiteral("line two"), QStringLiteral("line three")}},
        {"windowsBreaks", QStringLiteral("one\r\ntwo\rthree"), wide, 0,
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}},
        {"limitCutsAtABreak", QStringLiteral("Raid arrived\nline two\nline three"), wide, 2,
         {QStringLiteral("Raid arrived"), QStringLiteral("line two") + ellipsis}},
        {"limitNotReached", QStringLiteral("Raid arrived\nline two"), wide, 2,
         {QStringLiteral("Raid arrived"), QStringLiteral("line two")}},
        {"blankLineKept", QStringLiteral("first\n\nthird"), wide, 0,
         {QStringLiteral("first"), QString(), QStringLiteral("third")}},
        {"oneLineLimit", QStringLiteral("first\nsecond"), wide, 1, {QStringLiteral("first") + ellipsis}},
    };
    for (const Row &row : rows) {
        LumoraTextBlock block(row.text, font, 20);
        block.setMaximumLines(row.limit);
        block.layout(row.width);
        EXPECT_EQ(block.lines(), row.lines) << row.name << ": " << block.lines().join('|').toStdString();
        EXPECT_EQ(block.height(), 20 * row.lines.size()) << row.name;
    }

    // A wrapping line cut at the limit ends with the ellipsis inside the width.
    LumoraTextBlock wrapped(longLine, font, 20);
    wrapped.setMaximumLines(2);
    wrapped.layout(narrow);
    const QStringList lines = wrapped.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(ellipsis)) << lines.join('|').toStdString();
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(lines.last()), narrow);
    // Laid out again wider, the whole text comes back.
    wrapped.setMaximumLines(0);
    wrapped.layout(wide);
    EXPECT_EQ(wrapped.lines(), QStringList{longLine});

    // The kit's text hands the limit to its lines and is as high as they are.
    auto *text = place(new LumoraText(scope, QStringLiteral("Raid arrived\nline two\nline three"),
                                      [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::primary));
    text->setWrap(true);
    text->setMaximumLines(2);
    text->setFixedWidth(400);
    QApplication::processEvents();
    EXPECT_EQ(text->wrappedLines(), (QStringList{QStringLiteral("Raid arrived"), QStringLiteral("line two") + ellipsis}));
    EXPECT_EQ(text->heightForWidth(400), qCeil(scope.textTheme().bodyMedium.lineHeight() * 2));
}

// The one-line text keeps its cut line between paints; a new width, text or
// style must cut it again.
TEST_F(TextTest, TheCutLineFollowsTheWidthTheTextAndTheStyle)
{
    const QString full = QStringLiteral("a rather long name for a narrow row");
    auto *text = place(new LumoraText(scope, full, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                      LumoraTextColor::primary));
    text->setFixedWidth(60);
    QApplication::processEvents();
    text->grab();
    const QString cut = text->shownText();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();

    text->setFixedWidth(1000);
    QApplication::processEvents();
    text->grab();
    EXPECT_EQ(text->shownText(), full);

    text->setText(QStringLiteral("short"));
    EXPECT_EQ(text->shownText(), QStringLiteral("short"));

    text->setText(full);
    text->setFixedWidth(60);
    QApplication::processEvents();
    const QString small = text->shownText();
    text->setStyle([](const LumoraTextTheme &t) { return t.headlineSmall; });
    EXPECT_LT(text->shownText().size(), small.size()) << "a larger style cuts earlier";

    // At the width of its hint the line is whole; a pixel less cuts it.
    const int natural = text->sizeHint().width();
    text->setFixedWidth(natural);
    QApplication::processEvents();
    EXPECT_EQ(text->shownText(), full);
    text->setFixedWidth(natural - 1);
    QApplication::processEvents();
    EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026))) << text->shownText().toStdString();
}

// A wrapped, centred text puts its lines in the middle of its width.
TEST_F(TextTest, WrappedLinesFollowTheAlignment)
{
    auto *text = place(new LumoraText(scope, QStringLiteral("short"), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                      LumoraTextColor::primary));
    text->setWrap(true);
    text->setFixedWidth(300);
    const auto inkLeft = [&] {
        const QImage image = text->grab().toImage();
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != image.pixel(0, 0))
                    return x;
        return -1;
    };
    QApplication::processEvents();
    const int left = inkLeft();
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    const int centred = inkLeft();
    ASSERT_GE(left, 0);
    EXPECT_GT(centred, left + 100) << "the short line moves to the middle";
}

// In a column narrower than its line, a wrapped text is as tall as the
// lines it wraps into there, and no taller once the column widens again.
TEST_F(TextTest, AWrappedTextInANarrowColumnShowsEveryLine)
{
    auto *column = place(new QWidget);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto *text = new LumoraText(scope, QStringLiteral("Requests and supported play links will appear here."),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    text->setWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    const int oneLine = text->heightForWidth(10000);

    for (const int width : {120, 80, 600}) {
        column->resize(width, 400);
        // A few turns: the new text shows, then its first width asks for
        // another layout.
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        ASSERT_EQ(text->width(), width);
        EXPECT_EQ(text->height(), text->heightForWidth(width)) << width;
        if (width < 600)
            EXPECT_GT(text->height(), oneLine) << width;
        else
            EXPECT_EQ(text->height(), oneLine);
    }
}

// A name set apart by a directional isolate (a chat row's viewer) is laid
// out without the marks when that shows the same, so each row's name is
// quicker to lay out: it must still look, measure and read exactly as the
// whole text laid out by Qt does, in either direction and with the marks
// nested, doubled or at odds with the name.
TEST_F(TextTest, ANameSetApartLooksAndMeasuresAsTheWholeText)
{
    const QChar fsi(0x2068), lri(0x2066), rli(0x2067), pdi(0x2069);
    const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    const QString arabic = QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7");
    const QStringList shown = {
        fsi + QStringLiteral("Viewer UCviewer12") + pdi,
        fsi + QStringLiteral("!abc ") + hebrew + pdi,
        fsi + QStringLiteral("abc ") + arabic + QStringLiteral(".") + pdi,
        fsi + QStringLiteral("2024 (") + hebrew + QStringLiteral(")") + pdi,
        fsi + hebrew + QStringLiteral(" 123!") + pdi,
        rli + QStringLiteral("abc") + pdi,
        lri + hebrew + QStringLiteral(" 12") + pdi,
        fsi + QStringLiteral("a") + rli + hebrew + pdi + QStringLiteral("b") + pdi,
        fsi + QStringLiteral("a") + pdi + QStringLiteral("b") + fsi + QStringLiteral("c") + pdi,
        fsi + QStringLiteral(" spaced ") + pdi,
        fsi + QStringLiteral("open") + fsi + pdi + pdi,
        QStringLiteral("plain") + pdi,
    };
    for (const QString &name : shown) {
        auto *text = place(new LumoraText(scope, name, [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(700); },
                                          LumoraTextColor::primary));
        const QFont font = text->textFont();
        QStaticText whole(name);
        whole.setTextFormat(Qt::PlainText);
        whole.prepare(QTransform(), font);
        EXPECT_EQ(text->sizeHint().width(), static_cast<int>(std::ceil(whole.size().width())))
            << name.toStdString();
        text->resize(text->sizeHint().width() + 20, text->sizeHint().height());

        QImage drawn(text->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        text->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage expected(text->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(font);
            painter.setPen(text->textColor());
            painter.drawStaticText(QPointF(0, (text->height() - whole.size().height()) / 2), whole);
        }
        EXPECT_EQ(drawn, expected) << name.toStdString();
        EXPECT_EQ(text->text(), name);
        EXPECT_EQ(text->shownText(), name);
        EXPECT_EQ(text->accessibleName(), name);
        delete text;
    }
}

// Texts of one window that show the same line in one font lay it out once
// (a chat row shows a viewer's next message in a row built for another);
// another font is another line, and the cache keeps only its newest lines.
TEST_F(TextTest, TextsShowingOneLineLayItOutOnce)
{
    const auto bold = [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(700); };
    const QString name = QChar(0x2068) + QStringLiteral("Viewer 7") + QChar(0x2069);
    const int before = scope.lineCache().size();
    auto *first = place(new LumoraText(scope, name, bold, LumoraTextColor::primary));
    auto *second = place(new LumoraText(scope, QStringLiteral("another"), bold, LumoraTextColor::primary));
    second->setText(name);
    EXPECT_EQ(second->sizeHint(), first->sizeHint());
    EXPECT_EQ(scope.lineCache().size(), before + 2) << "the name and \"another\"";
    auto *larger = place(new LumoraText(scope, name, [](const LumoraTextTheme &t) { return t.headlineSmall; },
                                        LumoraTextColor::primary));
    EXPECT_GT(larger->sizeHint().width(), first->sizeHint().width());
    EXPECT_EQ(scope.lineCache().size(), before + 3);

    LumoraLineCache small(2);
    const QFont font = first->textFont();
    const qreal advance = small.line(QStringLiteral("one"), font).advance;
    for (const QString &text : {QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")})
        small.line(text, font);
    EXPECT_EQ(small.size(), 2);
    EXPECT_EQ(small.line(QStringLiteral("one"), font).advance, advance);
}

} // namespace
