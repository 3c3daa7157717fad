#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "active_kit_test.h"
#include "support/focus_in_view.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

struct ThemeCase {
    const char *name;
    bool dark;
};

// The kit's scroll bar in both themes: thin, no arrow buttons, the thumb in
// the theme's muted text colour, both ends of the bar left clear.
class LumoraScrollBarTest : public KitTest, public ::testing::WithParamInterface<ThemeCase> {
protected:
    LumoraScrollBarTest()
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(GetParam().dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        auto *content = new QWidget;
        content->setFixedSize(200, 1000);
        area = newLumoraScrollArea(scope, content, false, &window);
        area->setGeometry(10, 10, 220, 200);
        area->show();
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() const { return area->verticalScrollBar(); }
    QRect sub(QStyle::SubControl control) const
    {
        QStyleOptionSlider option;
        option.initFrom(bar());
        option.orientation = Qt::Vertical;
        option.minimum = bar()->minimum();
        option.maximum = bar()->maximum();
        option.pageStep = bar()->pageStep();
        option.sliderPosition = bar()->sliderPosition();
        option.sliderValue = bar()->value();
        return bar()->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar());
    }

    QScrollArea *area = nullptr;
};

TEST_P(LumoraScrollBarTest, ThinWithoutArrowsAndItsThumbKeepsClearOfBothEnds)
{
    EXPECT_EQ(bar()->width(), LumoraScrollBarStyle::extent);
    EXPECT_TRUE(sub(QStyle::SC_ScrollBarSubLine).isEmpty());
    EXPECT_TRUE(sub(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_EQ(sub(QStyle::SC_ScrollBarSlider).top(), LumoraScrollBarStyle::endInset);
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(sub(QStyle::SC_ScrollBarSlider).bottom() + 1, bar()->height() - LumoraScrollBarStyle::endInset);
    // A page is a fifth of the content: the thumb is about a fifth of the track.
    const int track = bar()->height() - 2 * LumoraScrollBarStyle::endInset;
    EXPECT_NEAR(sub(QStyle::SC_ScrollBarSlider).height(), track * 200.0 / 1000.0, 2);
}

TEST_P(LumoraScrollBarTest, PaintsTheThumbInTheThemesColourOnAClearTrack)
{
    const QColor page = scope.theme().scaffoldBackground();
    QImage image(bar()->size(), QImage::Format_ARGB32);
    image.fill(page);
    bar()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto *style = qobject_cast<LumoraScrollBarStyle *>(bar()->style());
    ASSERT_NE(style, nullptr);
    const QColor thumb = alphaBlend(style->thumbColor(false, false), page);
    const QRect slider = sub(QStyle::SC_ScrollBarSlider);
    const int x = bar()->width() - LumoraScrollBarStyle::edgeMargin - LumoraScrollBarStyle::restingThickness / 2 - 1;
    const QColor middle = image.pixelColor(x, slider.center().y());
    EXPECT_LE(std::abs(middle.red() - thumb.red()) + std::abs(middle.green() - thumb.green()) +
                  std::abs(middle.blue() - thumb.blue()),
              6)
        << qPrintable(middle.name()) << " instead of " << qPrintable(thumb.name());
    // Outside the thumb the page shows through: at both ends and on the inner side.
    for (const QPoint clear : {QPoint(x, 2), QPoint(x, bar()->height() - 3), QPoint(1, slider.center().y())})
        EXPECT_EQ(image.pixelColor(clear), page) << clear.x() << "," << clear.y();
}

TEST_P(LumoraScrollBarTest, NothingToScrollDrawsNothing)
{
    area->widget()->setFixedSize(200, 100);
    QCoreApplication::processEvents();
    const QColor page = scope.theme().scaffoldBackground();
    QImage image(QSize(LumoraScrollBarStyle::extent, 200), QImage::Format_ARGB32);
    image.fill(page);
    bar()->resize(image.size());
    bar()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), page);
}

INSTANTIATE_TEST_SUITE_P(Themes, LumoraScrollBarTest, ::testing::Values(ThemeCase{"light", false}, ThemeCase{"dark", true}),
                         [](const auto &row) { return std::string(row.param.name); });

// What the kit's scroll bars leave of a surface's keyboard focus: a surface
// that edits nothing passes the focus by (Tab and a click go past its frame),
// a text editor keeps its own, so a click or Tab puts the caret in it.
struct ScrollFocusCase {
    const char *name;
    QAbstractScrollArea *(*build)();
    bool editsText;
};

const ScrollFocusCase scrollFocusCases[] = {
    {"content_area", [] { return static_cast<QAbstractScrollArea *>(new QScrollArea); }, false},
    {"list", [] { return static_cast<QAbstractScrollArea *>(new QListView); }, false},
    {"read_only_text", [] {
         auto *viewer = new QPlainTextEdit;
         viewer->setReadOnly(true);
         return static_cast<QAbstractScrollArea *>(viewer);
     }, false},
    {"plain_text_editor", [] { return static_cast<QAbstractScrollArea *>(new QPlainTextEdit); }, true},
    {"rich_text_editor", [] { return static_cast<QAbstractScrollArea *>(new QTextEdit); }, true},
};

class LumoraScrollSurfaceFocus : public ActiveKitTest, public ::testing::WithParamInterface<ScrollFocusCase> {
protected:
    LumoraScrollSurfaceFocus()
    {
        before = place(new QLineEdit);
        area = place(GetParam().build(), QPoint(10, 60));
        area->resize(240, 120);
        useLumoraScrollBars(*area, scope);
    }
    // A press and release in the middle of the area's viewport.
    void clickViewport()
    {
        QWidget *viewport = area->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
    }
    QWidget *expectedFocus(bool editsText) const { return editsText ? static_cast<QWidget *>(area) : before; }

    QLineEdit *before = nullptr;
    QAbstractScrollArea *area = nullptr;
};

TEST_P(LumoraScrollSurfaceFocus, AClickOrTabGivesTheCaretToATextEditorOnly)
{
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), before);
    clickViewport();
    EXPECT_EQ(QApplication::focusWidget(), expectedFocus(GetParam().editsText));

    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget() == area, GetParam().editsText);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, LumoraScrollSurfaceFocus, ::testing::ValuesIn(scrollFocusCases),
                         [](const auto &row) { return std::string(row.param.name); });

class LumoraScrollSurfaceReadOnly : public ActiveKitTest {};

// The policy follows the read-only state after the bars are set, both ways.
TEST_F(LumoraScrollSurfaceReadOnly, AnEditorMadeReadOnlyPassesTheFocusByAndBackAgain)
{
    auto *before = place(new QLineEdit);
    auto *editor = place(new QPlainTextEdit, QPoint(10, 60));
    editor->resize(240, 120);
    editor->setReadOnly(true);
    useLumoraScrollBars(*editor, scope);
    const auto clickedFocus = [&] {
        before->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        return QApplication::focusWidget();
    };
    EXPECT_EQ(clickedFocus(), before);
    editor->setReadOnly(false);
    EXPECT_EQ(clickedFocus(), editor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("hi"));
    editor->setReadOnly(true);
    EXPECT_EQ(clickedFocus(), before);
}

// The focus comes into view whatever scroll area holds it and however it
// came: a kit area 200 px high between a field above and a field below it,
// holding eight captioned fields and then an inner kit area, 150 px high,
// with five more. Real Tab and Backtab presses through the window, and a
// field focused in code, each leave the focused field's whole frame inside
// the view of every area around it; a field already in view, or given back
// the focus it had just lost, moves no view.
class LumoraScrollAreaFocusTest : public ActiveKitTest {
protected:
    LumoraScrollAreaFocusTest()
    {
        window.resize(400, 420);
        above = field(&window);
        above->setGeometry(10, 10, 300, 64);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        for (int i = 0; i < 8; ++i)
            outerFields.append(field(column, layout));
        auto *innerColumn = new QWidget;
        auto *innerLayout = new QVBoxLayout(innerColumn);
        for (int i = 0; i < 5; ++i)
            innerFields.append(field(innerColumn, innerLayout));
        inner = newLumoraScrollArea(scope, innerColumn, true, nullptr);
        inner->setFixedHeight(150);
        layout->addWidget(inner);
        outer = newLumoraScrollArea(scope, column, true, &window);
        outer->setGeometry(10, 80, 300, 200);
        below = field(&window);
        below->setGeometry(10, 290, 300, 64);
        for (QWidget *shown : {static_cast<QWidget *>(above), static_cast<QWidget *>(outer),
                               static_cast<QWidget *>(below)})
            shown->show();
        settle();
    }
    LumoraTextField *field(QWidget *parent, QVBoxLayout *layout = nullptr)
    {
        auto *made = new LumoraTextField(scope, QStringLiteral("Field %1").arg(++_count), 1, parent);
        if (layout)
            layout->addWidget(made);
        return made;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(window.windowHandle(), key);
        settle();
    }
    static QWidget *editorOf(LumoraTextField *field) { return field->input()->editor(); }
    static std::string cutOff(LumoraTextField *field) { return focusCutOffByScrollAreas(*field->input()); }
    void scrollBothToTheTop()
    {
        outer->verticalScrollBar()->setValue(0);
        inner->verticalScrollBar()->setValue(0);
        settle();
    }

    LumoraTextField *above = nullptr;
    LumoraTextField *below = nullptr;
    QList<LumoraTextField *> outerFields;
    QList<LumoraTextField *> innerFields;
    QScrollArea *outer = nullptr;
    QScrollArea *inner = nullptr;

private:
    int _count = 0;
};

TEST_F(LumoraScrollAreaFocusTest, TabAndBacktabBringEachFieldWholeIntoView)
{
    const QList<LumoraTextField *> inside = outerFields + innerFields;
    editorOf(above)->setFocus(Qt::OtherFocusReason);
    for (LumoraTextField *expected : inside) {
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), editorOf(expected));
        EXPECT_EQ(cutOff(expected), "") << expected->label()->text().toStdString() << " after Tab";
    }
    // Backtab from the field below comes in at the inner area's last field,
    // out of sight of both areas.
    scrollBothToTheTop();
    editorOf(below)->setFocus(Qt::OtherFocusReason);
    for (qsizetype i = inside.size() - 1; i >= 0; --i) {
        press(Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), editorOf(inside[i]));
        EXPECT_EQ(cutOff(inside[i]), "") << inside[i]->label()->text().toStdString() << " after Backtab";
    }
}

TEST_F(LumoraScrollAreaFocusTest, AFieldFocusedInCodeComesIntoViewAndAViewShowingItOrAFocusGivenBackStays)
{
    scrollBothToTheTop();
    editorOf(innerFields.last())->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(cutOff(innerFields.last()), "");
    // A field already in view moves nothing.
    const int outerAt = outer->verticalScrollBar()->value();
    const int innerAt = inner->verticalScrollBar()->value();
    editorOf(innerFields[innerFields.size() - 2])->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_EQ(cutOff(innerFields[innerFields.size() - 2]), "");
    EXPECT_EQ(outer->verticalScrollBar()->value(), outerAt);
    EXPECT_EQ(inner->verticalScrollBar()->value(), innerAt);
    // A wheel takes both views away from the focused field; the focus given
    // back to it on the same turn (a rebuilt card keeping its field) has not
    // moved, so the views stay.
    scrollBothToTheTop();
    QWidget *kept = editorOf(innerFields[innerFields.size() - 2]);
    kept->clearFocus();
    kept->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(outer->verticalScrollBar()->value(), 0);
    EXPECT_EQ(inner->verticalScrollBar()->value(), 0);
}

} // namespace
