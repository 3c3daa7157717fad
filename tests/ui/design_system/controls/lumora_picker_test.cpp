/*
 * Operates the font and colour pickers, both opened directly and through the fields that open
 * them. open() returns the dialog's route, under which the picker is found as a child; show()
 * returns a task that ends with the choice, and a field passes the choice on through changed. Font
 * families arrive from an asynchronous load, so tests process events or advance the fixture's
 * clock before they read the list. Colour tests type, paste and click in the picker and compare
 * its current colour with the text shown. Before a field opens its dialog a second time, the first
 * must have left the list of open overlays.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_color_picker_dialog.h"
#include "ui/design_system/controls/lumora_color_picker_preview.h"
#include "ui/design_system/controls/lumora_color_picker_slider.h"
#include "ui/design_system/controls/lumora_color_preset.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_field_icon_slot.h"
#include "ui/design_system/controls/lumora_font_field.h"
#include "ui/design_system/controls/lumora_font_picker_dialog.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/fonts/empty_font_registry.h"
#include "ui/design_system/fonts/windows_font_catalog.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "active_kit_test.h"
#include "support/await_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A catalog whose families arrive when the test's clock says so.
class SlowCatalog final : public LumoraFontCatalog {
public:
    SlowCatalog(Clock &clock, QStringList families) : _clock(clock), _families(std::move(families)) {}
    // Suspends on the test's clock, so nothing arrives until the test advances it by two seconds.
    // The families are read only after the wait, so the catalog and the clock must both outlive a
    // pending load, even one whose dialog has closed.
    QCoro::Task<QStringList> load() override
    {
        co_await _clock.sleep(2s);
        co_return buildCatalog({_families});
    }

private:
    Clock &_clock;
    QStringList _families;
};

class FontPickerTest : public ActiveKitTest {
protected:
    // The empty registry keeps the fonts installed on the machine out of the list, which makes the
    // exact counts below possible.
    FontPickerTest() : catalog(std::make_unique<EmptyFontRegistry>()) { window.resize(800, 800); }

    LumoraFontPickerDialog *picker(LumoraDialogRoute *route)
    {
        return route->findChild<LumoraFontPickerDialog *>();
    }
    // Looks the family up by its displayed text and returns an invalid index when it is not
    // listed, so callers check it before use.
    static QModelIndex row(LumoraFontPickerDialog *dialog, const QString &family)
    {
        QAbstractItemModel *model = dialog->listView()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i, 0).data().toString() == family)
                return model->index(i, 0);
        }
        return {};
    }

    WindowsFontCatalog catalog;
};

TEST_F(FontPickerTest, WithoutARegistryListsTheBuiltInsThemeFamiliesAndTheCurrentOne)
{
    LumoraDialogRoute *route =
        LumoraFontPickerDialog::open(&window, scope, catalog, {QStringLiteral("Bangers")}, QStringLiteral("Inter Tight"));
    QCoreApplication::processEvents();
    LumoraFontPickerDialog *dialog = picker(route);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isLoading());
    // The search test below lists 11 families with no theme family and no current one; "Bangers"
    // and "Inter Tight" bring that to 13.
    EXPECT_EQ(dialog->visibleFamilies().size(), 13);
    EXPECT_EQ(dialog->statusText(), QStringLiteral("13 fonts"));
    EXPECT_EQ(dialog->selected(), QStringLiteral("Inter Tight")); // not installed, still listed and selected
    EXPECT_TRUE(dialog->visibleFamilies().contains(QStringLiteral("Bangers")));
    EXPECT_TRUE(dialog->useButton()->isEnabled());
    EXPECT_EQ(dialog->searchField()->input()->placeholder(), QStringLiteral("Search installed or theme fonts"));
}

TEST_F(FontPickerTest, SearchIgnoresCaseAndTheClearIconEmptiesIt)
{
    LumoraDialogRoute *route = LumoraFontPickerDialog::open(&window, scope, catalog, {}, QString());
    // The list is filled by the asynchronous load, so events have to run before the search can
    // find anything.
    QCoreApplication::processEvents();
    LumoraFontPickerDialog *dialog = picker(route);
    LumoraInput *search = dialog->searchField()->input();
    EXPECT_FALSE(dialog->useButton()->isEnabled()); // nothing selected yet
    EXPECT_TRUE(search->editor()->hasFocus());
    QTest::keyClicks(search->editor(), QStringLiteral("SEG"));
    EXPECT_EQ(dialog->visibleFamilies(), QStringList{QStringLiteral("Segoe UI")});
    EXPECT_EQ(dialog->listView()->model()->rowCount(), 1);
    ASSERT_NE(search->trailingSlot(), nullptr);
    // The letters are added to the earlier search, making "SEGzzz", which no family matches.
    QTest::keyClicks(search->editor(), QStringLiteral("zzz"));
    EXPECT_TRUE(dialog->visibleFamilies().isEmpty());
    EXPECT_EQ(dialog->statusText(), QStringLiteral("0 fonts"));
    // The clear icon exists only while there is text: it appeared with the first search and is
    // gone once its own click has emptied the field.
    QTest::mouseClick(search->trailingSlot(), Qt::LeftButton);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(dialog->visibleFamilies().size(), 11);
    EXPECT_EQ(search->trailingSlot(), nullptr);
}

TEST_F(FontPickerTest, ShowsLoadingUntilTheCatalogArrives)
{
    SlowCatalog slow(clock, {QStringLiteral("Roboto (TrueType)")});
    LumoraDialogRoute *route = LumoraFontPickerDialog::open(&window, scope, slow, {}, QStringLiteral("Arial"));
    LumoraFontPickerDialog *dialog = picker(route);
    EXPECT_TRUE(dialog->isLoading());
    EXPECT_EQ(dialog->statusText(), QStringLiteral("Loading"));
    // Advancing the clock resumes the load within this call, so the result can be checked right
    // away. The family was supplied with a "(TrueType)" suffix, which the list leaves out.
    clock.advance(2s);
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_TRUE(dialog->visibleFamilies().contains(QStringLiteral("Roboto")));
}

TEST_F(FontPickerTest, ClosedBeforeTheCatalogArrivesIgnoresIt)
{
    SlowCatalog slow(clock, {});
    LumoraDialogRoute *route = LumoraFontPickerDialog::open(&window, scope, slow, {}, QString());
    route->close(std::nullopt);
    // Carries out the pending deletion now, so that the dialog is really destroyed before the load
    // resumes and not merely closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.advance(2s); // resumes into a dialog that is gone
    // There is no state left to inspect; the test passes if resuming the load did not crash.
    SUCCEED();
}

TEST_F(FontPickerTest, ClickSelectsAndDoubleClickClosesWithTheFamily)
{
    // The task is kept because its result is awaited at the end. It does not expose the route, so
    // that is fetched from the window's open overlays.
    auto task = LumoraFontPickerDialog::show(&window, scope, catalog, {}, QStringLiteral("Arial"));
    QCoreApplication::processEvents();
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    LumoraFontPickerDialog *dialog = picker(route);
    const QModelIndex georgia = row(dialog, QStringLiteral("Georgia"));
    ASSERT_TRUE(georgia.isValid());
    // Scrolling comes first because visualRect is in viewport coordinates: a rectangle taken
    // earlier would be off after the scroll. The clicks go to the viewport, which is where an item
    // view receives its mouse events.
    dialog->listView()->scrollTo(georgia);
    const QRect cell = dialog->listView()->visualRect(georgia);
    QTest::mouseClick(dialog->listView()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dialog->selected(), QStringLiteral("Georgia"));
    QTest::mouseDClick(dialog->listView()->viewport(), Qt::LeftButton, {}, cell.center());
    // Runs events until the dialog's task has finished and returns the family it closed with.
    EXPECT_EQ(QCoro::waitFor(std::move(task)), QStringLiteral("Georgia"));
}

TEST_F(FontPickerTest, FontFieldReplacesTheListWithTheChosenFamily)
{
    auto *field = place(new LumoraFontField(scope, catalog, QStringLiteral("Font"), std::nullopt, {}));
    field->resize(500, 40);
    // The value is a CSS font list. The picker selects its first family without the quotes, and
    // the choice later replaces the whole list, fallbacks included.
    field->setValue(QStringLiteral("\"Segoe UI\",system-ui,sans-serif"));
    QSignalSpy changed(field, &LumoraFontField::changed);
    QTest::mouseClick(field->box(), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(route, nullptr);
    LumoraFontPickerDialog *dialog = picker(route);
    EXPECT_EQ(dialog->selected(), QStringLiteral("Segoe UI"));
    dialog->select(QStringLiteral("Verdana"));
    QTest::mouseClick(dialog->useButton(), Qt::LeftButton);
    // The field reports only after the dialog's result has come back to it, so the test waits for
    // the signal and does not expect it inside the click.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Verdana"));

    QTest::mouseClick(field->box(), Qt::LeftButton);
    auto *second = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    // Escape closes without a choice, and the count stays at 1: a cancelled dialog reports
    // nothing, not even the unchanged value.
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
}

// ---- Colour picker -------------------------------------------------------------

class ColorPickerTest : public ActiveKitTest {
protected:
    ColorPickerTest() { window.resize(800, 800); }
    // Keeps the route in the fixture and returns the picker found below it. The picker lives only
    // as long as that route.
    LumoraColorPickerDialog *openPicker(const QColor &color)
    {
        route = LumoraColorPickerDialog::open(&window, scope, color, QStringLiteral("Accent"));
        return route->findChild<LumoraColorPickerDialog *>();
    }
    static QLineEdit *hex(LumoraColorPickerDialog *picker) { return picker->preview()->hexInput()->lineEdit(); }
    LumoraDialogRoute *route = nullptr;
};

TEST_F(ColorPickerTest, SixLowerCaseDigitsApplyGreenAtTheSixth)
{
    // The fourth number is the alpha. The entry shows it last, as 2196F380, whereas Qt's own
    // eight-digit form puts it first.
    LumoraColorPickerDialog *picker = openPicker(QColor(0x21, 0x96, 0xF3, 0x80));
    QLineEdit *entry = hex(picker);
    EXPECT_EQ(entry->text(), QStringLiteral("2196F380"));
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("00ff0"));
    // Five digits are not a colour yet, so the old one stays in force, alpha included.
    EXPECT_EQ(cssHexColor(picker->currentColor()), QStringLiteral("#2196F380"));
    QTest::keyClicks(entry, QStringLiteral("0"));
    // Six digits apply as an opaque colour: the earlier alpha of 80 is not kept, and the entry is
    // completed to eight digits with FF.
    EXPECT_EQ(cssHexColor(picker->currentColor()), QStringLiteral("#00FF00FF"));
    EXPECT_EQ(entry->text(), QStringLiteral("00FF00FF"));
    EXPECT_EQ(picker->preview()->entryColor(), QColor(Qt::black)); // green is light
}

TEST_F(ColorPickerTest, EnterRestoresAPartialEntryAndOtherCharactersAreDropped)
{
    LumoraColorPickerDialog *picker = openPicker(Qt::black);
    QLineEdit *entry = hex(picker);
    entry->setFocus();
    entry->selectAll();
    // The "x" never enters the text, so two digits remain. That is too few to apply, so Enter
    // writes the current colour back and gives up the focus.
    QTest::keyClicks(entry, QStringLiteral("1x2"));
    EXPECT_EQ(entry->text(), QStringLiteral("12"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry->text(), QStringLiteral("000000FF"));
    EXPECT_FALSE(entry->hasFocus());
    EXPECT_EQ(picker->preview()->entryColor(), QColor(Qt::white));
}

TEST_F(ColorPickerTest, TheHexEntryKeepsOnlyHexDigitsAndShowsLettersInCapitals)
{
    // The third and fourth rows hold characters that Unicode counts as digits although they are
    // not hex digits, so a general digit test would let them through. They need UTF-16 literals
    // because Latin-1 cannot hold them.
    const struct {
        const char *name;
        const char16_t *typed;
        const char *shown;
    } rows[] = {
        {"lower-case letters", u"ab", "AB"},
        {"capitals and digits", u"C0d9", "C0D9"},
        {"Arabic-Indic digits", u"\u0663\u0663", ""},
        {"a full-width digit", u"\uFF13a", "A"},
        {"letters past f and signs", u"gG-#z1", "1"},
    };
    LumoraColorPickerDialog *picker = openPicker(Qt::black);
    QLineEdit *entry = hex(picker);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        entry->setFocus();
        entry->selectAll();
        // The entry is emptied by a key of its own, so a row whose characters are all refused
        // really ends empty and does not keep the previous row's text.
        QTest::keyClick(entry, Qt::Key_Backspace);
        // Each character as a key press that carries it as text, as a
        // keyboard of its script sends it.
        for (const QChar c : QString::fromUtf16(row.typed))
            QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_EQ(entry->text(), QString::fromLatin1(row.shown));
    }
    // The longest row leaves four digits, fewer than the six a colour needs, so the black set at
    // the start must still be current.
    EXPECT_EQ(cssHexColor(picker->currentColor()), QStringLiteral("#000000FF")) << "no partial entry applies";
}

// What the colour field shows ("#A78BFAFF") pasted whole into the entry:
// the "#" is dropped and all eight digits stay, and so does the colour.
TEST_F(ColorPickerTest, PastingTheFieldsOwnFormKeepsAllEightDigits)
{
    LumoraColorPickerDialog *picker = openPicker(Qt::black);
    QLineEdit *entry = hex(picker);
    // The "#" and the spaces must go before the length limit applies: " #a78bfa80 " has 11
    // characters but 8 digits, and cutting it to eight first would lose some of them.
    const struct {
        const char *pasted;
        const char *shown;
    } rows[] = {
        {"#A78BFAFF", "A78BFAFF"},
        {" #a78bfa80 ", "A78BFA80"},
        // Past eight digits the entry still stops at eight.
        {"#1234567890", "12345678"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pasted);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(row.pasted));
        entry->setFocus();
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(entry->text(), QString::fromLatin1(row.shown));
        EXPECT_EQ(cssHexColor(picker->currentColor()), QLatin1Char('#') + QString::fromLatin1(row.shown));
    }
}

// A full entry ("A78BFAFF") takes no more: a digit typed with the caret at
// its start, in its middle or at its end is refused and the caret stays, a
// paste into it keeps what fits (nothing), and an edit that makes room first
// is taken. Each row starts from the full entry pasted whole.
TEST_F(ColorPickerTest, AFullEntryRefusesATypedDigitWhereverTheCaretIsAndAPasteKeepsWhatFits)
{
    // One key press with its modifiers, such as Shift+Right to select or Ctrl+A to take the whole
    // entry.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // Either typed or pasted is null in each row, and the null one is skipped. In the last row
    // Backspace turns A78BFAFF into A8BFAFF with the caret at 1; "5" then fits, giving A58BFAFF
    // with the caret at 2. In the row before it "1" replaces the selected "A", so the length never
    // exceeds eight.
    const struct {
        const char *name;
        QList<Key> caret; // keys that place the caret first
        const char *typed;
        const char *pasted;
        const char *shown;
        int shownCaret;
    } rows[] = {
        {"a digit at the start", {{Qt::Key_Home}}, "1", nullptr, "A78BFAFF", 0},
        {"a letter at the start", {{Qt::Key_Home}}, "c", nullptr, "A78BFAFF", 0},
        {"a digit in the middle",
         {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}},
         "1",
         nullptr,
         "A78BFAFF",
         4},
        {"a digit at the end", {{Qt::Key_End}}, "1", nullptr, "A78BFAFF", 8},
        {"two digits in the middle", {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right}}, "12", nullptr, "A78BFAFF", 2},
        {"a paste at the start", {{Qt::Key_Home}}, nullptr, "#123456", "A78BFAFF", 0},
        {"a paste in the middle", {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right}}, nullptr, "99", "A78BFAFF", 2},
        {"a paste over the whole entry", {{Qt::Key_A, Qt::ControlModifier}}, nullptr, "#11223344", "11223344", 8},
        {"a digit over a selected one",
         {{Qt::Key_Home}, {Qt::Key_Right, Qt::ShiftModifier}},
         "1",
         nullptr,
         "178BFAFF",
         1},
        {"a digit after a backspace in the middle",
         {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Backspace}},
         "5",
         nullptr,
         "A58BFAFF",
         2},
    };
    LumoraColorPickerDialog *picker = openPicker(Qt::black);
    QLineEdit *entry = hex(picker);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("#A78BFAFF"));
        entry->setFocus();
        // Without the selection a full entry would refuse the paste, and the row would start from
        // the text the previous one left.
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(entry->text(), QStringLiteral("A78BFAFF"));
        for (const Key &key : row.caret)
            QTest::keyClick(entry, key.key, key.modifiers);
        if (row.typed)
            QTest::keyClicks(entry, QString::fromLatin1(row.typed));
        if (row.pasted) {
            // The clipboard still holds the full colour that filled the entry, so it is replaced
            // just before the row's own paste.
            QGuiApplication::clipboard()->setText(QString::fromLatin1(row.pasted));
            QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(entry->text().toStdString(), row.shown);
        EXPECT_EQ(entry->cursorPosition(), row.shownCaret);
        // The applied colour must agree with the text, so a refused key or paste must not change
        // the colour behind the entry either.
        EXPECT_EQ(cssHexColor(picker->currentColor()).toStdString(), std::string("#") + row.shown);
    }
}

TEST_F(ColorPickerTest, RedPresetKeepsHalfOpacityAndShowsSelected)
{
    LumoraColorPickerDialog *picker = openPicker(Qt::white);
    picker->opacitySlider()->resize(300, picker->opacitySlider()->height());
    // The middle of a 300 px slider gives half opacity, which is why the slider is resized first.
    // The comparison allows 0.01 for pixel and rounding differences.
    QTest::mouseClick(picker->opacitySlider(), Qt::LeftButton, {}, QPoint(150, 40));
    EXPECT_NEAR(picker->draft().alpha(), 0.5, 0.01);
    LumoraColorPreset *red = picker->presets().at(2);
    QTest::mouseClick(red, Qt::LeftButton);
    // Only "#" and the six colour digits are compared; the alpha is checked separately because a
    // preset replaces the colour but keeps the opacity.
    EXPECT_EQ(cssHexColor(picker->currentColor()).left(7), QStringLiteral("#F44336"));
    EXPECT_NEAR(picker->currentColor().alphaF(), 0.5, 0.01);
    EXPECT_TRUE(red->isSelected());
    EXPECT_FALSE(picker->presets().at(0)->isSelected());
}

TEST_F(ColorPickerTest, SaturationToZeroGivesGreyAndTheHueThumbStays)
{
    LumoraColorPickerDialog *picker = openPicker(QColor(0x21, 0x96, 0xF3));
    // A grey has no hue of its own, so the picker cannot work the thumb's position out from the
    // current colour. The position is noted first and must be the same after the saturation has
    // dropped to zero.
    const QPointF hueThumb = picker->hueSlider()->thumbCentre();
    QTest::mouseClick(picker->saturationSlider(), Qt::LeftButton, {}, QPoint(0, 40));
    const QColor grey = picker->currentColor();
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(picker->hueSlider()->thumbCentre(), hueThumb);
    EXPECT_EQ(picker->saturationSlider()->valueText(), QStringLiteral("0%"));
}

TEST_F(ColorPickerTest, ColourFieldShowsWhiteForAnUnreadableValueAndReportsTheAppliedColour)
{
    auto *field = place(new LumoraColorField(scope, QStringLiteral("Accent")));
    field->resize(500, 40);
    // A value the field cannot read as a colour is shown as opaque white, and the picker opens
    // with that white too.
    field->setValue(QStringLiteral("transparent"));
    EXPECT_EQ(field->shownText(), QStringLiteral("#FFFFFFFF"));
    QSignalSpy changed(field, &LumoraColorField::changed);

    QTest::mouseClick(field->box(), Qt::LeftButton);
    auto *first = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(first, nullptr);
    auto *picker = first->findChild<LumoraColorPickerDialog *>();
    EXPECT_EQ(picker->currentColor(), QColor(Qt::white));
    // A click on the route near the window's corner misses the dialog and closes it without a
    // result. The events processed next let it go before the field is opened again.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(2, 2)); // outside: nothing changes
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    QTest::mouseClick(field->box(), Qt::LeftButton);
    auto *second = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    picker = second->findChild<LumoraColorPickerDialog *>();
    QTest::mouseClick(picker->presets().at(5), Qt::LeftButton);
    // This relies on the button that applies the colour being the last one among the route's
    // children; a button added after it would be clicked instead.
    auto *apply = second->findChildren<LumoraButton *>().last();
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    // The preset keeps the opacity of the opaque white start, so the reported text ends in FF.
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("#2196F3FF"));
}

} // namespace
