/*
 * These tests run a widget detail page against a fake facade, from opening it to storing edits,
 * previewing, renaming, duplicating, deleting and closing. A test sets up the facade, the dialog
 * answers or the editor hooks first, then calls open(), which builds the page for the widget "w1"
 * and lets it settle. Tests of slow writes or previews hold a named facade call, check the state
 * in between and release it. The parameterized fixture at the end reuses the same setup to write
 * screenshots in both looks and to check that translated labels fit.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/pages/widget_detail_page.h"
#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_detail_preview_host.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"
#include "features/widgets/presentation/widgets/widget_preview_panel.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_text.h"
#include "features/widgets/presentation/widgets/widgets_grid.h"
#include "features/widgets/presentation/widgets_screen.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"

#include <QTest>

namespace {

using namespace std::chrono_literals;

// Holds one detail page at a time. The reference from open() is valid until the next open() or
// host.reset(), because both destroy the page it points to.
class WidgetDetailPageTest : public WidgetStudioFixture {
protected:
    WidgetDetailHost &open(const QString &type, WidgetSettingsPtr settings = nullptr, int width = 1280,
                           const QString &name = QStringLiteral("My widget"))
    {
        // An existing "w1" is kept as it is, and type, name and settings are then ignored. A test
        // that opens several types in a row must therefore drop "w1" before each call.
        if (!facade.findById(QStringLiteral("w1")))
            facade.add(QStringLiteral("w1"), type, name, settings);
        WidgetStudioContext studio = context();
        studio.editors = editors;
        // The close callback only counts. The page object stays alive after it asks to be closed,
        // so a test can still use its reference and detect a second close.
        host = std::make_unique<WidgetDetailHost>(studio, facade, *facade.findById(QStringLiteral("w1")),
                                                  [this] { ++closed; });
        host->resize(width, 900);
        // Showing the page matters for the checks on isVisible(), which is false for every child
        // of a window that was never shown.
        host->show();
        settle();
        return *host;
    }
    static void click(QWidget *widget)
    {
        // ASSERT_NE returns from this helper only. A missing button is recorded as a failure
        // without a null dereference, and the calling test goes on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }

    // Shared with the page through the studio context. Tests fill in the hooks before open(),
    // because the page is built and settled inside that call.
    std::shared_ptr<WidgetDetailEditors> editors = std::make_shared<WidgetDetailEditors>();
    // Destroyed before the inherited fixture members, so the page is gone while the facade it
    // refers to still exists.
    std::unique_ptr<WidgetDetailHost> host;
    int closed = 0;
};

} // namespace

TEST_F(WidgetDetailPageTest, PressingBackTwiceClosesOnceAfterStoringTheLastEdit)
{
    WidgetDetailHost &detail = open(QStringLiteral("ticker"));
    detail.controller().updateSettings(std::make_shared<const TickerWidgetSettings>(QStringLiteral("last words")));
    // After 100 ms the edit is still expected to be unsaved, so it is the press on back that has
    // to write it. The hold is placed before the clicks to catch that write in flight.
    advance(100ms);
    facade.hold(QStringLiteral("updateSettings"));
    click(detail.findChild<LumoraIconButton *>(QStringLiteral("widget-detail-back")));
    click(detail.findChild<LumoraIconButton *>(QStringLiteral("widget-detail-back")));
    settle();
    EXPECT_EQ(closed, 0) << "the list waits for the write";
    facade.release(QStringLiteral("updateSettings"));
    settle();
    EXPECT_EQ(closed, 1);
    // One write for two presses: the second press joins the close already under way instead of
    // storing the edit again.
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 1);
    EXPECT_EQ(settingsAs<TickerWidgetSettings>(facade.findById(QStringLiteral("w1"))->settings())->text(),
              QStringLiteral("last words"));
    EXPECT_EQ(facade.lastPreview->count(QStringLiteral("close")), 1);
}

TEST_F(WidgetDetailPageTest, ThePreviewStandsBesideTheSettingsFrom900Pixels)
{
    // The expected widths fit 39 percent of the body, kept between 300 and 460. 1000 gives 390 and
    // 900 gives 351, while 1500 would give 585 and is capped at 460, and 700 would give 273 and is
    // raised to 300.
    for (const auto &[body, preview] : {std::pair{1500, 460}, std::pair{1000, 390}, std::pair{900, 351},
                                        std::pair{700, 300}})
        EXPECT_EQ(WidgetDetailPage::previewWidthFor(body), preview) << body;
    WidgetDetailHost &detail = open(QStringLiteral("chat"));
    WidgetDetailPage *page = detail.page();
    // The breakpoint applies to the body, not to the window. Adding this difference to a wanted
    // body width gives the host width to resize to, and the assertion in the loop confirms that it
    // still holds at each size.
    const int padding = detail.width() - page->body()->width();
    // 899 and 900 sit on either side of the breakpoint. In the stacked layout the preview takes
    // the body width up to 560, so 620 gives 560 but 500 gives 500.
    for (const auto &[width, wide, previewWidth] :
         {std::tuple{899, false, 560}, std::tuple{900, true, 351}, std::tuple{620, false, 560},
          std::tuple{500, false, 500}, std::tuple{1000, true, 390}}) {
        detail.resize(width + padding, 800);
        settle();
        ASSERT_EQ(page->body()->width(), width);
        EXPECT_EQ(page->isWide(), wide) << width;
        EXPECT_EQ(page->previewHost()->width(), previewWidth) << width;
        // Both corners are mapped into the body, since the two widgets may have different parents.
        // Wide puts the preview to the right of the settings, narrow puts it above them.
        if (wide)
            EXPECT_GT(page->previewHost()->mapTo(page->body(), QPoint()).x(),
                      page->settingsColumn()->mapTo(page->body(), QPoint()).x());
        else
            EXPECT_LT(page->previewHost()->mapTo(page->body(), QPoint()).y(),
                      page->settingsColumn()->mapTo(page->body(), QPoint()).y());
    }
}

TEST_F(WidgetDetailPageTest, TheCatalogChipShowsOnlyForANameOfItsOwn)
{
    // Outer spaces and letter case don't make a name its own: "  chat " and "CHAT" both count as
    // "Chat", while "Chat 2" differs and shows the chip.
    for (const auto &[name, shown] : {std::pair{"  chat ", false}, std::pair{"CHAT", false}, std::pair{"Chat 2", true}})
        EXPECT_EQ(WidgetDetailPage::showsCatalogChip(QString::fromLatin1(name), QStringLiteral("Chat")), shown) << name;
    WidgetDetailHost &detail = open(QStringLiteral("topLikers"), nullptr, 1280, QStringLiteral("Top Likers"));
    EXPECT_FALSE(detail.page()->catalogChip()->isVisible());
    EXPECT_NE(detail.findChild<LumoraChip *>(QStringLiteral("platform-chip")), nullptr) << "the TikTok chip";
    // The answer has to be in place before rename() asks for it. "Best fans" no longer matches the
    // catalog name, so the chip hidden above must appear.
    dialogs.name = QStringLiteral("Best fans");
    awaitTask(detail.rename());
    EXPECT_TRUE(detail.page()->catalogChip()->isVisible());
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{text("widgets.feedback.renamed")});
}

TEST_F(WidgetDetailPageTest, TemplatesAreSuggestedUnderTheKindsFileName)
{
    // Capitals inside a type turn into a hyphen and a small letter, as in "topLikers" to
    // "top-likers". The suggested archive name below is built around this form, while the facade
    // call keeps the original type.
    for (const auto &[type, file] : {std::pair{"spotifyQueue", "spotify-queue"}, std::pair{"topLikers", "top-likers"},
                                     std::pair{"topDonators", "top-donators"}, std::pair{"alerts", "alerts"}})
        EXPECT_EQ(widgetThemeFileType(QString::fromLatin1(type)), QString::fromLatin1(file));
    WidgetDetailHost &detail = open(QStringLiteral("spotifyQueue"));
    dialogs.savePath = QStringLiteral("/tmp/out.zip");
    awaitTask(detail.exportThemeTemplate());
    EXPECT_EQ(dialogs.lastSuggestedName, QStringLiteral("lumora-spotify-queue-theme-template.zip"));
    EXPECT_TRUE(facade.calls.contains(QStringLiteral("spotifyQueue>/tmp/out.zip")));
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{text("ui.themeTemplateExported_92228f")});
}

TEST_F(WidgetDetailPageTest, TheAlertTestIsEnabledOnlyForAConfiguredKindOnAReadyPreview)
{
    // Only the follow kind is configured, while the page starts with the gift kind selected. That
    // leaves the button disabled although the preview is ready.
    const auto settings = std::make_shared<const AlertWidgetSettings>(
        AlertWidgetSettings().addKind(AlertEventKind::tiktokFollow));
    WidgetDetailHost &detail = open(QStringLiteral("alerts"), settings);
    facade.lastPreview->setState(WidgetPreviewSessionPort::State::ready);
    settle();
    // Looked up again on every use, so a button rebuilt after a change of kind is never reached
    // through an old pointer.
    auto testButton = [&detail] { return detail.findChild<LumoraButton *>(QStringLiteral("test-alert")); };
    ASSERT_NE(testButton(), nullptr);
    EXPECT_FALSE(testButton()->isEnabled()) << "the selected gift kind is not configured";
    detail.controller().updateSelectedAlertKind(AlertEventKind::tiktokFollow);
    settle();
    ASSERT_NE(testButton(), nullptr);
    EXPECT_TRUE(testButton()->isEnabled());
    EXPECT_EQ(detail.findChild<QWidget *>(QStringLiteral("test-data-switch")), nullptr)
        << "alerts keep no test data";
}

TEST_F(WidgetDetailPageTest, TheSettingsHostPicksTheEditorByTheSettingsClass)
{
    QList<WidgetSettingsEditorKind> built;
    // Records each requested kind in order. The hook also checks that every editor is given a way
    // to report changes.
    editors->settingsEditor = [&built](WidgetSettingsEditorKind kind, const WidgetSettingsEditorInputs &inputs) {
        built.append(kind);
        EXPECT_NE(inputs.onChange, nullptr);
        return new QWidget;
    };
    editors->zoomSection = [](double zoom, std::function<void(double)>) {
        EXPECT_EQ(zoom, 1.0);
        return new QWidget;
    };
    const QList<std::pair<QString, WidgetSettingsEditorKind>> kinds{
        {QStringLiteral("chat"), WidgetSettingsEditorKind::chat},
        {QStringLiteral("alerts"), WidgetSettingsEditorKind::alerts},
        {QStringLiteral("topLikers"), WidgetSettingsEditorKind::topLikers},
        {QStringLiteral("topDonators"), WidgetSettingsEditorKind::topDonators},
        {QStringLiteral("ticker"), WidgetSettingsEditorKind::ticker},
        {QStringLiteral("spotifyQueue"), WidgetSettingsEditorKind::spotifyQueue}};
    for (const auto &[type, kind] : kinds) {
        facade.drop(QStringLiteral("w1"));
        // Cleared right before opening, so that a kind left from the previous round can't satisfy
        // the checks. Only the last entry is compared, which allows the page to build its editor
        // more than once.
        built.clear();
        WidgetDetailHost &detail = open(type);
        ASSERT_FALSE(built.isEmpty()) << type.toStdString();
        EXPECT_EQ(built.last(), kind) << type.toStdString();
        EXPECT_NE(detail.findChild<WidgetDetailSettingsHost *>()->editor(), nullptr);
    }
}

TEST_F(WidgetDetailPageTest, UnreadableSettingsShowTheHeaderAndPreviewButNoSettings)
{
    // One flag serves both hooks: neither the settings editor nor the theme section may be
    // requested for settings that can't be read.
    bool asked = false;
    editors->settingsEditor = [&asked](WidgetSettingsEditorKind, const WidgetSettingsEditorInputs &) {
        asked = true;
        return new QWidget;
    };
    editors->themeSection = [&asked](const WidgetThemeSectionInputs &) {
        asked = true;
        return new QWidget;
    };
    WidgetDetailHost &detail = open(QStringLiteral("chat"),
                                    std::make_shared<const OpaqueWidgetSettings>(Json{{"broken", true}}));
    EXPECT_FALSE(asked);
    EXPECT_EQ(detail.findChild<WidgetDetailSettingsHost *>()->editor(), nullptr);
    EXPECT_NE(detail.findChild<QWidget *>(QStringLiteral("widget-detail-name")), nullptr);
    EXPECT_NE(detail.findChild<WidgetPreviewPanel *>(), nullptr);
}

TEST_F(WidgetDetailPageTest, TheLoadingCardStandsInUntilThePreviewExists)
{
    // Held before open(), because open() settles and the preview would otherwise exist by the time
    // it returns.
    facade.hold(QStringLiteral("createPreview"));
    WidgetDetailHost &detail = open(QStringLiteral("ticker"));
    EXPECT_NE(detail.previewHost()->loading(), nullptr);
    EXPECT_EQ(detail.previewHost()->panel(), nullptr);
    facade.release(QStringLiteral("createPreview"));
    settle();
    EXPECT_EQ(detail.previewHost()->loading(), nullptr);
    ASSERT_NE(detail.previewHost()->panel(), nullptr);
    EXPECT_NE(detail.previewHost()->panel()->footerPart(), nullptr) << "the ticker keeps test data";
    EXPECT_EQ(detail.previewHost()->panel()->eventsPart(), nullptr) << "and shows no sample events";
}

TEST_F(WidgetDetailPageTest, DuplicatingFromTheDetailStaysAndDeletingClosesIt)
{
    WidgetDetailHost &detail = open(QStringLiteral("chat"));
    dialogs.action = QStringLiteral("duplicate");
    awaitTask(detail.showMore());
    EXPECT_EQ(facade.instances().size(), 2);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{text("widgets.feedback.duplicated")});

    // With the removal failing, the page must survive the delete. The dialog action stays
    // "delete", so the later showMore() call repeats the same choice.
    facade.failing.insert(QStringLiteral("remove"));
    dialogs.action = QStringLiteral("delete");
    awaitTask(detail.showMore());
    EXPECT_EQ(closed, 0) << "a failed delete leaves the page open";
    facade.failing.clear();
    // Handing back the stored settings is enough to leave an edit pending, which the delete then
    // has to flush first.
    detail.controller().updateSettings(facade.findById(QStringLiteral("w1"))->settings());
    awaitTask(detail.showMore());
    EXPECT_EQ(closed, 1);
    // The pattern matches whole entries only. The filtered calls are remove, updateSettings,
    // remove, and mid(1) skips the first, which is the failed attempt.
    EXPECT_EQ(facade.calls.filter(QRegularExpression(QStringLiteral("^(updateSettings|remove)$"))).mid(1),
              (QStringList{QStringLiteral("updateSettings"), QStringLiteral("remove")}))
        << "pending edits are stored before the delete";
}

// The section and a detail page of every kind, light and dark, written to
// build/artifacts/widgets/.
class WidgetsScreenshotTest : public WidgetDetailPageTest, public testing::WithParamInterface<bool> {};

TEST_P(WidgetsScreenshotTest, WritesTheSectionAndEveryDetailPage)
{
    const bool dark = GetParam();
    const QString look = QLatin1String(dark ? "dark" : "light");
    useDarkTheme(dark);
    facade.add(QStringLiteral("chat"), QStringLiteral("chat"), QStringLiteral("Main chat"));
    facade.add(QStringLiteral("alerts"), QStringLiteral("alerts"), QStringLiteral("Gift alerts"));
    facade.add(QStringLiteral("likers"), QStringLiteral("topLikers"), QStringLiteral("Top Likers"));
    facade.add(QStringLiteral("retired"), QStringLiteral("retired"), QStringLiteral("Old poll"));
    // A stopped server with a port error puts the section's error state in the picture.
    facade.status = {.running = false, .host = QStringLiteral("127.0.0.1"), .port = 17816,
                     .error = QStringLiteral("portUnavailable"), .savedAddressPort = {}, .widgetsOnSavedPort = {}, .triedPorts = {}, .unreachedAddressPorts = {}};
    {
        WidgetsScreen section(context(), facade);
        section.resize(1180, 820);
        section.show();
        settle();
        const QImage image = screenshot(section, QStringLiteral("widgets_section_") + look);
        // The image has two pixels per logical pixel: 1180 x 820 becomes 2360 x 1640.
        EXPECT_EQ(image.size(), QSize(2360, 1640));
    }
    {
        // The fixture's facade already holds four widgets, so the empty section needs one of its
        // own. It is declared before the section and so outlives it.
        FakeWidgetStudioFacade empty;
        WidgetStudioContext studio = context();
        WidgetsScreen section(studio, empty);
        section.resize(1180, 620);
        section.show();
        settle();
        screenshot(section, QStringLiteral("widgets_empty_") + look);
    }
    // Set before the first detail page opens, so that the previews are pictured ready rather than
    // loading.
    facade.previewState = WidgetPreviewSessionPort::State::ready;
    for (const QString &type : {QStringLiteral("chat"), QStringLiteral("alerts"), QStringLiteral("topLikers"),
                                QStringLiteral("topDonators"), QStringLiteral("ticker"), QStringLiteral("spotifyQueue")}) {
        facade.drop(QStringLiteral("w1"));
        WidgetDetailHost &detail = open(type, nullptr, 1180, QStringLiteral("Stream ") + type);
        detail.resize(1180, 760);
        settle();
        screenshot(detail, QStringLiteral("widgets_detail_%1_%2").arg(type, look));
        // The page is destroyed before the next round drops its widget, and settling lets leftover
        // events run.
        host.reset();
        settle();
    }
    // The chat page in Russian and Japanese at 1280 x 720: no label is cut.
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("ja")}) {
        // Loaded before open(), so the labels are created and laid out in this language.
        texts.load(language);
        facade.drop(QStringLiteral("w1"));
        WidgetDetailHost &detail = open(QStringLiteral("chat"), nullptr, 1280, QStringLiteral("Stream chat"));
        detail.resize(1280, 720);
        settle();
        screenshot(detail, QStringLiteral("widgets_detail_chat_%1_%2").arg(language, look));
        for (const LumoraText *label : detail.findChildren<LumoraText *>()) {
            // Wrapping labels may break over lines, and the widget's name is user text that may be
            // shortened. Every other visible label must show its full text.
            if (label->isVisibleTo(&detail) && !label->wraps() && label->text() != u"Stream chat") {
                EXPECT_EQ(label->shownText(), label->text()) << language.toStdString();
            }
        }
        // Segments are measured at weight 600, the wider case, so a label that fits here also fits
        // when drawn lighter.
        const QFontMetricsF bold(theme.font(theme.textTheme().labelMedium.withWeight(600)));
        for (const LumoraSegmentedControl *control : detail.findChildren<LumoraSegmentedControl *>()) {
            if (!control->isVisibleTo(&detail))
                continue;
            // 24 pixels of each segment are kept free of text, so a segment 100 wide may hold a
            // label of at most 76.
            for (int i = 0; i < control->segments().size(); ++i)
                EXPECT_LE(bold.horizontalAdvance(control->segments()[i].label), control->segmentRect(i).width() - 24)
                    << language.toStdString() << ": " << control->segments()[i].label.toStdString();
        }
        host.reset();
        settle();
    }
    texts.load(QStringLiteral("en"));
}

// The parameter is true for dark. The generator turns it into the test name's suffix, so a failure
// reads as light or dark instead of an index.
INSTANTIATE_TEST_SUITE_P(Looks, WidgetsScreenshotTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &testCase) { return testCase.param ? "dark" : "light"; });
