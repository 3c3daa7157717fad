/*
 * Exercises theme choice, zoom and appearance editing at three levels: plain functions and value
 * types, single sections built directly with recording callbacks, and a whole WidgetDetailHost
 * over the fake facade. Page tests put their themes into the facade first, then call open(), act
 * through clicks, keys or emitted slider signals, and call settle() so that queued rebuilds run
 * before anything is checked. An edit can replace the widgets on the page, so they are looked up
 * again by object name after each step. Results are read back from the host's controller, from the
 * labels shown, or from the facade's call counts, the last of these after the virtual clock has
 * been moved on.
 */
#include "widget_studio_fixture.h"

#include "support/focus_in_view.h"

#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/domain/widget_zoom.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "features/widgets/presentation/editors/widget_appearance_editor.h"
#include "features/widgets/presentation/editors/widget_theme_section.h"
#include "features/widgets/presentation/editors/widget_ticker_settings_editor.h"
#include "features/widgets/presentation/editors/widget_zoom_section.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <set>

namespace {

using namespace std::chrono_literals;

// The assertion returns from this helper alone: a null widget is recorded as a fatal failure and
// not clicked, but the calling test carries on. The point is in the widget's own coordinates, so
// the widget must already have its final size.
void clickCentre(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// A theme that comes with the program. It sets neither CSS nor composition, which separates it
// from what imported() makes. The author matters too: a built-in that is not the default shows it
// in capitals on its source chip.
WidgetThemeDescriptor builtIn(const QString &id, const QString &name, bool isDefault = false)
{
    return WidgetThemeDescriptor{.id = id, .widgetType = QStringLiteral("chat"), .name = name,
                                 .source = QStringLiteral("embedded"), .author = QStringLiteral("Lumora"),
                                 .isDefault = isDefault};
}

// A theme package the user brought in. The name is the same for each of them, so tests tell
// packages apart by id. Without the last argument the composition is unset, which is not the same
// as the "{}" some cases pass.
WidgetThemeDescriptor imported(const QString &id, const QString &css, std::optional<QString> composition = {})
{
    return WidgetThemeDescriptor{.id = id, .widgetType = QStringLiteral("chat"), .name = QStringLiteral("Neon"),
                                 .source = QStringLiteral("imported"), .author = QStringLiteral("Ada"),
                                 .customCss = css, .compositionJson = composition};
}

// The optional arguments stay unset unless given, so a case can tell missing CSS from blank CSS.
// To give an installed package id alone, pass {} for the CSS and the composition before it.
WidgetThemeConfig config(const QString &themeId, std::optional<QString> css = {},
                         std::optional<QString> composition = {}, std::optional<QString> installed = {})
{
    return WidgetThemeConfig(themeId, 1, {}, css, composition, installed);
}

} // namespace

// Pins down which card is marked as chosen. An installed package id decides first; without one,
// CSS in the config has to match a package's CSS and composition; with no CSS to speak of, the
// theme id decides.
TEST(WidgetThemeSelection, FollowsTheInstalledIdThenCustomCssThenTheThemeId)
{
    const QString def = QString::fromLatin1(WidgetThemeConfig::defaultThemeId);
    const WidgetThemeDescriptor defaultTheme = builtIn(def, QStringLiteral("Default"), true);
    const WidgetThemeDescriptor neon = imported(QStringLiteral("lumora.user.aa"), QStringLiteral(".a{}"),
                                                QStringLiteral("{}"));
    struct Case {
        const char *name;
        WidgetThemeDescriptor descriptor;
        WidgetThemeConfig config;
        bool selected;
    };
    // Whitespace counts as no CSS, so builtInBlankCss is still selected. packageById matches
    // although the theme id is lumora.glass and the config has no CSS. otherPackageId has Neon's
    // exact CSS and composition and still fails, because the installed id names another package.
    // packageAsCustomCss has no installed id and matches by content; leaving out the composition
    // or using a theme id other than the default breaks that match.
    const Case cases[] = {
        {"builtInPlain", defaultTheme, config(def), true},
        {"builtInBlankCss", defaultTheme, config(def, QStringLiteral("  \n")), true},
        {"builtInWithCss", defaultTheme, config(def, QStringLiteral(".a{}")), false},
        {"builtInUnderPackage", defaultTheme, config(def, {}, {}, QStringLiteral("lumora.user.aa")), false},
        {"otherBuiltIn", builtIn(QStringLiteral("lumora.glass"), QStringLiteral("Glass")), config(def), false},
        {"packageById", neon, config(QStringLiteral("lumora.glass"), {}, {}, QStringLiteral("lumora.user.aa")), true},
        {"otherPackageId", neon, config(def, QStringLiteral(".a{}"), QStringLiteral("{}"), QStringLiteral("lumora.user.bb")),
         false},
        {"packageAsCustomCss", neon, config(def, QStringLiteral(".a{}"), QStringLiteral("{}")), true},
        {"packageCompositionDiffers", neon, config(def, QStringLiteral(".a{}")), false},
        {"packageOverOtherTheme", neon, config(QStringLiteral("lumora.glass"), QStringLiteral(".a{}"), QStringLiteral("{}")),
         false},
    };
    for (const Case &row : cases)
        EXPECT_EQ(widgetThemeIsSelected(row.descriptor, row.config), row.selected) << row.name;
}

// Builds the section on its own, without a page, so each callback simply records its call. The
// section has three states: a loading text, an empty text, or cards with no state text. The import
// and export buttons are checked in the first two and clicked in the third.
TEST_F(WidgetStudioFixture, ThemeSectionShowsLoadingEmptyOrTheCardsAndAlwaysItsTools)
{
    // One list shared by the four callbacks. It is compared as a whole at the end, so a missing
    // call, an extra call or a wrong order fails the test.
    QStringList called;
    WidgetThemeSectionInputs inputs;
    inputs.widgetName = QStringLiteral("Chat");
    inputs.themes = {builtIn(QString::fromLatin1(WidgetThemeConfig::defaultThemeId), QStringLiteral("Default"), true),
                     builtIn(QStringLiteral("lumora.glass"), QStringLiteral("Glass")),
                     imported(QStringLiteral("lumora.user.aa"), QStringLiteral(".a{}"))};
    // A config made with no arguments stands for the default theme: the expected values below have
    // the first card selected.
    inputs.theme = WidgetThemeConfig();
    inputs.onSelect = [&called](const WidgetThemeDescriptor &d) { called << QStringLiteral("select:") + d.id; };
    inputs.onDeleteImported = [&called](const WidgetThemeDescriptor &d) { called << QStringLiteral("delete:") + d.id; };
    inputs.onImport = [&called] { called << QStringLiteral("import"); };
    inputs.onExport = [&called] { called << QStringLiteral("export"); };

    // Loading takes precedence over the themes: the first case passes all three of them with the
    // loading flag set and still expects the loading text and no cards. The second is not loading
    // and has an empty list, which gives the empty text.
    for (const auto &[loading, themes, state] :
         {std::tuple{true, inputs.themes, text("ui.loadingThemes_473d7a")},
          std::tuple{false, QList<WidgetThemeDescriptor>{}, text("ui.noThemesAreAvailableForThisWidget_6ff90b")}}) {
        WidgetThemeSectionInputs shown = inputs;
        shown.isLoading = loading;
        shown.themes = themes;
        WidgetThemeSection section(theme, texts, shown);
        auto *stateText = section.findChild<LumoraText *>(QStringLiteral("themes-state"));
        ASSERT_NE(stateText, nullptr);
        EXPECT_EQ(stateText->text(), state);
        EXPECT_TRUE(section.cards().isEmpty());
        EXPECT_NE(section.findChild<LumoraButton *>(QStringLiteral("import-theme")), nullptr);
        EXPECT_NE(section.findChild<LumoraButton *>(QStringLiteral("export-template")), nullptr);
    }

    WidgetThemeSection section(theme, texts, inputs);
    // The section needs a real size and a layout pass before the clicks below, since clickCentre()
    // works from each button's width and height.
    section.resize(640, section.sizeHint().height());
    section.show();
    settle();
    ASSERT_EQ(section.cards().size(), 3);
    EXPECT_EQ(section.findChild<LumoraText *>(QStringLiteral("themes-state")), nullptr);
    // Each tuple holds whether the card is selected, the text of its source chip, and whether it
    // can be deleted. The chip reads "Default" for the default theme, the author in capitals for
    // another built-in, and "Custom" for an imported one; the delete button belongs to the
    // imported theme alone.
    const QList<std::tuple<bool, QString, bool>> expected{{true, text("ui.default_c18920"), false},
                                                          {false, QStringLiteral("LUMORA"), false},
                                                          {false, text("ui.custom_63d55e"), true}};
    for (int i = 0; i < 3; ++i) {
        WidgetThemeOptionCard *card = section.cards()[i];
        EXPECT_EQ(card->isSelected(), std::get<0>(expected[i])) << i;
        EXPECT_EQ(card->findChild<LumoraChip *>(QStringLiteral("source"))->label(), std::get<1>(expected[i])) << i;
        EXPECT_EQ(card->findChild<LumoraIconButton *>(QStringLiteral("delete")) != nullptr, std::get<2>(expected[i])) << i;
        EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("selected")) != nullptr, std::get<0>(expected[i])) << i;
    }
    EXPECT_EQ(section.cards()[2]->findChild<LumoraText *>(QStringLiteral("theme-name"))->text(), QStringLiteral("Neon"));

    // This goes to the card itself, close to its corner. The click after it goes to the delete
    // button inside the third card, and the exact list expected below shows that deleting does not
    // also report a select for that card.
    QTest::mouseClick(section.cards()[0], Qt::LeftButton, {}, QPoint(4, 4));
    clickCentre(section.cards()[2]->findChild<LumoraIconButton *>(QStringLiteral("delete")));
    clickCentre(section.findChild<LumoraButton *>(QStringLiteral("import-theme")));
    clickCentre(section.findChild<LumoraButton *>(QStringLiteral("export-template")));
    EXPECT_EQ(called, (QStringList{QStringLiteral("select:lumora.default"), QStringLiteral("delete:lumora.user.aa"),
                                   QStringLiteral("import"), QStringLiteral("export")}));
}

// Splits the work between section and page: the section shows a normalized zoom but passes on the
// slider's position untouched. Normalizing what is reported belongs to the receiver, as
// ZoomDragsAreNormalizedAndStored checks on the whole page.
TEST_F(WidgetStudioFixture, ZoomSectionShowsTheNormalizedPercentAndReportsRawPositions)
{
    // Values outside 0.5 to 2.0 go to the nearer end, so 0.3 shows 50% and 2.6 shows 200%. A value
    // within the range is rounded: 1.234 becomes 1.25, and the label and the slider agree on it.
    for (const auto &[zoom, percent, slider] : {std::tuple{1.0, "100%", 1.0}, std::tuple{0.3, "50%", 0.5},
                                                std::tuple{1.234, "125%", 1.25}, std::tuple{2.6, "200%", 2.0}}) {
        WidgetZoomSection section(theme, texts, zoom, [](double) {});
        EXPECT_EQ(section.shownPercent(), QString::fromLatin1(percent)) << zoom;
        EXPECT_DOUBLE_EQ(section.slider()->value(), slider) << zoom;
        EXPECT_DOUBLE_EQ(section.slider()->minimum(), 0.5);
        EXPECT_DOUBLE_EQ(section.slider()->maximum(), 2.0);
    }
    // Optional, so that a callback that did not run is told apart from one that reported some
    // number.
    std::optional<double> reported;
    WidgetZoomSection section(theme, texts, 1.0, [&reported](double zoom) { reported = zoom; });
    Q_EMIT section.slider()->changed(1.2371);
    ASSERT_TRUE(reported.has_value());
    EXPECT_DOUBLE_EQ(*reported, 1.2371);
}

// Covers the three ways a label is made: splitting a camel-case key into words, taking the first
// family out of a CSS font stack, and looking a field key up in the texts with the split form as
// the fallback.
TEST(WidgetAppearanceLabels, HumanizeFontAndFieldLabels)
{
    const StudioEnglishTexts english;
    EXPECT_EQ(WidgetAppearanceLabels::humanize(QStringLiteral("dropShadowColor")), QStringLiteral("Drop Shadow Color"));
    EXPECT_EQ(WidgetAppearanceLabels::humanize(QStringLiteral("avatarBodyGap")), QStringLiteral("Avatar Body Gap"));
    // A space goes in before a capital letter, not before a digit, so the 2 stays with "Size" and
    // the X stands alone.
    EXPECT_EQ(WidgetAppearanceLabels::humanize(QStringLiteral("size2X")), QStringLiteral("Size2 X"));
    EXPECT_EQ(WidgetAppearanceLabels::humanize(QString()), QString());
    // The text before the first comma is the label, without its surrounding spaces and without
    // single or double quotes. The rest of the stack is dropped from the label only; the fields
    // still write the full stack.
    EXPECT_EQ(WidgetAppearanceLabels::font(QStringLiteral("Montserrat,system-ui,sans-serif")), QStringLiteral("Montserrat"));
    EXPECT_EQ(WidgetAppearanceLabels::font(QStringLiteral(" \"Fira Sans\" , serif")), QStringLiteral("Fira Sans"));
    EXPECT_EQ(WidgetAppearanceLabels::font(QStringLiteral("'Inter'")), QStringLiteral("Inter"));
    EXPECT_EQ(WidgetAppearanceLabels::field(english, QStringLiteral("kickColor")), QStringLiteral("Kick"));
    // This key has a wording of its own, so the label differs from the "Avatar Body Gap" that
    // humanize() gives for the same key. dropShadowColor below has none and falls back to the
    // split words.
    EXPECT_EQ(WidgetAppearanceLabels::field(english, QStringLiteral("avatarBodyGap")),
              english.text(QStringLiteral("ui.avatarTextGap_971f06")));
    EXPECT_EQ(WidgetAppearanceLabels::field(english, QStringLiteral("dropShadowColor")), QStringLiteral("Drop Shadow Color"));
}

// Follows a number from CSS text to slider position and back: current() reads the text, snapped()
// and clamped() bring it into range, text() writes it with its unit.
TEST(WidgetAppearanceNumber, ParsesSnapsStepsAndWrites)
{
    const WidgetAppearanceNumber image{.min = 48, .max = 320, .step = 4, .unit = QStringLiteral("px")};
    // Steps count from min and a half step rounds up. (177.9 - 48) / 4 is 32.475, so 32 steps give
    // 48 + 128 = 176; (178 - 48) / 4 is 32.5, so 33 steps give 180. Results beyond the range end
    // at 48 or 320.
    EXPECT_DOUBLE_EQ(image.snapped(177.9), 176);
    EXPECT_DOUBLE_EQ(image.snapped(178), 180);
    EXPECT_DOUBLE_EQ(image.snapped(10), 48);
    EXPECT_DOUBLE_EQ(image.snapped(400), 320);
    EXPECT_DOUBLE_EQ(image.current(QStringLiteral("176px")), 176);
    EXPECT_DOUBLE_EQ(image.current(QStringLiteral("16")), 48) << "a value without the unit shows min";
    // A number with another unit is treated like one with no unit: it is not converted, and min is
    // used instead.
    EXPECT_DOUBLE_EQ(image.current(QStringLiteral("400ms")), 48);
    EXPECT_DOUBLE_EQ(image.clamped(image.current(QStringLiteral("999px"))), 320);
    // At most one decimal is written, and none for a whole number: 12.25 becomes "12.3px" and 12.0
    // becomes "12px". The -3 shows that text() does not clamp, although min is 48 here; callers
    // have to snap or clamp first.
    for (const auto &[number, written] : {std::pair{12.25, "12.3px"}, std::pair{12.0, "12px"}, std::pair{-3.0, "-3px"},
                                          std::pair{12.5, "12.5px"}})
        EXPECT_EQ(image.text(number), QString::fromLatin1(written)) << number;
    // The same holds at the upper end: 400 is written as it is, although max is 100.
    const WidgetAppearanceNumber ms{.min = 0, .max = 100, .step = 1, .unit = QStringLiteral("ms")};
    EXPECT_EQ(ms.text(400), QStringLiteral("400ms"));
}

// The options come from two lists and the current value. Inter is in both lists and appears once,
// and the current value loses its outer spaces. Sorting goes by the first family without its
// quotes, which puts "Bebas Neue" between Arial and Inter; by raw text the quote mark would bring
// it to the front. The quotes remain in the option itself, because that text is what gets written.
TEST(WidgetAppearanceFontOptions, MergesOnceAndSortsByFirstFamily)
{
    const QStringList options = widgetAppearanceFontOptions(
        {QStringLiteral("Montserrat,system-ui,sans-serif"), QStringLiteral("Inter,sans-serif")},
        {QStringLiteral("\"Bebas Neue\",sans-serif"), QStringLiteral("Inter,sans-serif")},
        QStringLiteral(" Arial,sans-serif "));
    EXPECT_EQ(options, (QStringList{QStringLiteral("Arial,sans-serif"), QStringLiteral("\"Bebas Neue\",sans-serif"),
                                    QStringLiteral("Inter,sans-serif"), QStringLiteral("Montserrat,system-ui,sans-serif")}));
}

TEST_F(WidgetStudioFixture, AppearanceGroupsFollowTheKind)
{
    // Flattens each group into one string, title then field keys, as in
    // "Title:widgetPadding,imageSize". A single comparison then covers the grouping, the order of
    // the fields and any field left out.
    const auto titles = [this](const QString &type, bool chat) {
        QStringList result;
        for (const WidgetAppearanceEditor::Grouping &group :
             WidgetAppearanceEditor::grouping(texts, WidgetCustomizationSchema::forWidgetType(type), chat)) {
            QStringList keys;
            for (const WidgetCustomizationField &field : group.fields)
                keys << field.key();
            result << group.title + QLatin1Char(':') + keys.join(QLatin1Char(','));
        }
        return result;
    };
    EXPECT_EQ(titles(QStringLiteral("alerts"), false),
              QStringList{text("ui.layoutSpacing_417225") + QStringLiteral(":widgetPadding,imageSize")});
    const QStringList chat = titles(QStringLiteral("chat"), true);
    ASSERT_FALSE(chat.isEmpty());
    EXPECT_TRUE(chat.first().startsWith(text("widgets.customization.sectionAvatar") + QLatin1Char(':')));
    for (const QString &group : chat)
        EXPECT_FALSE(group.contains(QLatin1String("eventBackground"))) << "not shown in the editor";
    // The message group is found by its title, since its place among the groups is not part of
    // what is checked; only the avatar group is expected at a fixed place, the first.
    const QString message = *std::find_if(chat.begin(), chat.end(), [this](const QString &group) {
        return group.startsWith(text("widgets.customization.sectionMessage"));
    });
    EXPECT_TRUE(message.endsWith(QLatin1String(":fontFamily,fontSize,textColor")) ||
                message.contains(QLatin1String("fontFamily,fontSize,textColor")))
        << message.toStdString() << " keeps the schema order";
}

// Both forms of a collapsible section, focused by Tab in a shown window:
// the focus is drawn (on the card, or along the compact header) and goes
// when the focus goes; Enter and Space open and close it.
TEST_F(WidgetStudioFixture, BothFormsOfASectionDrawTheirFocusAndOpenOnEnterOrSpace)
{
    // Each form gets a window of its own, so no focus or expanded state carries over from one pass
    // to the next. The widgets made with new pass to the window through its layout and go with it
    // at the end of the pass.
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "card");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Gives the focus a place outside the section, both to start the Tab from and to return to
        // at the end.
        auto *before = new QLineEdit;
        layout->addWidget(before);
        WidgetAdvancedSettingsSection::Options options;
        options.compact = compact;
        auto *section = new WidgetAdvancedSettingsSection(theme, texts, new QLabel(QStringLiteral("content")), options);
        layout->addWidget(section);
        window.resize(480, 320);
        window.show();
        // Focus belongs to the active window; without this, QApplication::focusWidget() may not
        // report the widgets of this window.
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::OtherFocusReason);
        settle();
        // The baseline, taken while the section is collapsed and the line edit has the focus. It
        // serves twice: it must differ once the header is focused and match again at the end.
        const QImage unfocused = section->grab().toImage();
        // Keys go to the window and not to a chosen widget, so Qt's own focus handling decides
        // where they arrive. A section that could not be reached by Tab would fail here.
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), section->header());
        EXPECT_NE(section->grab().toImage(), unfocused) << "the focus is not drawn";
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(section->isExpanded()) << "Enter";
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        settle();
        EXPECT_FALSE(section->isExpanded()) << "Space";
        // Enter has opened the section and Space has closed it again, so the focus is the one
        // thing left that could make the picture differ from the baseline.
        before->setFocus(Qt::OtherFocusReason);
        settle();
        EXPECT_EQ(section->grab().toImage(), unfocused) << "the focus stays drawn";
    }
}

namespace {

// The detail page over the fake facade, its settings column built from the
// program's theme, zoom and appearance builders.
class WidgetThemeAppearancePageTest : public WidgetStudioFixture {
public:
    // Builds and shows the page for widget "w1". Themes, packages and dialog answers should be set
    // before this call. If the facade already has "w1" it is kept, and the type passed is then
    // ignored.
    WidgetDetailHost &open(const QString &type, bool programEditors = false)
    {
        if (!facade.findById(QStringLiteral("w1")))
            facade.add(QStringLiteral("w1"), type, QStringLiteral("My widget"));
        WidgetStudioContext studio = context();
        // A copy of the program's editors, so that one builder can be swapped while the others
        // stay as the program makes them.
        auto built = std::make_shared<WidgetDetailEditors>(*makeLumoraWidgetDetailEditors(studio));
        // By default the settings editor is replaced by a bare column of the theme, zoom and
        // advanced sections, which keeps the type's own fields out of the way. Tests that need the
        // real arrangement, such as the ticker's text field, pass true.
        if (!programEditors)
        built->settingsEditor = [](WidgetSettingsEditorKind, const WidgetSettingsEditorInputs &inputs) {
            auto *column = new QWidget;
            auto *layout = new QVBoxLayout(column);
            // A section may be null when the widget has no use for it. Adding one to the layout
            // also makes it a child of the column.
            for (QWidget *section : {inputs.themeSection, inputs.zoomSection, inputs.advancedSection})
                if (section)
                    layout->addWidget(section);
            return column;
        };
        studio.editors = built;
        // The host works on the fixture's facade, so calls it makes there can be counted.
        // Assigning here also destroys the host of an earlier open(), and pointers to its widgets
        // with it.
        host = std::make_unique<WidgetDetailHost>(studio, facade, *facade.findById(QStringLiteral("w1")), [] {});
        host->resize(1280, 1400);
        host->show();
        settle();
        return *host;
    }
    // Searches the current page by type and object name and gives null when nothing matches. It
    // needs a host, so open() has to come first. The result should not be kept across an edit,
    // since a rebuild may delete the widget.
    template <typename T>
    T *find(const QString &name) const
    {
        return host->findChild<T *>(name);
    }
    WidgetThemeSection *section() const { return find<WidgetThemeSection>(QStringLiteral("theme-section")); }
    // The cards' object names in the order shown, with "*" after the selected one, so one list
    // comparison covers both presence and selection: "theme-lumora.default*" is the default theme,
    // selected. Without a theme section the list is empty.
    QStringList themeNames() const
    {
        QStringList names;
        if (section())
            for (WidgetThemeOptionCard *card : section()->cards())
                names << card->objectName() + (card->isSelected() ? QStringLiteral("*") : QString());
        return names;
    }
    // The value the controller's current theme holds for a CSS variable. A variable that is not
    // set gives an empty string, which is how the tests see that an override is gone.
    QString variable(const QString &name) const
    {
        for (const auto &[key, value] : host->controller().theme().cssVariables())
            if (key == name)
                return value;
        return {};
    }
    // The title is the translated one, because the group's object name is built from it. A click
    // on a header toggles, so each is clicked only while collapsed; an unconditional click would
    // close a section that was open. The group is looked up anew after settle(), as the first
    // pointer may be stale by then, and is null if there is no such group.
    WidgetAppearanceGroup *openGroup(const QString &title)
    {
        auto *advanced = find<WidgetAdvancedSettingsSection>(QStringLiteral("advanced-section"));
        if (!advanced->isExpanded())
            clickCentre(advanced->header());
        auto *group = find<WidgetAppearanceGroup>(QStringLiteral("group-") + title);
        if (group && !group->isExpanded())
            clickCentre(group->header());
        settle();
        return find<WidgetAppearanceGroup>(QStringLiteral("group-") + title);
    }

    // Null until open(). As a member of the derived class it is destroyed before the fixture's
    // facade, texts and theme, which the page uses.
    std::unique_ptr<WidgetDetailHost> host;
};

} // namespace

// A round trip with real files: the template the page exports is the package it then imports, so
// the two formats have to agree. Only the dialogs are scripted; the catalog reads and writes
// inside a temporary folder.
TEST_F(WidgetThemeAppearancePageTest, ExportsImportsAndDeletesAThemePackageThroughThePackageCode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ImportedWidgetThemeCatalog packages(folder.filePath(QStringLiteral("widget_themes")), facade.registry);
    // Set before open(), so that the page has the catalog from the start.
    facade.packages = &packages;
    facade.themes = {builtIn(QString::fromLatin1(WidgetThemeConfig::defaultThemeId), QStringLiteral("Default"), true)};
    open(QStringLiteral("chat"));
    EXPECT_EQ(themeNames(), QStringList{QStringLiteral("theme-lumora.default*")});

    const QString archive = folder.filePath(QStringLiteral("chat-template.zip"));
    // The answer the save dialog will give. The name the page suggested is recorded separately and
    // checked after the click.
    dialogs.savePath = archive;
    clickCentre(section()->findChild<LumoraButton *>(QStringLiteral("export-template")));
    settle();
    EXPECT_EQ(dialogs.lastSuggestedName, QStringLiteral("lumora-chat-theme-template.zip"));
    ASSERT_TRUE(QFile::exists(archive)) << "the template archive is written";

    dialogs.openPath = archive;
    clickCentre(section()->findChild<LumoraButton *>(QStringLiteral("import-theme")));
    settle();
    // The default theme comes first and the import after it. The star has moved from the one to
    // the other, so importing both adds the theme and applies it to the widget.
    const QStringList names = themeNames();
    ASSERT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names[1].startsWith(QLatin1String("theme-lumora.user.")));
    EXPECT_TRUE(names[1].endsWith(QLatin1Char('*'))) << "an imported package that fits is selected";
    EXPECT_EQ(names[0], QStringLiteral("theme-lumora.default"));
    // The widget refers to the package by its id, the first thing widgetThemeIsSelected() goes by,
    // and not merely by a copy of its CSS.
    ASSERT_TRUE(host->controller().theme().installedThemeId().has_value());
    EXPECT_EQ(section()->cards()[1]->sourceLabel(), text("ui.custom_63d55e"));

    // The scripted answer to the question asked before deleting.
    dialogs.confirmed = true;
    clickCentre(section()->cards()[1]->findChild<LumoraIconButton *>(QStringLiteral("delete")));
    settle();
    // Deleting is checked in both places: the card is gone from the page and the package's folder
    // is gone from the disk.
    EXPECT_EQ(themeNames().size(), 1);
    EXPECT_TRUE(QDir(packages.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "the package folder is removed";
}

// With animations on, the advanced section's chevron turns and its content
// fades over 180 ms on the page as it is, in both directions.
TEST_F(WidgetThemeAppearancePageTest, TheAdvancedSectionAnimatesOpenAndClosed)
{
    open(QStringLiteral("chat"), true);
    theme.setAnimationsEnabled(true);
    auto *advanced = find<WidgetAdvancedSettingsSection>(QStringLiteral("advanced-section"));
    ASSERT_NE(advanced, nullptr);
    ASSERT_FALSE(advanced->isExpanded());
    // Becomes null if the section is deleted, so a rebuild is noticed before the plain pointer is
    // used again. A rebuilt section would start in its end state and the animation would be lost.
    const QPointer<WidgetAdvancedSettingsSection> shown(advanced);
    for (const bool opening : {true, false}) {
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
        // A single pass over the pending events instead of settle(), so that the angle read below
        // comes from the start of the turn.
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown) << "the section is the same one, not rebuilt";
        EXPECT_EQ(advanced->isExpanded(), opening);
        const qreal start = advanced->chevronRotation();
        EXPECT_TRUE(opening ? start < 180.0 : start > 0.0) << start << " right after the click";
        // Whole-degree angles seen while waiting. The wait condition records one at each poll, and
        // a jump straight from 0 to 180 would leave two at most, so three prove that there was
        // something in between.
        std::set<int> seen;
        EXPECT_TRUE(waitUntil([&] {
            seen.insert(static_cast<int>(advanced->chevronRotation()));
            return advanced->chevronRotation() == (opening ? 180.0 : 0.0);
        }));
        EXPECT_GE(seen.size(), 3u) << "intermediate angles were shown";
        EXPECT_EQ(find<WidgetAdvancedSettingsSection>(QStringLiteral("advanced-section")), advanced);
    }
    theme.setAnimationsEnabled(false);
}

// The studio's ticker page, 720 px high, wide (the settings scroll beside
// the preview) and narrow (one column under the preview), light and dark:
// "Advanced appearance" opened with a click and the page scrolled to its
// end as a wheel leaves it, the keyboard alone from the page's start: Tab
// reaches the ticker's text whole in the view of what scrolls it; typed
// keys go there; Tab from the text moves on (no tab typed) to "Advanced
// appearance", in view, its card drawing the focus; Enter closes it and
// Space opens it again; Tab goes on to the first group of appearance
// settings, drawn focused, which Enter opens, and on, each stop in view.
// Pictures in artifacts/widgets/.
struct TickerKeyboardCase {
    // Used for the picture's file name and as the suffix of the test's name, so it may hold only
    // letters, digits and underscores.
    const char *name;
    int width;
    bool dark;
};

class TickerKeyboardTest : public WidgetThemeAppearancePageTest,
                           public ::testing::WithParamInterface<TickerKeyboardCase> {
protected:
    // Sends the key to the window, which passes it to whatever has the focus, as a real keyboard
    // would. A key sent directly to a widget would arrive even if the focus were elsewhere.
    void press(Qt::Key key)
    {
        QTest::keyClick(host->windowHandle(), key);
        settle();
    }
};

TEST_P(TickerKeyboardTest, TabFromThePagesStartReachesTheTextAndAdvancedAppearanceInViewAndShowingTheFocus)
{
    const TickerKeyboardCase &row = GetParam();
    useDarkTheme(row.dark);
    open(QStringLiteral("ticker"), true);
    // Has to follow open(), which gives the page its usual 1280 by 1400. At 720 px the content no
    // longer fits, so there is something to scroll.
    host->resize(row.width, 720);
    QApplication::setActiveWindow(host.get());
    settle();
    auto *ticker = host->findChild<TickerWidgetSettingsEditor *>();
    ASSERT_NE(ticker, nullptr);
    auto *advanced = find<WidgetAdvancedSettingsSection>(QStringLiteral("advanced-section"));
    ASSERT_NE(advanced, nullptr);
    // Opened with a click, the page is long; a wheel takes it to its end.
    QTest::mouseClick(advanced->header(), Qt::LeftButton, {}, advanced->header()->rect().center());
    settle();
    ASSERT_TRUE(advanced->isExpanded());
    // With the scroll areas at their end, a focused field further up is visible only if moving the
    // focus scrolls it back into view.
    for (QScrollArea *scroll : host->findChildren<QScrollArea *>())
        if (scroll->isVisible())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Opening the section by mouse may have left the focus there. Clearing it makes the first Tab
    // begin from the start of the page.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    settle();

    QWidget *text = ticker->textField()->input()->editor();
    // The number of stops before the text is left open; the limit of 20 turns an unreachable field
    // into a failed assertion instead of an endless loop.
    for (int i = 0; i < 20 && QApplication::focusWidget() != text; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(focusCutOffByScrollAreas(*ticker->textField()->input()), "");
    screenshot(*host, QStringLiteral("ticker_text_focused_") + QString::fromLatin1(row.name));
    const QString before = ticker->textField()->input()->text();
    // Typed at the window, not at the field: the character can land in the text only if the field
    // really has the keyboard.
    QTest::keyClick(host->windowHandle(), '!');
    settle();
    EXPECT_EQ(ticker->textField()->input()->text(), before + QStringLiteral("!"));

    bool reached = false;
    // Up to 40 stops may lie in between. If the text kept the Tab for itself, the focus would not
    // move on, and the unchanged text checked below rules out a typed tab.
    for (int i = 0; i < 40 && !reached; ++i) {
        press(Qt::Key_Tab);
        reached = QApplication::focusWidget() == advanced->header();
    }
    ASSERT_TRUE(reached) << "Tab stays on " << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(ticker->textField()->input()->text(), before + QStringLiteral("!")) << "no tab typed into the text";
    // In this form the focus is drawn by the card around the header, so it is the whole card that
    // must be in view, not just the header.
    auto *card = qobject_cast<LumoraCard *>(advanced->header()->parentWidget());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(focusCutOffByScrollAreas(*card), "");
    EXPECT_TRUE(card->isFocusShown()) << "the focused header draws the focus on its card";
    screenshot(*host, QStringLiteral("advanced_appearance_focused_") + QString::fromLatin1(row.name));
    press(Qt::Key_Return);
    EXPECT_FALSE(advanced->isExpanded()) << "Enter closes it";
    // Besides checking Space, this leaves the section open for the next step: the groups inside it
    // have to be shown for Tab to reach them.
    press(Qt::Key_Space);
    EXPECT_TRUE(advanced->isExpanded()) << "Space opens it";

    // On to the first group: its header is the next stop, the group draws
    // the focus and Enter opens it.
    press(Qt::Key_Tab);
    auto *group = qobject_cast<WidgetAppearanceGroup *>(QApplication::focusWidget()->parentWidget());
    ASSERT_NE(group, nullptr) << "Tab is on " << QApplication::focusWidget()->metaObject()->className();
    ASSERT_EQ(QApplication::focusWidget(), group->header());
    EXPECT_FALSE(card->isFocusShown());
    EXPECT_EQ(focusCutOffByScrollAreas(*group->header()), "");
    // Taken with the focus on the header and compared with the same group without it, so any
    // visible difference counts as drawing the focus.
    const QImage focused = group->grab().toImage();
    group->header()->clearFocus();
    EXPECT_NE(group->grab().toImage(), focused) << "the group draws no focus";
    // Gives the focus back after the comparison, with Tab as the reason so that it still counts as
    // reached by keyboard; Enter below needs it there.
    group->header()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_FALSE(group->isExpanded());
    press(Qt::Key_Return);
    EXPECT_TRUE(group->isExpanded()) << "Enter opens the group";
    // The next stop (the group's sliders and swatches are pointer-only: the
    // next group's header) is in view too.
    press(Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_TRUE(next && next != group->header());
    EXPECT_EQ(focusCutOffByScrollAreas(*lumoraFocusedBox(next, host.get())), "");
    screenshot(*host, QStringLiteral("appearance_groups_focused_") + QString::fromLatin1(row.name));
}

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TickerKeyboardCase &row, std::ostream *out) { *out << row.name; }

// Each layout is paired with one theme, which covers both widths and both themes in two runs
// instead of four. The last argument makes the row's name the test's suffix, so the names must
// also be unique.
INSTANTIATE_TEST_SUITE_P(Layouts, TickerKeyboardTest,
                         ::testing::Values(TickerKeyboardCase{"wide_dark", 1280, true},
                                           TickerKeyboardCase{"narrow_light", 860, false}),
                         [](const auto &row) { return std::string(row.param.name); });

// Cards follow the order of the facade's themes, so card 1 is Glass. The choice is checked in the
// controller and on the cards, where the star has to leave the default theme as well as reach the
// new one.
TEST_F(WidgetThemeAppearancePageTest, AThemeCardSelectsItsTheme)
{
    facade.themes = {builtIn(QString::fromLatin1(WidgetThemeConfig::defaultThemeId), QStringLiteral("Default"), true),
                     builtIn(QStringLiteral("lumora.glass"), QStringLiteral("Glass"))};
    open(QStringLiteral("chat"));
    QTest::mouseClick(section()->cards()[1], Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_EQ(host->controller().theme().themeId(), QStringLiteral("lumora.glass"));
    EXPECT_EQ(themeNames(), (QStringList{QStringLiteral("theme-lumora.default"), QStringLiteral("theme-lumora.glass*")}));
}

// The page's side of the zoom: the section hands over 1.2371 as it is, and what ends up in the
// label and in the CSS variable is 125% and 1.25. A position below the range, 0.1, ends at 50%.
TEST_F(WidgetThemeAppearancePageTest, ZoomDragsAreNormalizedAndStored)
{
    open(QStringLiteral("ticker"));
    Q_EMIT find<WidgetZoomSection>(QStringLiteral("zoom-section"))->slider()->changed(1.2371);
    settle();
    EXPECT_EQ(find<WidgetZoomSection>(QStringLiteral("zoom-section"))->shownPercent(), QStringLiteral("125%"));
    EXPECT_EQ(variable(WidgetZoom::variable()), QStringLiteral("1.25"));
    // The variable changes at once, but the call to the facade waits for a timer. The virtual
    // clock has to pass that delay before the call can be counted.
    advance(300ms);
    settle();
    EXPECT_EQ(facade.count(QStringLiteral("applyVariables")), 1);
    Q_EMIT find<WidgetZoomSection>(QStringLiteral("zoom-section"))->slider()->changed(0.1);
    settle();
    EXPECT_EQ(find<WidgetZoomSection>(QStringLiteral("zoom-section"))->shownPercent(), QStringLiteral("50%"));
}

// Drives the alerts widget's two appearance fields through drags, step buttons and resets, and
// reads the CSS variables after each. The alerts kind suits this because its one group is small
// enough to count by hand.
TEST_F(WidgetThemeAppearancePageTest, EditsProduceTheirCssVariables)
{
    open(QStringLiteral("alerts"));
    const QString layout = text("ui.layoutSpacing_417225");
    WidgetAppearanceGroup *group = openGroup(layout);
    ASSERT_NE(group, nullptr);
    // With nothing changed, the header counts the controls in the group. After the edits the same
    // label counts the overrides instead.
    EXPECT_EQ(group->countText(), text("ui.widgetControlsCount", {{QStringLiteral("count"), QStringLiteral("2")}}));
    EXPECT_FALSE(find<LumoraButton>(QStringLiteral("reset-all"))->isEnabled());

    struct Edit {
        const char *name;
        std::function<void(WidgetThemeAppearancePageTest &)> act;
        const char *variable;
        const char *value;
    };
    // Looks the field up at each call. An edit may rebuild the page, so a pointer taken once
    // before the edits could be dangling by the next one.
    const auto image = [](WidgetThemeAppearancePageTest &test) {
        return test.find<WidgetAppearanceNumericField>(QStringLiteral("field-imageSize"));
    };
    // The order matters, because each row starts from the value the one before it left. 177.9
    // snaps to 176 and 178 to 180; plus adds a step of 4 for 184, minus takes it off for 180; 999
    // stops at 320. The padding, dragged to 12.4, becomes 12.
    const Edit edits[] = {
        {"dragJustBelowHalfStep", [&](auto &t) { Q_EMIT image(t)->slider()->changed(177.9); }, "--lm-alert-image-size", "176px"},
        {"dragHalfStep", [&](auto &t) { Q_EMIT image(t)->slider()->changed(178); }, "--lm-alert-image-size", "180px"},
        {"plusOneStep", [&](auto &t) { clickCentre(image(t)->plus()); }, "--lm-alert-image-size", "184px"},
        {"minusOneStep", [&](auto &t) { clickCentre(image(t)->minus()); }, "--lm-alert-image-size", "180px"},
        {"dragPastMax", [&](auto &t) { Q_EMIT image(t)->slider()->changed(999); }, "--lm-alert-image-size", "320px"},
        {"paddingDrag",
         [](auto &t) { Q_EMIT t.template find<WidgetAppearanceNumericField>(QStringLiteral("field-widgetPadding"))->slider()->changed(12.4); },
         "--lm-widget-padding", "12px"},
    };
    for (const Edit &edit : edits) {
        edit.act(*this);
        settle();
        EXPECT_EQ(variable(QString::fromLatin1(edit.variable)), QString::fromLatin1(edit.value)) << edit.name;
    }
    ASSERT_NE(image(*this), nullptr) << "the group stays open across rebuilds";
    EXPECT_FALSE(image(*this)->plus()->isEnabled()) << "at max";
    group = find<WidgetAppearanceGroup>(QStringLiteral("group-") + layout);
    // The two overrides are the image size and the padding. Five edits to the image size still
    // count as one.
    EXPECT_EQ(group->countText(), text("ui.widgetOverridesCount", {{QStringLiteral("count"), QStringLiteral("2")}}));
    EXPECT_TRUE(find<LumoraButton>(QStringLiteral("reset-all"))->isEnabled());

    // The field's reset link writes the theme default back.
    clickCentre(image(*this)->findChild<QWidget *>(QStringLiteral("theme-reset")));
    settle();
    EXPECT_EQ(variable(QStringLiteral("--lm-alert-image-size")), QStringLiteral("176px"));
    // A value equal to the theme's default does not count as customized, although the variable is
    // still set to 176px. What remains is the padding, and the field has no reset link any more.
    EXPECT_EQ(find<WidgetAppearanceGroup>(QStringLiteral("group-") + layout)->customizedCount(), 1);
    EXPECT_EQ(image(*this)->findChild<QWidget *>(QStringLiteral("theme-reset")), nullptr);

    clickCentre(find<LumoraButton>(QStringLiteral("reset-all")));
    settle();
    // Resetting everything works differently from the link on a field: the padding variable is
    // removed, so variable() gives an empty string instead of a default value.
    EXPECT_EQ(find<WidgetAppearanceGroup>(QStringLiteral("group-") + layout)->customizedCount(), 0);
    EXPECT_EQ(variable(QStringLiteral("--lm-widget-padding")), QString());
    // Storing is delayed here as well. The removal shows up as an applyTheme call, where the zoom
    // change above was stored through applyVariables.
    advance(300ms);
    settle();
    EXPECT_GE(facade.count(QStringLiteral("applyTheme")), 1);
}

// Both kinds of field write their text as it is: the colour keeps its capital letters and its
// eight digits, and the font writes the full stack although the list is labelled by first family.
TEST_F(WidgetThemeAppearancePageTest, ColourAndFontFieldsReportTheirTexts)
{
    open(QStringLiteral("chat"));
    WidgetAppearanceGroup *message = openGroup(text("widgets.customization.sectionMessage"));
    ASSERT_NE(message, nullptr);
    auto *colour = find<LumoraColorField>(QStringLiteral("field-textColor"));
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(colour->property("customized").toBool());
    Q_EMIT colour->changed(QStringLiteral("#FFFFFFFF"));
    settle();
    EXPECT_EQ(variable(QStringLiteral("--lm-text-color")), QStringLiteral("#FFFFFFFF"));
    EXPECT_TRUE(find<LumoraColorField>(QStringLiteral("field-textColor"))->property("customized").toBool())
        << "the same colour in other letters counts as a change";

    // Set through the controller to get a value with a leading space, which the list itself would
    // not produce. The option offered is the trimmed text, so the select has no current value and
    // shows the first family, Arial, as its placeholder.
    host->controller().updateAppearance(QStringLiteral("--lm-font-family"), QStringLiteral(" Arial,sans-serif"));
    settle();
    auto *font = find<WidgetAppearanceFontField>(QStringLiteral("field-fontFamily"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->select()->items().contains(QStringLiteral("Arial,sans-serif")));
    EXPECT_FALSE(font->select()->value().has_value());
    EXPECT_EQ(font->select()->placeholder(), QStringLiteral("Arial"));
    ASSERT_GE(font->select()->items().size(), 2);
    // Read before the list is opened, because choosing an entry may rebuild the field and take
    // this select with it.
    const QString second = font->select()->items()[1];
    QTest::mouseClick(font->select(), Qt::LeftButton);
    ASSERT_TRUE(font->select()->isOpen());
    // Rows are 32 px high, so y = 1 * 32 + 10 = 42 falls inside the second row, the entry kept in
    // second.
    QTest::mouseClick(font->select()->listWidget(), Qt::LeftButton, {}, QPoint(20, 1 * 32 + 10));
    settle();
    EXPECT_EQ(variable(QStringLiteral("--lm-font-family")), second) << "the whole stack is written";
}

// Makes pictures for a person to look at; the test itself asks only that an image was produced.
// Three kinds of theme card and one customized field are set up so that their different looks all
// appear.
TEST_F(WidgetThemeAppearancePageTest, ScreenshotsLightAndDark)
{
    facade.themes = {builtIn(QString::fromLatin1(WidgetThemeConfig::defaultThemeId), QStringLiteral("Default"), true),
                     builtIn(QStringLiteral("lumora.glass"), QStringLiteral("Glass")),
                     imported(QStringLiteral("lumora.user.aa"), QStringLiteral(".a{}"))};
    open(QStringLiteral("chat"));
    host->controller().updateAppearance(QStringLiteral("--lm-font-size"), QStringLiteral("18px"));
    settle();
    openGroup(text("widgets.customization.sectionMessage"));
    for (bool dark : {false, true}) {
        useDarkTheme(dark);
        // The parent of the theme section is the column open() builds, so the picture shows the
        // settings without the preview. It is looked up after the theme change, in case that
        // replaced the widgets.
        QWidget *column = section()->parentWidget();
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QImage image = screenshot(*column, QStringLiteral("theme-zoom-appearance-") + suffix);
        EXPECT_FALSE(image.isNull());
    }
}

// An edit normally rebuilds the settings column. During a drag that would delete the slider
// holding the mouse, so the rebuild has to wait for the release while the values keep updating.
TEST_F(WidgetThemeAppearancePageTest, ADragIsNotCutShortByTheRebuildAfterEachEdit)
{
    open(QStringLiteral("ticker"));
    // Guarded, because this section is expected to be deleted by the end of the test. The plain
    // slider pointer belongs to it and is valid only until the release has been handled.
    QPointer<WidgetZoomSection> zoom = find<WidgetZoomSection>(QStringLiteral("zoom-section"));
    LumoraSlider *slider = zoom->slider();
    // Turns a zoom into a point on the slider, whose range of 0.5 to 2.0 is 1.5 wide: 1.0 lies at
    // a third of the width, 1.5 at two thirds, 1.75 at five sixths. Cutting off to whole pixels is
    // harmless, since the page rounds the zoom.
    const auto at = [slider](double value) {
        return QPoint(static_cast<int>(slider->width() * (value - 0.5) / 1.5), slider->height() / 2);
    };
    QTest::mousePress(slider, Qt::LeftButton, {}, at(1.0));
    QTest::mouseMove(slider, at(1.5));
    // Gives a rebuild queued by the move the chance to run. If it were not held back, the checks
    // that follow would find the drag ended or another section in place.
    settle();
    ASSERT_TRUE(slider->isDragging());
    EXPECT_EQ(find<WidgetZoomSection>(QStringLiteral("zoom-section")), zoom.data()) << "the slider under the pointer stays";
    EXPECT_EQ(zoom->shownPercent(), QStringLiteral("150%"));
    QTest::mouseMove(slider, at(1.75));
    settle();
    EXPECT_EQ(zoom->shownPercent(), QStringLiteral("175%"));
    EXPECT_EQ(variable(WidgetZoom::variable()), QStringLiteral("1.75")) << "the preview follows every position";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(1.75));
    settle();
    // The old section being gone proves that the rebuild was postponed, not dropped. The one that
    // takes its place is found by name and has to show the last position of the drag.
    EXPECT_TRUE(zoom.isNull()) << "rebuilt once the drag ended";
    EXPECT_EQ(find<WidgetZoomSection>(QStringLiteral("zoom-section"))->shownPercent(), QStringLiteral("175%"));
}
