/*
 * Drives the one-line, multi-line and number inputs with simulated keys, clicks and hover, then
 * checks text, signals, geometry and colours. Each control is built with the fixture's scope and
 * placed in its window, and keys go to the inner Qt editor, whose edits the wrapper turns into its
 * own signals. Spies are attached before the actions they count. The number tests share a fixture
 * whose spy gathers the reported values in order, so most of them compare a whole history and not
 * just the last value.
 */
#include "ui/design_system/controls/lumora_field_icon_slot.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_number_step_button.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "active_kit_test.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

using InputTest = ActiveKitTest;

TEST_F(InputTest, TypingReportsEveryEditAndEnterSubmits)
{
    auto *field = place(new LumoraTextField(scope, QStringLiteral("Alias")));
    field->resize(240, field->sizeHint().height());
    LumoraInput *input = field->input();
    QSignalSpy edited(input, &LumoraInput::edited);
    QSignalSpy submitted(input, &LumoraInput::submitted);
    input->editor()->setFocus();
    QTest::keyClicks(input->editor(), QStringLiteral("Nova"));
    // One report per key: "N", "No", "Nov" and "Nova" make four, and each carries the text so far,
    // not the letter added.
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("Nova"));
    QTest::keyClick(input->editor(), Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("Nova"));
    input->setText(QStringLiteral("set by the owner"));
    EXPECT_EQ(edited.count(), 4); // not the user's edit
    EXPECT_EQ(input->boxRect().height(), 40);
}

// The states are piled up and none is undone here, so each expectation also shows precedence:
// focus wins over hover, and an error wins over focus.
TEST_F(InputTest, FrameFollowsFocusHoverAndError)
{
    auto *input = place(new LumoraInput(scope));
    input->resize(240, 40);
    const LumoraPalette &p = scope.palette();
    EXPECT_EQ(input->frameBorder(), withAlpha(p.border, 0.72));
    EXPECT_EQ(input->frameFill(), p.surfaceHover);
    hover(input);
    EXPECT_EQ(input->frameBorder(), withAlpha(p.border, 1.0));
    input->editor()->setFocus();
    EXPECT_EQ(input->frameBorder(), scope.accent());
    // The expected fill is a blend, the pressed surface at 0.56 alpha over the hover surface, so
    // it matches no palette entry by itself.
    EXPECT_EQ(input->frameFill(), alphaBlend(withAlpha(p.surfacePressed, 0.56), p.surfaceHover));

    // An empty error text means no error, so the accent border of the focus stays.
    input->setErrorText(QString());
    EXPECT_FALSE(input->showsError());
    EXPECT_EQ(input->frameBorder(), scope.accent());
    input->setErrorText(QStringLiteral("Too long"));
    EXPECT_EQ(input->frameBorder(), p.danger);
    // The error raises the height from the 40 px box to 60, so a height taken before setErrorText
    // is out of date afterwards.
    EXPECT_EQ(input->heightForWidth(240), 40 + 4 + 16);
}

TEST_F(InputTest, AMultiLineInputShowsTextThatFitsWholeAndTheThinScrollBarOnlyBeyondItsLines)
{
    auto *multi = place(new LumoraInput(scope, 3));
    multi->setText(QStringLiteral("Thanks for the follow!\nWelcome to the stream."));
    // heightForWidth depends on the text, so the resize has to come after setText; the events
    // processed next let the scroll range settle before it is read.
    multi->resize(260, multi->heightForWidth(260));
    QCoreApplication::processEvents();
    // The cast holds only because a line limit of 3 was passed above; the one-line inputs have a
    // QLineEdit as their editor.
    auto *editor = static_cast<QPlainTextEdit *>(multi->editor());
    QScrollBar *bar = editor->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0) << "a line is scrolled out of view";
    EXPECT_FALSE(bar->isVisible());

    // Five lines against a limit of three: the box stops growing and the rest is reached by
    // scrolling.
    multi->setText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    multi->resize(260, multi->heightForWidth(260));
    QCoreApplication::processEvents();
    // Line spacing can be fractional and is rounded up before it is multiplied: 17.2 would become
    // 18, giving a box of 3 * 18 + 1 + 16 = 71.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(editor->font()).lineSpacing()));
    EXPECT_EQ(multi->boxRect().height(), 3 * lineHeight + 1 + 2 * 8); // three lines at most
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), LumoraScrollBarStyle::extent);
}

// A multi-line field at its length limit (the pin message, a marker's
// description) refuses a key typed in its middle and keeps the caret there,
// as a one-line field does; with room made first the key is taken.
TEST_F(InputTest, AFullMultiLineFieldRefusesATypedKeyAndKeepsTheCaret)
{
    auto *multi = place(new LumoraInput(scope, 3));
    multi->setMaxLength(12);
    multi->resize(260, multi->heightForWidth(260));
    auto *editor = static_cast<QPlainTextEdit *>(multi->editor());
    editor->setFocus();
    // These keys reach the limit exactly: 5 letters, 1 line break and 6 more characters make 12,
    // so the break counts towards the length.
    QTest::keyClicks(editor, QStringLiteral("Hello"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("world!"));
    ASSERT_EQ(multi->text(), QStringLiteral("Hello\nworld!"));
    // Ctrl+Home goes to the start of the whole text, not of the line; three steps right then put
    // the caret between "Hel" and "lo".
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClicks(editor, QStringLiteral("p"));
    EXPECT_EQ(multi->text().toStdString(), "Hello\nworld!");
    EXPECT_EQ(editor->textCursor().position(), 3);
    // Delete takes the second "l" and leaves 11 characters, so "p" fits at position 3 and the
    // caret moves on to 4.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, QStringLiteral("p"));
    EXPECT_EQ(multi->text().toStdString(), "Helpo\nworld!");
    EXPECT_EQ(editor->textCursor().position(), 4);
}

// The hover comes after the disabling, so the rest colours expected here show that hover has no
// effect. The border takes disabledOpacity in place of its usual 0.72 alpha.
TEST_F(InputTest, DisabledKeepsTheDimmedFrameWhileHoveredOrFocused)
{
    auto *input = place(new LumoraInput(scope));
    input->resize(240, 40);
    input->setEnabled(false);
    hover(input);
    const qreal dim = scope.components().disabledOpacity;
    EXPECT_EQ(input->frameBorder(), withAlpha(scope.palette().border, dim));
    EXPECT_EQ(input->frameFill(), withAlpha(scope.palette().surfaceHover, dim));
    EXPECT_EQ(input->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(InputTest, LeadingIconWinsOverPrefixAndTheTrailingSlotCanBeTapped)
{
    auto *input = place(new LumoraInput(scope));
    input->resize(240, 40);
    input->setPrefixText(QStringLiteral("#"));
    input->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    input->setTrailingIcon(QStringLiteral("assets/svg/close.svg"));
    input->setTrailingIconTappable(true);
    QSignalSpy tapped(input, &LumoraInput::trailingIconTapped);
    // The left edge is 40 although a prefix is set too: the icon replaces the prefix and does not
    // add to it. On the right, QRect::right() is the last covered pixel, so a 40 px slot in a 240
    // px input gives 199.
    EXPECT_EQ(input->editor()->geometry().left(), 40);
    EXPECT_EQ(input->editor()->geometry().right(), 240 - 40 - 1);
    QTest::mouseClick(input->trailingSlot(), Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);
    EXPECT_EQ(input->trailingSlot()->cursor().shape(), Qt::PointingHandCursor);

    // The prefix was kept while the icon hid it, so it comes back without being set again.
    input->setLeadingIcon(QString());
    EXPECT_GT(input->editor()->geometry().left(), 12 + 8); // the prefix with its gaps
}

TEST_F(InputTest, ATrailingIconTheTapOnItRemovesGoesOnceTheTapHasReturned)
{
    // As a search field's clear button does.
    auto *input = place(new LumoraInput(scope));
    input->resize(240, 40);
    input->setTrailingIcon(QStringLiteral("assets/svg/close.svg"));
    input->setTrailingIconTappable(true);
    // This handler runs while the slot is still handling its own click. Deleting the slot at once
    // would destroy an object whose event handler has yet to return, so the input lets go of it
    // and hides it now and leaves the deletion to the event queue.
    QObject::connect(input, &LumoraInput::trailingIconTapped, input, [input] { input->setTrailingIcon(QString()); });
    // A QPointer turns null when its object is destroyed, which lets the checks below tell a
    // hidden slot from a deleted one.
    const QPointer<LumoraFieldIconSlot> slot = input->trailingSlot();
    QTest::mouseClick(slot.data(), Qt::LeftButton);
    EXPECT_EQ(input->trailingSlot(), nullptr);
    ASSERT_FALSE(slot.isNull()) << "not deleted inside its own tap";
    EXPECT_FALSE(slot->isVisible());
    EXPECT_EQ(input->editor()->geometry().right(), 240 - 12 - 1) << "the text takes the slot's room at once";
    // Deferred deletions are delivered by hand here, since the test does not return to an event
    // loop that would carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(slot.isNull());
}

TEST_F(InputTest, MultiLineGrowsWithItsLinesUpToTheLimit)
{
    auto *input = place(new LumoraInput(scope, 3));
    input->resize(240, 40);
    const int one = input->heightForWidth(240);
    EXPECT_EQ(one, 40);
    input->setText(QStringLiteral("a\nb"));
    const int two = input->heightForWidth(240);
    input->setText(QStringLiteral("a\nb\nc\nd\ne"));
    const int many = input->heightForWidth(240);
    EXPECT_GT(two, one);
    EXPECT_GT(many, two);
    // Exactly three lines need the same height as five, which places the cap at the third line and
    // not before it.
    input->setText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(input->heightForWidth(240), many);
}

TEST_F(InputTest, ObscuredTextShowsBullets)
{
    auto *input = place(new LumoraInput(scope));
    input->setObscureText(true);
    EXPECT_EQ(input->lineEdit()->echoMode(), QLineEdit::Password);
    // 0x2022 is the Unicode bullet. The character comes from the editor's style, so the style hint
    // is asked and not the text.
    EXPECT_EQ(input->lineEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), 0x2022);
}

// ---- Number field ------------------------------------------------------------

class NumberFieldTest : public ActiveKitTest {
protected:
    // The range is 1 to 100 and the field starts at 50. The spy is created last, so the history
    // begins empty, and it is held by pointer because it needs the finished field.
    NumberFieldTest()
    {
        field = place(new LumoraNumberField(scope, QStringLiteral("Queue limit"), 1, 100));
        field->setText(QStringLiteral("50"));
        reported = std::make_unique<QSignalSpy>(field, &LumoraNumberField::changed);
    }
    QLineEdit *editor() { return field->input()->lineEdit(); }
    // Replaces the content as a user would. The separate Backspace makes an empty text useful:
    // nothing is typed after it and the field stays empty. The focus remains in the editor, so
    // nothing is committed yet.
    void type(const QString &text)
    {
        editor()->setFocus();
        editor()->selectAll();
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QTest::keyClicks(editor(), text);
    }
    // Unpacks the first argument of each changed signal, oldest first, since the spy was created
    // or last cleared.
    QList<int> values() const
    {
        QList<int> out;
        for (const auto &args : *reported)
            out.append(args.at(0).toInt());
        return out;
    }

    LumoraNumberField *field;
    std::unique_ptr<QSignalSpy> reported;
};

TEST_F(NumberFieldTest, TypingAboveTheMaximumWritesTheMaximum)
{
    // The keys give 2, 25 and 250; the third passes the maximum, so 100 is reported and written
    // into the editor at once, without waiting for a commit.
    type(QStringLiteral("250"));
    EXPECT_EQ(values(), (QList<int>{2, 25, 100}));
    EXPECT_EQ(field->text(), QStringLiteral("100"));
}

TEST_F(NumberFieldTest, BelowTheMinimumStaysVisibleUntilCommitted)
{
    // A low number can still grow into the range with the next digit, while a high one cannot. So
    // "0" stays on screen while the clamped 1 is reported, and Enter then writes 1 and reports it
    // a second time.
    type(QStringLiteral("0"));
    EXPECT_EQ(values(), QList<int>{1});
    EXPECT_EQ(field->text(), QStringLiteral("0"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_EQ(values(), (QList<int>{1, 1}));
}

// An emptied field (letters are filtered out, so typing only letters empties
// it too) reports nothing while it is empty; committing it, by Enter or by the
// focus moving on, writes back the value it held, also after a typed change.
TEST_F(NumberFieldTest, AnEmptiedFieldKeepsItsValueWhenCommitted)
{
    // A null "before" skips the first typing, and byEnter chooses between Enter and loss of focus
    // as the commit. "reported" is the full history of the row.
    struct Case {
        const char *name;
        const char *before;
        const char *typed;
        bool byEnter;
        QList<int> reported;
        const char *shown;
    };
    // In the third row, typing 7 reports 7, clearing reports nothing and the commit reports 7
    // again. In the fourth, "0" is reported as 1, and that clamped value is the one restored.
    const Case cases[] = {
        {"cleared, focus out", nullptr, "", false, {50}, "50"},
        {"letters, Enter", nullptr, "abc", true, {50}, "50"},
        {"typed 7 then cleared", "7", "", false, {7, 7}, "7"},
        {"typed 0 (below) then cleared", "0", "", true, {1, 1}, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every row back to 50. No row expects an extra 50 for it, because setText does not
        // report.
        field->setText(QStringLiteral("50"));
        if (c.before)
            type(QString::fromLatin1(c.before));
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString());
        if (c.byEnter)
            QTest::keyClick(editor(), Qt::Key_Return);
        else
            editor()->clearFocus();
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(values(), c.reported);
        // Losing focus can report a value of its own, so the focus is dropped before the spy is
        // cleared; in the other order that report would land in the next row's history.
        editor()->clearFocus();
        reported->clear();
    }
    // The step buttons of an emptied field step from the value it held.
    field->setText(QStringLiteral("50"));
    type(QString());
    QTest::mouseClick(field->minusButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("49"));
}

TEST_F(NumberFieldTest, LettersAreFilteredOutAndHugeNumbersMeanTheMaximum)
{
    type(QStringLiteral("4a2"));
    EXPECT_EQ(field->text(), QStringLiteral("42"));
    // This number is far beyond an int, yet it has to count as too large and not as unreadable,
    // which would bring back an older value.
    type(QStringLiteral("99999999999999999999999"));
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    EXPECT_EQ(values().last(), 100);
}

// A commit reports even when nothing was edited, so receivers of changed must accept a value they
// already have.
TEST_F(NumberFieldTest, LosingFocusWithoutAnEditStillReportsOnce)
{
    editor()->setFocus();
    editor()->clearFocus();
    EXPECT_EQ(values(), QList<int>{50});
}

TEST_F(NumberFieldTest, StepButtonsStopAtTheLimits)
{
    field->setText(QStringLiteral("100"));
    EXPECT_FALSE(field->plusButton()->isEnabled());
    EXPECT_EQ(field->plusButton()->iconColor(), withAlpha(scope.palette().textMuted, 0.4));
    QTest::mouseClick(field->plusButton(), Qt::LeftButton);
    EXPECT_TRUE(values().isEmpty());
    // Stepping down to 99 leaves the limit, which enables the plus button again.
    QTest::mouseClick(field->minusButton(), Qt::LeftButton);
    EXPECT_EQ(values(), QList<int>{99});
    EXPECT_TRUE(field->plusButton()->isEnabled());
    field->setText(QStringLiteral("1"));
    EXPECT_FALSE(field->minusButton()->isEnabled());
    EXPECT_EQ(field->minusButton()->toolTipText(), QStringLiteral("Decrease"));
}

TEST_F(NumberFieldTest, BoxLooksFollowHoverAndFocus)
{
    const LumoraPalette &p = scope.palette();
    EXPECT_EQ(field->boxFill(), p.surfaceHover);
    EXPECT_EQ(field->boxBorder(), withAlpha(p.border, 0.72));
    editor()->setFocus();
    EXPECT_EQ(field->boxFill(), p.surfacePressed);
    // The border is the accent at controlBorderOpacity, whereas a focused LumoraInput shows the
    // full accent.
    EXPECT_EQ(field->boxBorder(), withAlpha(scope.accent(), scope.components().controlBorderOpacity));
}

// The arguments after the text are minimum, maximum and fallback. Empty or unreadable text gives
// the fallback, while a readable number is clamped: -4 becomes 1 and 12 becomes 10.
TEST(NumberFieldValue, ParsesTrimsAndClamps)
{
    EXPECT_EQ(LumoraNumberField::valueOf(QStringLiteral(" 7 "), 1, 10, 5), 7);
    EXPECT_EQ(LumoraNumberField::valueOf(QStringLiteral("x"), 3, 10, 5), 5);
    EXPECT_EQ(LumoraNumberField::valueOf(QString(), 3, 10, 5), 5);
    EXPECT_EQ(LumoraNumberField::valueOf(QStringLiteral("-4"), 1, 10, 5), 1);
    EXPECT_EQ(LumoraNumberField::valueOf(QStringLiteral("12"), 1, 10, 5), 10);
}

} // namespace
