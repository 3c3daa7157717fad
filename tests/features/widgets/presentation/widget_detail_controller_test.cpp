/*
 * Tests the controller behind a widget's detail page against a fake facade, a fake preview session
 * and a clock that moves only when a test advances it. An edit changes the controller's draft and
 * the preview at once, and reaches the facade after 300 ms without a further edit, or earlier
 * through a flush or disposal. Tests fail or hold facade calls by name, which lets them place an
 * error or a second action at an exact point of a running operation. Results are read from the
 * draft, the stored instance, the recorded call order and the toasts. The fixture's open step has
 * to come before the controller or preview is used, while facade state that matters at start is
 * set before it.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/data/widget_theme_catalogs.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/domain/widget_zoom.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"

namespace {

using namespace std::chrono_literals;

WidgetSettingsPtr tickerText(const QString &text) { return std::make_shared<const TickerWidgetSettings>(text); }

// Settings of another class give a marker text, so a comparison fails with a readable message
// instead of reading through a null pointer.
QString tickerOf(const WidgetSettingsPtr &settings)
{
    const auto *ticker = settingsAs<TickerWidgetSettings>(settings);
    return ticker ? ticker->text() : QStringLiteral("<not a ticker>");
}

// An absent variable gives nullopt, which keeps "not set" apart from a variable set to an empty
// text.
std::optional<QString> variableOf(const WidgetThemeConfig &theme, const QString &name)
{
    for (const auto &[variable, value] : theme.cssVariables())
        if (variable == name)
            return value;
    return std::nullopt;
}

WidgetThemeDescriptor builtInTheme(const QString &id, const QString &type)
{
    WidgetThemeDescriptor descriptor;
    descriptor.id = id;
    descriptor.widgetType = type;
    // Every id other than the default is named "Night", and the toast expected after selecting
    // such a theme is built from this name.
    descriptor.name = id == QLatin1String("lumora.default") ? QStringLiteral("Lumora Default") : QStringLiteral("Night");
    descriptor.source = QStringLiteral("embedded");
    descriptor.defaultVariables = {{QStringLiteral("--lm-font-size"), QStringLiteral("18px")}};
    return descriptor;
}

// Starts from a built-in descriptor and replaces what makes it imported. The main widget type is
// the first in the list; an empty list would give an empty type.
WidgetThemeDescriptor importedTheme(const QString &id, const QStringList &types)
{
    WidgetThemeDescriptor descriptor = builtInTheme(id, types.value(0));
    descriptor.name = QStringLiteral("Neon");
    descriptor.source = QStringLiteral("imported");
    descriptor.supportedWidgetTypes = types;
    descriptor.customCss = QStringLiteral(".neon{}");
    return descriptor;
}

// A theme as the hosted catalog decodes it, with a chat preset, and the two
// font families its package asks for, as the package reader lists them.
WidgetThemeDescriptor catalogThemeWithPresetAndFonts(Clock &clock)
{
    const HostedWidgetThemeCatalog hosted(QUrl(QStringLiteral("http://127.0.0.1:9/app/widget")), clock);
    WidgetThemeDescriptor theme = hosted.decodeEntry(
        Json{{"id", "lumora.paper"},
             {"name", "Paper"},
             {"author", "Widget Web"},
             {"themeApiVersion", 1},
             {"isDefault", false},
             {"supportedWidgetTypes", Json::array({"chat"})},
             {"previewAsset", "widget-web/themes/paper/preview.png"},
             {"chatSettingsPreset", Json{{"showAvatars", false},
                                         {"showPlatformIndicator", false},
                                         {"showBadges", false},
                                         {"showEventLabels", true},
                                         {"messageLayout", "stacked"}}}},
        QStringLiteral("chat"));
    // Called for its second argument, which receives the family names; the import line it returns
    // is not needed here.
    ImportedWidgetThemeCatalog::googleFontsImportLine(
        Json::array({Json{{"family", "Noto Sans JP"}}, Json{{"family", "Playfair Display"}}}), &theme.googleFontFamilies);
    return theme;
}

class WidgetDetailControllerTest : public WidgetStudioFixture {
protected:
    // Stores an instance under the fixed id "w1", starts a controller on it and settles, so
    // preview, themes and media have been loaded unless a test holds or fails those calls. The
    // returned reference is valid until the controller is reset or replaced.
    WidgetDetailController &open(const QString &type, WidgetSettingsPtr settings = nullptr)
    {
        const WidgetInstance instance = facade.add(QStringLiteral("w1"), type, QStringLiteral("My widget"), settings);
        controller = std::make_unique<WidgetDetailController>(
            instance, facade, WidgetDetailServices{texts, toasts, clock, [this](const QString &line) {
                                                       diagnostics.append(line);
                                                   }});
        controller->start();
        settle();
        return *controller;
    }
    // Reads the latest preview without a null check, so it may be used only after one was created.
    // Tests where creation can fail look at the pointer first.
    FakePreviewSession &preview() { return *facade.lastPreview; }
    // A fresh copy of what the facade holds, to be compared with the controller's own draft, which
    // may be ahead of it.
    WidgetInstance stored() const { return *facade.findById(QStringLiteral("w1")); }
    QStringList errors() const { return toastLog.messages(LumoraToastTone::error); }

    // As a member of the derived fixture it is destroyed before the base fixture's members, so the
    // facade, toasts and clock it works with are still alive then.
    std::unique_ptr<WidgetDetailController> controller;
};

} // namespace

TEST_F(WidgetDetailControllerTest, StartCreatesThePreviewAndLoadsThemesAndMediaQuietly)
{
    // All three facade values are set before opening, because the controller reads them while it
    // starts.
    facade.testDataActive.insert(QStringLiteral("w1"));
    facade.themes = {builtInTheme(QStringLiteral("lumora.default"), QStringLiteral("chat"))};
    facade.media = {{.assetId = QStringLiteral("a1"), .displayName = QStringLiteral("Bell")}};
    WidgetDetailController &detail = open(QStringLiteral("chat"));

    ASSERT_NE(detail.previewSession(), nullptr);
    EXPECT_TRUE(preview().testDataEnabled()) << "the session starts with the instance's test-data switch";
    EXPECT_TRUE(detail.runtimeTestDataActive());
    EXPECT_FALSE(detail.isLoadingThemes());
    ASSERT_EQ(detail.themes().size(), 1);
    EXPECT_EQ(detail.currentThemeDefaults(), facade.themes[0].defaultVariables);
    EXPECT_EQ(detail.assetNameFor(QStringLiteral("a1")), QStringLiteral("Bell"));
    // An asset id that is not in the loaded media gets a placeholder text instead of an empty
    // name.
    EXPECT_EQ(detail.assetNameFor(QStringLiteral("deleted")), text("ui.missingMediaAsset_ae2935"));
    EXPECT_TRUE(detail.supportsPersistentTestData());
    EXPECT_EQ(detail.catalogName(), QStringLiteral("Chat"));
    EXPECT_TRUE(errors().isEmpty());
}

// The same failing call is silent when the start triggers it and produces an error toast when a
// refresh is requested.
TEST_F(WidgetDetailControllerTest, ThemeListFailuresSpeakOnlyWhenAskedLoudly)
{
    facade.failing.insert(QStringLiteral("themesFor"));
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    EXPECT_FALSE(detail.isLoadingThemes());
    EXPECT_TRUE(errors().isEmpty()) << "the first load at start is silent";
    awaitTask(detail.refreshThemes());
    EXPECT_EQ(errors(), QStringList{text("ui.couldNotLoadWidgetThemes_3204f6")});
}

TEST_F(WidgetDetailControllerTest, APreviewThatCannotBeCreatedReportsOnceAndOneCreatedTooLateIsClosed)
{
    // Failing the creation leaves the controller usable but without a session, so the pointer
    // stays null.
    facade.failing.insert(QStringLiteral("createPreview"));
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    EXPECT_EQ(detail.previewSession(), nullptr);
    EXPECT_EQ(errors(), QStringList{text("widgets.preview.error")});

    facade.failing.clear();
    // Holding the creation keeps the second controller waiting for its session while it is
    // disposed. The release then delivers a session that nobody wants any more, and it must not be
    // left open.
    facade.hold(QStringLiteral("createPreview"));
    controller.reset();
    WidgetDetailController &second = open(QStringLiteral("ticker"));
    second.dispose();
    facade.release(QStringLiteral("createPreview"));
    settle();
    ASSERT_NE(facade.lastPreview, nullptr);
    EXPECT_EQ(preview().count(QStringLiteral("close")), 1) << "a session for a disposed page is closed at once";
    // The one toast is from the first controller; the late session adds no error.
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(WidgetDetailControllerTest, ABurstOfEditsReachesThePreviewEachTimeAndIsStoredOnce)
{
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    // The edits are 50 ms apart, shorter than the 300 ms delay, so each restarts the wait. Half a
    // second passes in the loop without a write.
    for (int edit = 1; edit <= 10; ++edit) {
        detail.updateSettings(tickerText(QStringLiteral("edit %1").arg(edit)));
        advance(50ms);
    }
    EXPECT_EQ(preview().count(QStringLiteral("draftSettings")), 10);
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 0);
    // The loop already spent 50 ms after the last edit, so this reaches 299 ms and the next step
    // exactly 300 ms.
    advance(249ms);
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 0);
    advance(1ms);
    ASSERT_EQ(facade.storedSettings.size(), 1);
    EXPECT_EQ(tickerOf(facade.storedSettings[0]), QStringLiteral("edit 10"));
    EXPECT_EQ(tickerOf(detail.settings()), QStringLiteral("edit 10"));
}

TEST_F(WidgetDetailControllerTest, AnEditDuringAWriteKeepsItsDraftAndIsWrittenNext)
{
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    // Holding the write keeps the first value on its way while the second edit arrives. When the
    // write finishes, its result is older than the draft and must not replace it.
    facade.hold(QStringLiteral("updateSettings"));
    detail.updateSettings(tickerText(QStringLiteral("first")));
    advance(300ms);
    ASSERT_EQ(facade.count(QStringLiteral("updateSettings")), 1);
    detail.updateSettings(tickerText(QStringLiteral("second")));
    facade.release(QStringLiteral("updateSettings"));
    settle();
    EXPECT_EQ(tickerOf(detail.settings()), QStringLiteral("second")) << "the stored first value is not adopted";
    // The second edit still needs its own delay and its own write, which is why two stored values
    // are expected.
    advance(300ms);
    ASSERT_EQ(facade.storedSettings.size(), 2);
    EXPECT_EQ(tickerOf(facade.storedSettings[1]), QStringLiteral("second"));
    EXPECT_EQ(tickerOf(stored().settings()), QStringLiteral("second"));
}

// After a failed write the draft differs from the store but no timer is pending. Flushing handles
// pending timers only, so the value waits until disposal makes one more attempt.
TEST_F(WidgetDetailControllerTest, AFailedSettingsWriteKeepsTheDraftUntilDisposalStoresIt)
{
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    facade.failing.insert(QStringLiteral("updateSettings"));
    detail.updateSettings(tickerText(QStringLiteral("kept")));
    advance(300ms);
    EXPECT_EQ(errors(), QStringList{text("widgets.feedback.error")});
    EXPECT_EQ(tickerOf(detail.settings()), QStringLiteral("kept"));

    facade.failing.clear();
    awaitTask(detail.flushPendingChanges());
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 1) << "a flush alone does not write again";
    detail.dispose();
    settle();
    ASSERT_EQ(facade.count(QStringLiteral("updateSettings")), 2);
    EXPECT_EQ(tickerOf(stored().settings()), QStringLiteral("kept"));
    // The successful write at disposal adds no toast to the one from the failure.
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(WidgetDetailControllerTest, DisposingSoonAfterAnAppearanceEditStillStoresTheDraftQuietly)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    detail.updateAppearance(QStringLiteral("--lm-text-color"), QStringLiteral("#FF0000FF"));
    EXPECT_EQ(preview().count(QStringLiteral("draftTheme")), 1);
    // At 100 ms the 300 ms timer is still pending, so disposal has to take over its work.
    advance(100ms);
    detail.dispose();
    // Runs well past the original deadline to show that the timer does not write a second time
    // after disposal.
    advance(1s);
    EXPECT_EQ(facade.count(QStringLiteral("applyTheme")), 1) << "only the dispose snapshot writes";
    EXPECT_EQ(variableOf(stored().theme(), QStringLiteral("--lm-text-color")), QStringLiteral("#FF0000FF"));
    EXPECT_TRUE(toastLog.all().isEmpty());
    EXPECT_EQ(preview().count(QStringLiteral("close")), 1);
}

struct ZoomCase {
    double requested;
    // No value means that the variable must be absent from the theme, not present with a default.
    std::optional<QString> stored;
};

class WidgetDetailZoomTest : public WidgetDetailControllerTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(WidgetDetailZoomTest, StoresTheNormalizedZoomAndOnlyIt)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    detail.updateAppearance(QStringLiteral("--lm-text-color"), QStringLiteral("#00FF00FF"));
    // A first zoom of 1.5 makes the later request replace an existing draft. In the 1.0 case this
    // shows that the variable is removed again, and the single write shows that both requests
    // share one delay.
    detail.updateZoom(1.5);
    detail.updateZoom(GetParam().requested);
    advance(300ms);
    EXPECT_EQ(facade.count(QStringLiteral("applyVariables")), 1);
    // The draft and the stored theme must agree on the normalized value: 0.53 becomes "0.55", 3.0
    // becomes "2", and 1.0 leaves no variable.
    EXPECT_EQ(variableOf(detail.theme(), WidgetZoom::variable()), GetParam().stored);
    EXPECT_EQ(variableOf(stored().theme(), WidgetZoom::variable()), GetParam().stored);
    EXPECT_EQ(variableOf(detail.theme(), QStringLiteral("--lm-text-color")), QStringLiteral("#00FF00FF"))
        << "the zoom write keeps the other drafts";
    EXPECT_EQ(facade.count(QStringLiteral("applyTheme")), 1) << "the appearance write follows the zoom";
    // The filter keeps just the calls starting with "apply", so the order of the two writes can be
    // compared without other facade traffic.
    EXPECT_EQ(facade.calls.filter(QRegularExpression(QStringLiteral("^apply"))),
              (QStringList{QStringLiteral("applyVariables"), QStringLiteral("applyTheme")}));
}

INSTANTIATE_TEST_SUITE_P(Zoom, WidgetDetailZoomTest,
                         testing::Values(ZoomCase{1.0, std::nullopt}, ZoomCase{0.53, QStringLiteral("0.55")},
                                         ZoomCase{3.0, QStringLiteral("2")}),
                         [](const testing::TestParamInfo<ZoomCase> &testCase) {
                             // Test names cannot contain a dot, so the zoom is given in
                             // hundredths: 1.0 becomes "zoom100".
                             return "zoom" + std::to_string(static_cast<int>(testCase.param.requested * 100));
                         });

TEST_F(WidgetDetailControllerTest, DraftsThatCannotBeBuiltChangeNothing)
{
    struct Case {
        // Names the facade step that must fail for this row; the edit then has no draft to show or
        // store.
        const char *failing;
        std::function<void(WidgetDetailController &)> edit;
        QString toast;
    };
    const QList<Case> cases{
        {"buildDraft", [](WidgetDetailController &d) { d.updateAppearance(QStringLiteral("--lm-x"), QStringLiteral("1")); },
         text("ui.couldNotUpdateWidgetAppearanceError_fabdbf", {{QStringLiteral("error"), QStringLiteral("Unknown variable.")}})},
        {"buildReset", [](WidgetDetailController &d) { d.resetAppearance(); }, text("ui.couldNotResetAppearance_67612e")},
        {"buildDraft", [](WidgetDetailController &d) { d.updateZoom(1.2); }, text("ui.couldNotUpdateWidgetZoom_3a4e52")},
    };
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    for (const Case &row : cases) {
        // Assigning replaces the previous set, so one row's failure does not carry over to the
        // next.
        facade.failing = {QString::fromLatin1(row.failing)};
        // Toasts pile up over the rows, so each row is checked against the count before it.
        const int before = static_cast<int>(errors().size());
        row.edit(detail);
        // Longer than the 300 ms delay, so a write wrongly scheduled by the failed edit would have
        // run before the final checks.
        advance(400ms);
        ASSERT_EQ(errors().size(), before + 1) << row.toast.toStdString();
        EXPECT_EQ(errors().last(), row.toast);
    }
    EXPECT_EQ(preview().count(QStringLiteral("draftTheme")), 0);
    EXPECT_TRUE(facade.storedThemes.isEmpty());
}

// The user sees a translated text, while the diagnostics line carries the underlying error. The
// color stays in the draft although it was not stored.
TEST_F(WidgetDetailControllerTest, AFailedAppearanceWriteIsLoggedAndReported)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    facade.failing.insert(QStringLiteral("applyTheme"));
    detail.updateAppearance(QStringLiteral("--lm-text-color"), QStringLiteral("#FF0000FF"));
    advance(300ms);
    EXPECT_EQ(errors(), QStringList{text("ui.couldNotSaveWidgetAppearance_72c12b")});
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_EQ(diagnostics[0], QStringLiteral("Lumora widget appearance autosave failed: applyTheme failed."));
    EXPECT_EQ(variableOf(detail.theme(), QStringLiteral("--lm-text-color")), QStringLiteral("#FF0000FF"));
}

TEST_F(WidgetDetailControllerTest, WhileAThemeIsAppliedOnlySettingsEditsCount)
{
    facade.themes = {builtInTheme(QStringLiteral("lumora.night"), QStringLiteral("ticker"))};
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    facade.hold(QStringLiteral("selectTheme"));
    // The task is kept instead of awaited, because it stops at the held facade call. Settling lets
    // it get there, which leaves the controller in the middle of applying.
    QCoro::Task<void> selecting = detail.selectTheme(facade.themes[0]);
    settle();
    ASSERT_TRUE(detail.isApplyingTheme());
    // A copy taken during the operation. The appearance, reset and zoom edits below must leave the
    // theme equal to it, while the settings edit goes through.
    const WidgetThemeConfig during = detail.theme();
    detail.updateAppearance(QStringLiteral("--lm-text-color"), QStringLiteral("#FF0000FF"));
    detail.resetAppearance();
    detail.updateZoom(1.5);
    detail.updateSettings(tickerText(QStringLiteral("still edited")));
    EXPECT_EQ(during.toJson(), detail.theme().toJson());
    EXPECT_EQ(tickerOf(detail.settings()), QStringLiteral("still edited"));
    facade.release(QStringLiteral("selectTheme"));
    // The task can only be moved, and awaiting it after the release lets the selection finish
    // before the results are checked.
    awaitTask(std::move(selecting));
    EXPECT_FALSE(detail.isApplyingTheme());
    EXPECT_EQ(detail.theme().themeId(), QStringLiteral("lumora.night"));
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{QStringLiteral("Night applied.")});
    EXPECT_EQ(preview().count(QStringLiteral("fixture:chatMessage")), 1) << "the new theme is shown on a sample";
}

TEST_F(WidgetDetailControllerTest, SelectingTheStoredBuiltInThemeOnlyShowsASampleButAnImportedOneAppliesAgain)
{
    const WidgetThemeDescriptor neon = importedTheme(QStringLiteral("neon"), {QStringLiteral("chat")});
    facade.themes = {builtInTheme(QStringLiteral("lumora.default"), QStringLiteral("chat")), neon};
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    awaitTask(detail.selectTheme(facade.themes[0]));
    // The chat widget already uses this built-in theme, so there is nothing to write; the sample
    // message still appears so that the click has a visible effect.
    EXPECT_EQ(facade.count(QStringLiteral("selectTheme")), 0);
    EXPECT_EQ(preview().count(QStringLiteral("fixture:chatMessage")), 1);

    awaitTask(detail.selectTheme(neon));
    awaitTask(detail.selectTheme(neon));
    // Selecting the imported theme twice writes twice, even though the second time it is already
    // the one in use.
    EXPECT_EQ(facade.count(QStringLiteral("selectTheme")), 2);
    EXPECT_EQ(detail.theme().installedThemeId(), QStringLiteral("neon"));
}

// The preview's last draft theme must be the old one after a failure, otherwise it would keep
// showing a theme the widget does not have.
TEST_F(WidgetDetailControllerTest, AThemeThatCannotBeAppliedGivesThePreviewItsPreviousThemeBack)
{
    facade.themes = {builtInTheme(QStringLiteral("lumora.night"), QStringLiteral("ticker"))};
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    facade.failing.insert(QStringLiteral("selectTheme"));
    awaitTask(detail.selectTheme(facade.themes[0]));
    EXPECT_EQ(detail.theme().themeId(), QStringLiteral("lumora.default"));
    ASSERT_TRUE(preview().draftTheme);
    EXPECT_EQ(preview().draftTheme->themeId(), QStringLiteral("lumora.default"));
    EXPECT_EQ(errors(), QStringList{text("ui.couldNotApplyThisThemeError_c50021",
                                         {{QStringLiteral("error"), QStringLiteral("selectTheme failed.")}})});
    EXPECT_FALSE(detail.isApplyingTheme());
}

TEST_F(WidgetDetailControllerTest, AThemeWithAChatPresetSetsTheSwitchesAndLayoutAndOffersItsFonts)
{
    const WidgetThemeDescriptor paper = catalogThemeWithPresetAndFonts(clock);
    // Confirms that the helper really filled in the two families before the font checks below
    // depend on them.
    ASSERT_EQ(paper.googleFontFamilies.size(), 2);
    facade.themes = {builtInTheme(QStringLiteral("lumora.default"), QStringLiteral("chat")), paper};
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    EXPECT_TRUE(detail.currentThemeFontFamilies().isEmpty()) << "the default theme asks for no fonts";

    awaitTask(detail.selectTheme(paper));
    const auto *chat = settingsAs<ChatWidgetSettings>(detail.settings());
    ASSERT_NE(chat, nullptr);
    EXPECT_FALSE(chat->values().showAvatars);
    EXPECT_FALSE(chat->values().showPlatformIndicator);
    EXPECT_FALSE(chat->values().showBadges);
    EXPECT_TRUE(chat->values().showEventLabels);
    EXPECT_EQ(chat->values().messageLayout, ChatMessageLayout::stacked);
    ASSERT_EQ(facade.storedSettings.size(), 1) << "the preset is stored after the theme";
    // The draft, the stored settings and the preview are compared as JSON, so all their values
    // have to agree, not just the five the preset names.
    EXPECT_EQ(facade.storedSettings[0]->toJson(), chat->toJson());
    EXPECT_EQ(stored().settings()->toJson(), chat->toJson());
    ASSERT_TRUE(preview().draftSettings);
    EXPECT_EQ(preview().draftSettings->toJson(), chat->toJson()) << "the preview shows the preset";
    EXPECT_EQ(detail.currentThemeFontFamilies(), (QStringList{QStringLiteral("Noto Sans JP"), QStringLiteral("Playfair Display")}));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(WidgetDetailControllerTest, AChatPresetChangesNothingOnAWidgetWithOtherSettings)
{
    WidgetThemeDescriptor paper = catalogThemeWithPresetAndFonts(clock);
    // The theme is made to target tickers so that it can be selected here at all, while it still
    // carries a chat preset that does not fit ticker settings.
    paper.supportedWidgetTypes = {QStringLiteral("ticker")};
    facade.themes = {paper};
    WidgetDetailController &detail = open(QStringLiteral("ticker"), tickerText(QStringLiteral("kept")));
    awaitTask(detail.selectTheme(paper));
    EXPECT_EQ(tickerOf(detail.settings()), QStringLiteral("kept"));
    EXPECT_EQ(detail.theme().themeId(), QStringLiteral("lumora.paper"));
    EXPECT_TRUE(errors().isEmpty());
}

// The theme and its preset are stored by separate calls, and only the second one fails. The theme
// therefore stays and is announced as applied, while the settings return to what they were and an
// error is shown.
TEST_F(WidgetDetailControllerTest, AChatPresetThatCannotBeStoredKeepsTheThemeAndTheDraft)
{
    const WidgetThemeDescriptor paper = catalogThemeWithPresetAndFonts(clock);
    facade.themes = {paper};
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    const Json before = detail.settings()->toJson();
    facade.failing.insert(QStringLiteral("updateSettings"));
    awaitTask(detail.selectTheme(paper));
    EXPECT_EQ(detail.theme().themeId(), QStringLiteral("lumora.paper"));
    EXPECT_EQ(detail.settings()->toJson(), before);
    ASSERT_TRUE(preview().draftSettings);
    EXPECT_EQ(preview().draftSettings->toJson(), before) << "the preview gets the draft back";
    EXPECT_EQ(errors(), QStringList{text("widgets.feedback.error")});
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{QStringLiteral("Paper applied.")});
}

TEST_F(WidgetDetailControllerTest, ImportedPackagesAreSelectedOnlyForTheirKinds)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    // The package targets alerts but the open widget is a chat, so the import succeeds without
    // selecting the theme, and an info toast explains why.
    facade.importedPackage = importedTheme(QStringLiteral("for-alerts"), {QStringLiteral("alerts")});
    const auto other = awaitTask(detail.importTheme(QStringLiteral("/tmp/alerts.zip")));
    ASSERT_TRUE(other);
    EXPECT_EQ(facade.count(QStringLiteral("selectTheme")), 0);
    EXPECT_EQ(toastLog.messages(LumoraToastTone::info),
              QStringList{text("ui.nameImportedItDoesNotTargetWidget_a077c0",
                               {{QStringLiteral("name"), QStringLiteral("Neon")}, {QStringLiteral("widget"), QStringLiteral("chat")}})});
    EXPECT_EQ(detail.themes().size(), 1) << "the package stays installed";

    // Chat is among the supported types this time, so the import goes on to select the theme by
    // itself.
    facade.importedPackage = importedTheme(QStringLiteral("for-chat"), {QStringLiteral("chat"), QStringLiteral("alerts")});
    awaitTask(detail.importTheme(QStringLiteral("/tmp/chat.zip")));
    EXPECT_EQ(detail.theme().installedThemeId(), QStringLiteral("for-chat"));

    // Without a package the facade's import fails; the caller gets nullopt and the user an error
    // toast with the reason.
    facade.importedPackage.reset();
    EXPECT_EQ(awaitTask(detail.importTheme(QStringLiteral("/tmp/broken.zip"))), std::nullopt);
    EXPECT_EQ(errors(), QStringList{text("ui.couldNotImportThemeError_8c3056",
                                         {{QStringLiteral("error"), QStringLiteral("Not a theme package: /tmp/broken.zip")}})});
}

// A deleted theme must not remain in the draft or the preview, so both fall back to the default
// theme and the installed id is cleared.
TEST_F(WidgetDetailControllerTest, DeletingTheImportedThemeInUseMovesTheDraftToTheDefault)
{
    const WidgetThemeDescriptor neon = importedTheme(QStringLiteral("neon"), {QStringLiteral("chat")});
    facade.themes = {neon};
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    awaitTask(detail.selectTheme(neon));
    ASSERT_EQ(detail.theme().installedThemeId(), QStringLiteral("neon"));
    awaitTask(detail.deleteImportedTheme(neon));
    EXPECT_EQ(detail.theme().installedThemeId(), std::nullopt);
    EXPECT_EQ(detail.theme().themeId(), QStringLiteral("lumora.default"));
    EXPECT_EQ(preview().draftTheme->themeId(), QStringLiteral("lumora.default"));
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success).last(), QStringLiteral("Neon deleted."));
}

TEST_F(WidgetDetailControllerTest, OnlyTheLastTestDataRequestSetsTheSwitch)
{
    WidgetDetailController &detail = open(QStringLiteral("topLikers"));
    // The request to turn test data on is held while a later request to turn it off runs to its
    // end. When the first one finally returns, its result is out of date: the switch stays off and
    // the preview never loads test data.
    facade.hold(QStringLiteral("showTestData"));
    QCoro::Task<void> on = detail.loadRuntimeTestData();
    settle();
    awaitTask(detail.clearRuntimeTestData());
    facade.release(QStringLiteral("showTestData"));
    awaitTask(std::move(on));
    EXPECT_FALSE(detail.runtimeTestDataActive());
    EXPECT_EQ(preview().count(QStringLiteral("loadTestData")), 0);
    EXPECT_EQ(preview().count(QStringLiteral("useLiveData")), 1);

    // A request that fails leaves the switch off and reports the error.
    facade.failing.insert(QStringLiteral("showTestData"));
    awaitTask(detail.loadRuntimeTestData());
    EXPECT_FALSE(detail.runtimeTestDataActive());
    EXPECT_EQ(errors(), QStringList{text("widgets.runtimeTestData.error")});
}

TEST_F(WidgetDetailControllerTest, AnAlertTestTurnsTestDataOffShowsTheAlertAndReportsTheRuntime)
{
    const auto alerts = std::make_shared<const AlertWidgetSettings>(
        AlertWidgetSettings().addKind(AlertEventKind::tiktokGift));
    // Test data is on before the page opens, so the alert test has something to turn off first.
    facade.testDataActive.insert(QStringLiteral("w1"));
    WidgetDetailController &detail = open(QStringLiteral("alerts"), alerts);
    // The session is put into the ready state by hand before the alert is sent to it.
    preview().setState(WidgetPreviewSessionPort::State::ready);
    // The runtime answers that it did not queue the alert. The preview shows it regardless, and
    // the user gets an error about the runtime.
    facade.alertQueued = false;
    awaitTask(detail.testSelectedAlert());
    EXPECT_FALSE(detail.runtimeTestDataActive());
    // The order matters: test data has to be cleared before the alert is sent.
    EXPECT_EQ(facade.calls.filter(QRegularExpression(QStringLiteral("^(clearTestData|testAlert)$"))),
              (QStringList{QStringLiteral("clearTestData"), QStringLiteral("testAlert")}));
    EXPECT_EQ(preview().count(QStringLiteral("alert:tiktokGift")), 1);
    EXPECT_EQ(errors(), QStringList{text("ui.theSelectedAlertCouldNotBeQueued_3d6ef6")});

    // Only the gift kind was added to these settings, so testing the follow kind stops before the
    // facade and the count stays at 1.
    detail.updateSelectedAlertKind(AlertEventKind::tiktokFollow);
    awaitTask(detail.testSelectedAlert());
    EXPECT_EQ(facade.count(QStringLiteral("testAlert")), 1) << "a kind that is not configured sends nothing";
}

TEST_F(WidgetDetailControllerTest, ChangingTheChatTopFadeShowsTheGuideForOneSecond)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    const auto *chat = settingsAs<ChatWidgetSettings>(detail.settings());
    ASSERT_NE(chat, nullptr);
    // A chat edit that leaves the fade alone must not bring up the guide.
    detail.updateSettings(std::make_shared<const ChatWidgetSettings>(chat->copyWith({.showAvatars = false})));
    EXPECT_FALSE(detail.isFadeGuideVisible());
    detail.updateSettings(std::make_shared<const ChatWidgetSettings>(chat->copyWith({.topFadePercent = 40})));
    EXPECT_TRUE(detail.isFadeGuideVisible());
    // Visible at 999 ms and gone one millisecond later, which pins the duration to a full second.
    advance(999ms);
    EXPECT_TRUE(detail.isFadeGuideVisible());
    advance(1ms);
    EXPECT_FALSE(detail.isFadeGuideVisible());
}

TEST_F(WidgetDetailControllerTest, AFlushWritesSettingsZoomAndAppearanceInThisOrder)
{
    WidgetDetailController &detail = open(QStringLiteral("chat"));
    const auto *chat = settingsAs<ChatWidgetSettings>(detail.settings());
    // The edits are made in the reverse of the expected write order, so the result shows a fixed
    // order and not the order of editing.
    detail.updateAppearance(QStringLiteral("--lm-text-color"), QStringLiteral("#FF0000FF"));
    detail.updateZoom(1.25);
    detail.updateSettings(std::make_shared<const ChatWidgetSettings>(chat->copyWith({.showBadges = false})));
    awaitTask(detail.flushPendingChanges());
    const QRegularExpression writes(QStringLiteral("^(updateSettings|apply\\w+)$"));
    EXPECT_EQ(facade.calls.filter(writes),
              (QStringList{QStringLiteral("updateSettings"), QStringLiteral("applyVariables"), QStringLiteral("applyTheme")}));
    // The delays of all three edits run out in this second. A timer that survived the flush would
    // add a fourth write.
    advance(1s);
    EXPECT_EQ(facade.calls.filter(writes).size(), 3) << "the flushed timers write nothing more";
}

TEST_F(WidgetDetailControllerTest, RenameFailuresReachTheCaller)
{
    WidgetDetailController &detail = open(QStringLiteral("ticker"));
    awaitTask(detail.rename(QStringLiteral("Scrolling news")));
    EXPECT_EQ(detail.instance().name(), QStringLiteral("Scrolling news"));
    facade.failing.insert(QStringLiteral("rename"));
    // Renaming throws to its caller instead of handling the failure itself, so the caller must be
    // ready to catch it. The name from the last successful rename is kept.
    EXPECT_THROW(awaitTask(detail.rename(QStringLiteral("Other"))), StateError);
    EXPECT_EQ(detail.instance().name(), QStringLiteral("Scrolling news"));
}
