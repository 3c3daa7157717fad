/*
 * Drives the alerts editor inside a full widget detail page and reads the outcome from the detail
 * controller's draft, the preview and the facade's stored settings. A test builds its settings as
 * values, hands them to open(), which registers widget "w1" and shows the page, and then clicks,
 * types or emits a control's signal. The helpers call settle() after input, so that the draft and
 * the rebuilt cards have caught up before they are looked at. The fixture's facade and dialogs are
 * shared by the page and the test: the test sets their answers beforehand and reads what they
 * recorded afterwards. Cards exist while their kind is open, so they are fetched again after a
 * kind closes or is removed.
 */
#include "features/widgets/presentation/widget_studio_fixture.h"

#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/editors/alert_configured_header.h"
#include "features/widgets/presentation/editors/alert_content_settings_card.h"
#include "features/widgets/presentation/editors/alert_event_settings_card.h"
#include "features/widgets/presentation/editors/alert_playback_settings_card.h"
#include "features/widgets/presentation/editors/alert_text_style_settings_card.h"
#include "features/widgets/presentation/editors/alert_widget_settings_editor.h"
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_slider_setting.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_font_field.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/fonts/lumora_font_catalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace {

// A few families, without asking the system.
class AlertTestFonts final : public LumoraFontCatalog {
public:
    // One fixed family keeps the font field independent of the machine the tests run on. It is the
    // family that the font edit below picks.
    QCoro::Task<QStringList> load() override { co_return QStringList{QStringLiteral("Inter")}; }
};

// Adds the kinds in the order given, which later shows in configuredKinds() and in the rows of the
// copy dialog. addKind() returns a new value instead of changing the old one, so the result has to
// be assigned back.
AlertWidgetSettings alertsWith(std::initializer_list<AlertEventKind> kinds)
{
    AlertWidgetSettings settings;
    for (const AlertEventKind kind : kinds)
        settings = settings.addKind(kind);
    return settings;
}

// Copies the settings into an object of their own, so a test can go on changing its local value
// without touching what the page or the facade holds.
WidgetSettingsPtr shared(const AlertWidgetSettings &settings)
{
    return std::make_shared<const AlertWidgetSettings>(settings);
}

// Qt's warnings while it lives (a member called on a null widget, say).
class AlertEditorWarnings {
public:
    // A Qt message handler is a plain function without user data, so the list is reached through
    // one static slot, which means one recorder at a time. The handler is installed while
    // _previous is initialised, before _texts exists. The slot is therefore set in the body, and a
    // message arriving in between finds it null and is dropped.
    AlertEditorWarnings() : _previous(qInstallMessageHandler(&AlertEditorWarnings::record)) { current() = &_texts; }
    ~AlertEditorWarnings()
    {
        // The old handler goes back first and the slot is cleared second, so no message can be
        // appended to a list that is being destroyed.
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    const QStringList &texts() const { return _texts; }

private:
    // Returns a reference to the pointer itself, so that assigning to current() changes the one
    // shared slot.
    static QStringList *&current()
    {
        static QStringList *texts = nullptr;
        return texts;
    }
    static void record(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Debug and info messages are left out because they are no sign of trouble. Nothing is
        // passed on to the previous handler, so while a recorder lives its texts are the one place
        // where a warning shows up.
        if (type != QtDebugMsg && type != QtInfoMsg && current())
            current()->append(text);
    }

    QtMessageHandler _previous;
    QStringList _texts;
};

class AlertEditorTest : public WidgetStudioFixture {
protected:
    // The detail page of widget "w1" with the program's editors.
    AlertWidgetSettingsEditor &open(const AlertWidgetSettings &settings, int width = 1100)
    {
        // The widget has to be in the facade before the page is built, because the result of
        // findById() is dereferenced a few lines down. A test that opens "w1" a second time drops
        // the old entry first.
        facade.add(QStringLiteral("w1"), QStringLiteral("alerts"), QStringLiteral("Main alerts"), shared(settings));
        WidgetStudioContext studio = context();
        studio.fontCatalog = std::make_shared<AlertTestFonts>();
        // The program's editors are copied into an object of this page's own, so withSections can
        // replace some of them before the context shares them with the host.
        auto editors = std::make_shared<WidgetDetailEditors>(*makeLumoraWidgetDetailEditors(studio));
        if (withSections)
            withSections(*editors);
        studio.editors = editors;
        // Assigning to host builds the new page before the old one is destroyed. A test that wants
        // the old page gone first calls host.reset() itself.
        host = std::make_unique<WidgetDetailHost>(studio, facade, *facade.findById(QStringLiteral("w1")), [] {});
        host->resize(width, 1400);
        host->show();
        settle();
        return editor();
    }
    // Searches the page on each call instead of keeping a pointer, so it needs a host from open()
    // but stays right whatever the page has rebuilt since.
    AlertWidgetSettingsEditor &editor()
    {
        auto *found = host->findChild<AlertWidgetSettingsEditor *>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    const AlertWidgetSettings &draft() const
    {
        // The reference points into the settings the controller holds at that moment. To compare
        // before and after an edit, keep a copy such as rule() or toJson() and not this reference.
        return *settingsAs<AlertWidgetSettings>(host->controller().settings());
    }
    AlertRuleSettings rule(AlertEventKind kind) const { return draft().ruleFor(kind); }
    // Clicks the middle of the widget as a user would. The assertions leave just this helper, not
    // the test that called it, so a null or hidden widget is reported here and the test goes on
    // with its next line.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    // A click on the header of an open kind closes it, so the click is skipped when the kind is
    // open already. Calling this twice in a row leaves the kind open.
    void openKind(AlertEventKind kind)
    {
        if (editor().expandedKind() != kind)
            click(editor().header(kind));
        ASSERT_EQ(editor().expandedKind(), kind);
    }
    // The dialog open over the window, if any.
    LumoraDialogRoute *dialog() const
    {
        // The last overlay is taken as the one on top. If it is not a dialog the cast gives null,
        // just as when nothing is open.
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(host->window());
        return open.isEmpty() ? nullptr : qobject_cast<LumoraDialogRoute *>(open.last());
    }
    template <typename T = QWidget>
    T *inDialog(const QString &name) const
    {
        // Gives null both without a dialog and for an unknown name. Tests use that to show a kind
        // is not offered, and click() reports it instead of crashing.
        return dialog() ? dialog()->findChild<T *>(name) : nullptr;
    }
    QStringList dialogHeadings() const
    {
        // Collects the platform titles in the order findChildren() meets them, so the expected
        // lists check the order as well as the names. A dialog has to be open when this is called.
        QStringList headings;
        for (auto *text : dialog()->findChildren<LumoraText *>())
            if (text->objectName().startsWith(QStringLiteral("platform-")))
                headings.append(text->text());
        return headings;
    }
    // Replaces the whole content through key events, so the field goes through the same steps as
    // with a user's typing, one character at a time. An input without a line edit is taken to be
    // backed by a QPlainTextEdit.
    static void type(LumoraInput *input, const QString &text)
    {
        ASSERT_NE(input, nullptr);
        input->editor()->setFocus();
        if (auto *line = input->lineEdit())
            line->selectAll();
        else
            static_cast<QPlainTextEdit *>(input->editor())->selectAll();
        // Deleting the selection is a step of its own because keyClicks() with an empty text sends
        // nothing. Without it, type(input, QString()) would leave the old content selected but in
        // place.
        QTest::keyClick(input->editor(), Qt::Key_Backspace);
        QTest::keyClicks(input->editor(), text);
        settle();
    }

    // Owns the page, and with it the editors and cards that tests hold references to. Being a
    // member of the derived fixture, it is destroyed before the facade and the other members of
    // the base class that the page uses.
    std::unique_ptr<WidgetDetailHost> host;
    // Changes the editors of the next page. It stays empty unless a test sets it, and it has to be
    // set before open(), which calls it once per page.
    std::function<void(WidgetDetailEditors &)> withSections;
};

} // namespace

// The edits run in order on one page, each starting from the draft the previous one left. Each
// must change the rule, since the JSON before and after is compared, so a new edit needs a value
// that differs from what the rows above it have stored.
TEST_F(AlertEditorTest, EachControlOfTheOpenKindStoresItsValueWithinItsLimits)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::tiktokFollow, AlertEventKind::twitchCheer}));
    openKind(AlertEventKind::twitchCheer);
    // Kept to compare after each edit: the draft must flow into the editor already shown. A page
    // that built a new editor would lose the focus and the open kind in the middle of typing.
    QWidget *const shownEditor = host->findChild<WidgetDetailSettingsHost *>()->editor();
    // One row of the table: act operates a control, and expect gets the rule read from the draft
    // afterwards. The name goes into the trace, so a failure tells which row it belongs to.
    struct Edit {
        const char *name;
        std::function<void()> act;
        std::function<void(const AlertRuleSettings &)> expect;
    };
    // Emits the slider's signal directly, so a value beyond the track, such as 1.3 for the volume,
    // gets through to the code behind the control and its limits are put to the test.
    const auto slider = [](WidgetSliderSetting *setting, double to) { Q_EMIT setting->slider()->changed(to); };
    const auto valueText = [](WidgetSliderSetting *setting) {
        return setting->findChild<LumoraText *>(QStringLiteral("valueLabel"))->text();
    };
    const QList<Edit> edits{
        {"switch off", [&] { click(alerts.eventCard()->enabledSwitch()); },
         [&](const AlertRuleSettings &r) {
             EXPECT_FALSE(r.enabled);
             EXPECT_EQ(alerts.header(AlertEventKind::twitchCheer)->chip()->label(), text("ui.paused_c7dfb6"));
         }},
        {"minimum 007", [&] { type(alerts.eventCard()->minimumField()->input(), QStringLiteral("007")); },
         [&](const AlertRuleSettings &r) {
             // The text is read as a number, and the field is rewritten from the stored amount:
             // 007 becomes 7 in the rule and in the field.
             EXPECT_EQ(r.minimumAmount, 7);
             EXPECT_EQ(alerts.eventCard()->minimumField()->text(), QStringLiteral("7"));
         }},
        {"minimum above the limit",
         [&] { type(alerts.eventCard()->minimumField()->input(), QStringLiteral("12345678901")); },
         [&](const AlertRuleSettings &r) {
             // Eleven digits exceed a 32-bit int as well as the limit. The amount must end at the
             // limit itself and not at zero, a wrapped number or the 7 from the row above.
             EXPECT_EQ(r.minimumAmount, 999'999'999);
             EXPECT_EQ(alerts.eventCard()->minimumField()->text(), QStringLiteral("999999999"));
         }},
        {"template", [&] { type(alerts.contentCard()->templateField()->input(), QStringLiteral("Thanks {name}! ")); },
         [&](const AlertRuleSettings &r) {
             EXPECT_EQ(r.textTemplate, QStringLiteral("Thanks {name}! ")) << "stored as typed";
             EXPECT_EQ(alerts.contentCard()->templateField()->input()->text(), QStringLiteral("Thanks {name}! "));
         }},
        {"template longer than 500",
         [&] { type(alerts.contentCard()->templateField()->input(), QString(501, QLatin1Char('x'))); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.textTemplate, QString(500, QLatin1Char('x'))); }},
        {"volume above 1", [&] { slider(alerts.playbackCard()->volume(), 1.3); },
         [&](const AlertRuleSettings &r) {
             EXPECT_EQ(r.volume, 1.0);
             EXPECT_EQ(valueText(alerts.playbackCard()->volume()), QStringLiteral("100%"));
         }},
        {"volume 0.424", [&] { slider(alerts.playbackCard()->volume(), 0.424); },
         [&](const AlertRuleSettings &r) {
             // The volume is stored as the slider gives it, and rounding happens in the label
             // alone: 0.424 stays 0.424 and reads 42%.
             EXPECT_DOUBLE_EQ(r.volume, 0.424);
             EXPECT_EQ(valueText(alerts.playbackCard()->volume()), QStringLiteral("42%"));
         }},
        {"duration 12.6", [&] { slider(alerts.playbackCard()->duration(), 12.6); },
         [&](const AlertRuleSettings &r) {
             // Rounded to the nearest second, where cutting off the fraction would give 12. The
             // next two rows check the ends of the range: 0.2 is stored as 1 and 75 as 60.
             EXPECT_EQ(r.durationSeconds, 13);
             EXPECT_EQ(valueText(alerts.playbackCard()->duration()), QStringLiteral("13s"));
         }},
        {"duration 0.2", [&] { slider(alerts.playbackCard()->duration(), 0.2); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.durationSeconds, 1); }},
        {"duration 75", [&] { slider(alerts.playbackCard()->duration(), 75); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.durationSeconds, 60); }},
        {"font size 13", [&] { slider(alerts.textStyleCard()->fontSize(), 13); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.fontSize, 14); }},
        {"font size 50.4", [&] { slider(alerts.textStyleCard()->fontSize(), 50.4); },
         [&](const AlertRuleSettings &r) {
             // Rounded to a whole pixel, so 50.4 gives 50. The row before checks the lower end,
             // where 13 is raised to 14.
             EXPECT_EQ(r.fontSize, 50);
             EXPECT_EQ(valueText(alerts.textStyleCard()->fontSize()), QStringLiteral("50px"));
         }},
        {"font", [&] { Q_EMIT alerts.textStyleCard()->fontField()->changed(QStringLiteral("Inter")); },
         [&](const AlertRuleSettings &r) {
             EXPECT_EQ(r.fontFamily, QStringLiteral("Inter"));
             EXPECT_EQ(alerts.textStyleCard()->fontField()->value(), QStringLiteral("Inter"));
         }},
        {"text colour", [&] { Q_EMIT alerts.textStyleCard()->textColor()->changed(QStringLiteral("#11223344")); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.textColor, QStringLiteral("#11223344")); }},
        {"accent colour", [&] { Q_EMIT alerts.textStyleCard()->accentColor()->changed(QStringLiteral("#00FF00FF")); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.accentColor, QStringLiteral("#00FF00FF")); }},
        {"shadow colour", [&] { Q_EMIT alerts.textStyleCard()->shadowColor()->changed(QStringLiteral("#FF000080")); },
         [](const AlertRuleSettings &r) { EXPECT_EQ(r.shadowColor, QStringLiteral("#FF000080")); }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        // Both rules are copies, so the later edit cannot change the earlier value and make the
        // comparison below pass or fail by accident.
        const AlertRuleSettings before = rule(AlertEventKind::twitchCheer);
        edit.act();
        const AlertRuleSettings after = rule(AlertEventKind::twitchCheer);
        edit.expect(after);
        EXPECT_NE(after.toJson(), before.toJson()) << "the edit reached the detail controller";
        EXPECT_EQ(draft().lastStyledKind(), AlertEventKind::twitchCheer);
        // The second kind is never edited. Comparing its whole rule with the defaults catches an
        // edit that is written to the wrong kind or to all of them.
        EXPECT_EQ(rule(AlertEventKind::tiktokFollow).toJson(),
                  AlertRuleSettings::defaultFor(AlertEventKind::tiktokFollow).toJson())
            << "other kinds stay";
        ASSERT_NE(facade.lastPreview->draftSettings, nullptr);
        EXPECT_EQ(facade.lastPreview->draftSettings->toJson(), draft().toJson()) << "the preview follows";
        EXPECT_EQ(host->findChild<WidgetDetailSettingsHost *>()->editor(), shownEditor) << "shown in place";
        EXPECT_EQ(alerts.expandedKind(), AlertEventKind::twitchCheer);
    }
    // An emptied minimum, submitted, keeps the minimum the rule has.
    LumoraNumberField *minimum = alerts.eventCard()->minimumField();
    // Clearing the field and pressing Return are separate steps, because an empty text is a normal
    // state while typing and becomes final on submission.
    type(minimum->input(), QString());
    QTest::keyClick(minimum->input()->editor(), Qt::Key_Return);
    settle();
    // This is the amount of the third row: 007 gave 7, the eleven digits then gave 999999999, and
    // the later rows worked on other cards.
    EXPECT_EQ(rule(AlertEventKind::twitchCheer).minimumAmount, 999'999'999);
    EXPECT_EQ(minimum->text(), QStringLiteral("999999999"));
    // The draft is stored after the pause, and decodes as stored settings do.
    advance(WidgetDetailController::autosaveDelay);
    settle();
    ASSERT_FALSE(facade.storedSettings.isEmpty());
    // Decoding the stored JSON and encoding it again must give the draft back. A field that
    // fromJson() skips or reads differently would show up here, even though the save itself went
    // through.
    EXPECT_EQ(AlertWidgetSettings::fromJson(facade.storedSettings.last()->toJson()).toJson(), draft().toJson());
}

// The rule holds two forms of the template: textTemplate with its spaces as typed, and
// effectiveTemplate() without those at the ends. Writing the trimmed form back during typing would
// swallow a space before the next word is begun, so the field must not be rewritten by its own
// edit.
TEST_F(AlertEditorTest, TheTemplateKeepsWhatIsTypedAndTheFocusWhileTheDraftFollows)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchFollow}));
    openKind(AlertEventKind::twitchFollow);
    LumoraInput *input = alerts.contentCard()->templateField()->input();
    EXPECT_EQ(input->text(), AlertRuleSettings::builtInTemplate(AlertEventKind::twitchFollow))
        << "an opened kind shows its effective template";
    type(input, QStringLiteral("  Welcome {name}"));
    EXPECT_TRUE(input->editor()->hasFocus());
    EXPECT_EQ(input->text(), QStringLiteral("  Welcome {name}"));
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).effectiveTemplate(), QStringLiteral("Welcome {name}"));
    // Typed without setting the focus again, so the exclamation mark lands behind the text just if
    // the first edit left both the focus and the cursor where they were.
    QTest::keyClicks(input->editor(), QStringLiteral("!"));
    settle();
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).textTemplate, QStringLiteral("  Welcome {name}!"));

    // Reopening shows the effective template.
    click(alerts.header(AlertEventKind::twitchFollow));
    // The first click closed the kind and this one opens it again. The input fetched earlier
    // belonged to the closed panel, so the next line looks the field up anew.
    click(alerts.header(AlertEventKind::twitchFollow));
    EXPECT_EQ(editor().contentCard()->templateField()->input()->text(), QStringLiteral("Welcome {name}!"));
}

TEST_F(AlertEditorTest, OpeningAKindSelectsItAndClosingLeavesTheSelection)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::tiktokFollow, AlertEventKind::kickKicks}));
    EXPECT_EQ(alerts.expandedKind(), std::nullopt) << "every kind starts closed";
    EXPECT_EQ(alerts.header(AlertEventKind::kickKicks)->label(), QStringLiteral("Kick KICKs Gift"));
    EXPECT_EQ(alerts.countText()->text(), text("ui.eventTypesConfigured", {{QStringLiteral("count"), "2"}}));
    click(alerts.header(AlertEventKind::kickKicks));
    EXPECT_EQ(host->controller().selectedAlertKind(), AlertEventKind::kickKicks);
    ASSERT_NE(alerts.playbackSection(), nullptr);
    // The sections carry the kind in their object names, so this shows that they were made for the
    // kind just opened.
    EXPECT_EQ(alerts.playbackSection()->objectName(), QStringLiteral("playback-kickKicks"));
    EXPECT_EQ(alerts.textStyleSection()->objectName(), QStringLiteral("text-kickKicks"));
    EXPECT_FALSE(alerts.playbackSection()->isExpanded());
    EXPECT_FALSE(alerts.textStyleSection()->isExpanded());
    EXPECT_EQ(alerts.eventCard()->minimumField()->text(), QStringLiteral("0"));
    click(alerts.playbackSection()->header());
    EXPECT_TRUE(alerts.playbackSection()->isExpanded());
    EXPECT_TRUE(alerts.playbackCard()->isVisible());

    click(alerts.header(AlertEventKind::tiktokFollow));
    EXPECT_EQ(alerts.expandedKind(), AlertEventKind::tiktokFollow);
    EXPECT_FALSE(alerts.playbackSection()->isExpanded()) << "a newly opened kind starts with its sections closed";
    // A follow has no amount, so its card is built without the field and the accessor gives null.
    // Code that uses minimumField() has to allow for that.
    EXPECT_EQ(alerts.eventCard()->minimumField(), nullptr);
    alerts.header(AlertEventKind::tiktokFollow)->setFocus();
    QTest::keyClick(alerts.header(AlertEventKind::tiktokFollow), Qt::Key_Space);
    settle();
    EXPECT_EQ(alerts.expandedKind(), std::nullopt) << "the keyboard closes it too";
    EXPECT_EQ(alerts.eventCard(), nullptr);
    EXPECT_EQ(host->controller().selectedAlertKind(), AlertEventKind::tiktokFollow) << "closing keeps the selection";

    // The minimum amount belongs to the kinds counted in an amount.
    const QList<AlertEventKind> withMinimum{
        AlertEventKind::tiktokGift,          AlertEventKind::twitchGiftSubscription, AlertEventKind::twitchCheer,
        AlertEventKind::youtubeGiftSubscription, AlertEventKind::youtubeSuperChat,   AlertEventKind::youtubeSuperSticker,
        AlertEventKind::kickGiftSubscription, AlertEventKind::kickKicks};
    // Builds the card on its own for each value of the enum, with an edit callback that does
    // nothing. The check works both ways, so a new kind counted in an amount must be added to the
    // list above, while other new kinds pass as they are.
    for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
        AlertEventSettingsCard card({theme, texts, dialogs, std::make_shared<AlertTestFonts>()},
                                    AlertRuleSettings::defaultFor(kind), [](const AlertRuleSettings &) {});
        EXPECT_EQ(card.minimumField() != nullptr, withMinimum.contains(kind)) << toName(kind).toStdString();
    }
}

TEST_F(AlertEditorTest, TheAddDialogOffersTheMissingKindsByPlatformAndTheNewKindTakesTheLastLook)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith(
        {AlertEventKind::tiktokGift, AlertEventKind::tiktokFollow, AlertEventKind::tiktokSubscription,
         AlertEventKind::twitchFollow}));
    openKind(AlertEventKind::tiktokFollow);
    // This edit makes tiktokFollow the kind styled last, although twitchFollow was configured
    // last. The volume of 0.3 later tells which of the two the new kind took its look from.
    Q_EMIT alerts.playbackCard()->volume()->slider()->changed(0.3);
    settle();
    const AlertRuleSettings styled = rule(AlertEventKind::tiktokFollow);

    click(alerts.addButton());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialogHeadings(), (QStringList{"Twitch", "YouTube", "Kick"})) << "TikTok is all configured";
    EXPECT_EQ(inDialog(QStringLiteral("add-twitchFollow")), nullptr);
    EXPECT_NE(inDialog(QStringLiteral("add-twitchCheer")), nullptr);
    EXPECT_EQ(inDialog(QStringLiteral("add-kickKicks"))->accessibleName(), QStringLiteral("Kick KICKs Gift"));
    click(inDialog(QStringLiteral("add-kickKicks")));
    settle();
    EXPECT_EQ(dialog(), nullptr);

    EXPECT_EQ(draft().configuredKinds().last(), AlertEventKind::kickKicks);
    EXPECT_EQ(host->controller().selectedAlertKind(), AlertEventKind::kickKicks);
    EXPECT_EQ(alerts.expandedKind(), AlertEventKind::kickKicks);
    const AlertRuleSettings added = rule(AlertEventKind::kickKicks);
    EXPECT_DOUBLE_EQ(added.volume, 0.3) << "the look of the kind edited last";
    // The whole rule is compared: what withPresentationFrom() carries over comes from the styled
    // kind, and the rest has to be the new kind's own defaults, not those of a follow.
    EXPECT_EQ(added.toJson(), AlertRuleSettings::defaultFor(AlertEventKind::kickKicks)
                                  .withPresentationFrom(styled)
                                  .toJson());
    EXPECT_EQ(alerts.countText()->text(), text("ui.eventTypesConfigured", {{QStringLiteral("count"), "5"}}));

    // Cancel and dismissal change nothing.
    const Json before = draft().toJson();
    click(alerts.addButton());
    click(inDialog(QStringLiteral("cancel")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(draft().toJson(), before);
}

TEST_F(AlertEditorTest, AnEmptyWidgetTakesTheLookOfTheLatestOtherAlertsWidget)
{
    AlertWidgetSettings older = alertsWith({AlertEventKind::twitchCheer});
    // The two widgets differ in their font size, 20 against 70, so the size of the new kind tells
    // which one supplied the look.
    older = older.replaceRule(older.ruleFor(AlertEventKind::twitchCheer).copyWith({.fontSize = 20}));
    AlertWidgetSettings newer = alertsWith({AlertEventKind::youtubeSuperChat});
    newer = newer.replaceRule(newer.ruleFor(AlertEventKind::youtubeSuperChat).copyWith({.fontSize = 70}));
    facade.add(QStringLiteral("old"), QStringLiteral("alerts"), QStringLiteral("Old alerts"), shared(older));
    facade.add(QStringLiteral("new"), QStringLiteral("alerts"), QStringLiteral("New alerts"), shared(newer));
    // Added after the other two but without settings, so it has no look to offer. The search has
    // to pass over it and reach "new", which gives 70.
    facade.add(QStringLiteral("none"), QStringLiteral("alerts"), QStringLiteral("Unused alerts"));
    AlertWidgetSettingsEditor &alerts = open(AlertWidgetSettings());
    EXPECT_TRUE(alerts.emptyText()->isVisible());
    EXPECT_EQ(alerts.countText()->text(), text("ui.eventTypesConfigured", {{QStringLiteral("count"), "0"}}));
    click(alerts.addButton());
    EXPECT_EQ(dialogHeadings(), (QStringList{"Twitch", "YouTube", "TikTok", "Kick"}));
    click(inDialog(QStringLiteral("add-twitchFollow")));
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).fontSize, 70) << "the most recently updated widget";
    EXPECT_FALSE(alerts.emptyText()->isVisible());

    // Without another styled widget the kind keeps its own look.
    host.reset();
    // "w1" is dropped so that open() can add it afresh, the other two so that no styled widget
    // remains. "none" stays in place and must still count as no source.
    facade.drop(QStringLiteral("w1"));
    facade.drop(QStringLiteral("old"));
    facade.drop(QStringLiteral("new"));
    AlertWidgetSettingsEditor &fresh = open(AlertWidgetSettings());
    click(fresh.addButton());
    click(inDialog(QStringLiteral("add-twitchFollow")));
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).toJson(),
              AlertRuleSettings::defaultFor(AlertEventKind::twitchFollow).toJson());
}

TEST_F(AlertEditorTest, WithEverythingConfiguredNothingIsLeftToAdd)
{
    AlertWidgetSettings all;
    for (const AlertEventKind kind : enumValues<AlertEventKind>())
        all = all.addKind(kind);
    AlertWidgetSettingsEditor &alerts = open(all);
    EXPECT_FALSE(alerts.addButton()->isEnabled());
    EXPECT_FALSE(alerts.emptyText()->isVisible());
    // A disabled button takes no click, so the task is called directly. It has to finish by
    // itself: had it opened a dialog, nobody would answer and the wait would run out.
    awaitTask(alerts.addAlert());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AlertEditorTest, RemovingAKindAsksFirstAndKeepsItsRuleForLater)
{
    AlertWidgetSettings settings = alertsWith({AlertEventKind::twitchCheer, AlertEventKind::kickFollow});
    // copyWith() changes the named fields and keeps the others. Neither value is a default, so the
    // rule added back later can be told from a new one.
    settings = settings.replaceRule(settings.ruleFor(AlertEventKind::twitchCheer)
                                        .copyWith({.textTemplate = QStringLiteral("{name} cheered"),
                                                   .minimumAmount = 100}));
    AlertWidgetSettingsEditor &alerts = open(settings);
    openKind(AlertEventKind::kickFollow);
    openKind(AlertEventKind::twitchCheer);
    // Paused, so adding it back shows it switched on again.
    click(alerts.eventCard()->enabledSwitch());

    // The fixture answers the confirmation with this flag and records what was asked. Declining
    // comes first, so that the same kind is still there to be removed afterwards.
    dialogs.confirmed = false;
    click(alerts.header(AlertEventKind::twitchCheer)->removeButton());
    ASSERT_TRUE(dialogs.lastConfirmation.has_value());
    EXPECT_EQ(dialogs.lastConfirmation->title, QStringLiteral("Remove Twitch: cheer?"));
    EXPECT_EQ(dialogs.lastConfirmation->message, text("ui.alertRemoveExplanation"));
    EXPECT_EQ(dialogs.lastConfirmation->confirmLabel, text("ui.removeAlert_53deaa"));
    EXPECT_EQ(dialogs.lastConfirmation->icon, QStringLiteral("assets/svg/trash.svg"));
    EXPECT_TRUE(draft().configuredKinds().contains(AlertEventKind::twitchCheer)) << "declined";

    dialogs.confirmed = true;
    click(alerts.header(AlertEventKind::twitchCheer)->removeButton());
    EXPECT_EQ(draft().configuredKinds(), QList<AlertEventKind>{AlertEventKind::kickFollow});
    EXPECT_EQ(alerts.expandedKind(), std::nullopt) << "every kind closes";
    // The selected kind was the one removed, so the selection moves to the first kind still
    // configured. Left alone, it would name a kind that has no header any more.
    EXPECT_EQ(host->controller().selectedAlertKind(), AlertEventKind::kickFollow) << "the first one left";
    EXPECT_EQ(alerts.header(AlertEventKind::twitchCheer), nullptr);

    click(alerts.addButton());
    click(inDialog(QStringLiteral("add-twitchCheer")));
    // The rule outlives the removal, so the text and the amount of 100 come back. The switch is
    // the exception: the kind was paused when it was removed and returns switched on.
    const AlertRuleSettings back = rule(AlertEventKind::twitchCheer);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.textTemplate, QStringLiteral("{name} cheered"));
    EXPECT_EQ(back.minimumAmount, 100);
    EXPECT_EQ(editor().eventCard()->minimumField()->text(), QStringLiteral("100"));

    // Removing the last kind leaves the selection alone.
    click(alerts.header(AlertEventKind::twitchCheer)->removeButton());
    // This kind was not configured in the widget, so afterwards it can be told apart both from the
    // removed kind and from a selection that was reset.
    host->controller().updateSelectedAlertKind(AlertEventKind::youtubeMembership);
    settle();
    click(alerts.header(AlertEventKind::kickFollow)->removeButton());
    EXPECT_TRUE(draft().configuredKinds().isEmpty());
    EXPECT_EQ(host->controller().selectedAlertKind(), AlertEventKind::youtubeMembership);
    EXPECT_TRUE(alerts.emptyText()->isVisible());
}

TEST_F(AlertEditorTest, AKindRemovedAndAddedBackTwiceTakesItsPanelOnceEachTimeAndKeepsItsRule)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchCheer, AlertEventKind::kickFollow}));
    openKind(AlertEventKind::twitchCheer);
    type(alerts.eventCard()->minimumField()->input(), QStringLiteral("250"));
    // Installed after the page is up and the amount is typed, so it records what the two rounds
    // cause and nothing from building the page.
    const AlertEditorWarnings warnings;
    dialogs.confirmed = true;
    // Matches panels by the start of their name, whichever kind they belong to, so a leftover
    // panel of the removed kind would be counted too.
    const auto panels = [&] {
        return editor().findChildren<QWidget *>(QRegularExpression(QStringLiteral("^alert-panel-")));
    };

    // Added back, the kind opens with its panel focused where the dialog
    // left it: the second removal hides a panel that has the focus, and the
    // minimum hands its value up as it loses it, while the panel is going.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // A QPointer turns null when its widget is deleted, so the panel's end can be checked. A
        // plain pointer would be left dangling after the click on the remove button.
        const QPointer<QWidget> panel = editor().findChild<QWidget *>(QStringLiteral("alert-panel-twitchCheer"));
        ASSERT_NE(panel, nullptr);
        click(editor().header(AlertEventKind::twitchCheer)->removeButton());
        EXPECT_EQ(draft().configuredKinds(), QList<AlertEventKind>{AlertEventKind::kickFollow});
        EXPECT_EQ(editor().eventCard(), nullptr);
        EXPECT_TRUE(panel.isNull()) << "the panel is deleted once the click has returned";
        EXPECT_TRUE(panels().isEmpty());

        click(editor().addButton());
        click(inDialog(QStringLiteral("add-twitchCheer")));
        EXPECT_EQ(editor().expandedKind(), AlertEventKind::twitchCheer);
        // The typed 250 has to survive both the removal and the value the dying field hands up. A
        // handler that wrote that value into a rule made from defaults would lose it or add the
        // kind back.
        EXPECT_EQ(rule(AlertEventKind::twitchCheer).minimumAmount, 250) << "its rule stayed";
        ASSERT_NE(editor().eventCard(), nullptr);
        EXPECT_EQ(editor().eventCard()->minimumField()->text(), QStringLiteral("250"));
        EXPECT_EQ(panels().size(), 1) << "one panel, the reopened kind's";
    }
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AlertEditorTest, CopyingALookKeepsTheSwitchTextAndMinimumOfTheOpenKind)
{
    AlertWidgetSettings other = alertsWith({AlertEventKind::youtubeSuperChat, AlertEventKind::kickKicks});
    other = other.replaceRule(other.ruleFor(AlertEventKind::kickKicks)
                                  .copyWith({.imageAssetId = std::optional<QString>(QStringLiteral("img-1")),
                                             .volume = 0.2,
                                             .fontSize = 80,
                                             .accentColor = QStringLiteral("#123456FF")}));
    facade.add(QStringLiteral("older"), QStringLiteral("alerts"), QStringLiteral("Older"),
               shared(alertsWith({AlertEventKind::tiktokGift})));
    facade.add(QStringLiteral("other"), QStringLiteral("alerts"), QStringLiteral("Other alerts"), shared(other));
    AlertWidgetSettings settings = alertsWith({AlertEventKind::twitchCheer, AlertEventKind::twitchFollow});
    // The switch, the text and the amount all differ from the rule being copied, so each of them
    // shows whether the copy left it alone.
    settings = settings.replaceRule(settings.ruleFor(AlertEventKind::twitchCheer)
                                        .copyWith({.enabled = false,
                                                   .textTemplate = QStringLiteral("mine"),
                                                   .minimumAmount = 50}));
    AlertWidgetSettingsEditor &alerts = open(settings);
    openKind(AlertEventKind::twitchCheer);

    QStringList rows;
    for (const AlertStyleSource &source : alerts.availableStyleSources(AlertEventKind::twitchCheer))
        rows.append(source.kindLabel + QStringLiteral(" / ") + source.widgetLabel);
    // The widget's own other kinds come first, then the other widgets from the latest to the
    // oldest, with the kinds of one widget in their configured order. The kind being styled is not
    // offered as its own source.
    EXPECT_EQ(rows, (QStringList{"Twitch: follow / This widget", "YouTube: Super Chat / Other alerts",
                                 "Kick KICKs Gift / Other alerts", "TikTok: gift / Older"}));

    EXPECT_TRUE(alerts.copyButton()->isEnabled());
    EXPECT_EQ(alerts.copyButton()->objectName(), QStringLiteral("copy-alert-style-twitchCheer"));
    click(alerts.copyButton());
    // The rows are numbered from zero in the order checked above, so source-2 is the third one,
    // the Kick KICKs rule of "Other alerts" with its image, volume 0.2 and size 80.
    click(inDialog(QStringLiteral("source-2")));
    const AlertRuleSettings copied = rule(AlertEventKind::twitchCheer);
    EXPECT_FALSE(copied.enabled);
    EXPECT_EQ(copied.textTemplate, QStringLiteral("mine"));
    EXPECT_EQ(copied.minimumAmount, 50);
    EXPECT_EQ(copied.imageAssetId, QStringLiteral("img-1"));
    EXPECT_DOUBLE_EQ(copied.volume, 0.2);
    EXPECT_EQ(copied.fontSize, 80);
    EXPECT_EQ(copied.accentColor, QStringLiteral("#123456FF"));
    EXPECT_EQ(draft().lastStyledKind(), AlertEventKind::twitchCheer);

    // Cancel changes nothing; nor does a copy whose kind went away meanwhile.
    const Json before = draft().toJson();
    click(alerts.copyButton());
    click(inDialog(QStringLiteral("cancel")));
    EXPECT_EQ(draft().toJson(), before);
    click(alerts.copyButton());
    ASSERT_NE(dialog(), nullptr);
    // The kind is removed through the controller while its copy dialog is still open, as can
    // happen when the settings change from elsewhere.
    host->controller().updateSettings(shared(draft().removeKind(AlertEventKind::twitchCheer)));
    settle();
    const Json removed = draft().toJson();
    // Answers with the first row, a valid source. The copy must look at the draft as it is now,
    // because applying the look to the rule from before the dialog would bring the removed kind
    // back.
    dialog()->close(0);
    settle();
    EXPECT_EQ(draft().toJson(), removed);
}

TEST_F(AlertEditorTest, TheOnlyKindWithoutOtherAlertWidgetsHasNothingToCopy)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchCheer}));
    openKind(AlertEventKind::twitchCheer);
    EXPECT_FALSE(alerts.copyButton()->isEnabled());
    // Called directly because the button is disabled. With no source to offer the task must end
    // without a dialog, or it would wait for an answer that does not come.
    awaitTask(alerts.copyStyle());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AlertEditorTest, ADialogAnsweredAfterThePageClosedChangesNothing)
{
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchCheer}));
    click(alerts.addButton());
    LumoraDialogRoute *route = dialog();
    ASSERT_NE(route, nullptr);
    // The count from before the dialog is the baseline, so a write made while opening the page
    // does not matter and just a later one fails the test.
    const int written = facade.count(QStringLiteral("updateSettings"));
    QPointer<WidgetDetailSettingsHost> settingsHost = host->findChild<WidgetDetailSettingsHost *>();
    // Hiding the settings host stands for leaving the page while the dialog over it is still open.
    // The widgets are still alive here, so the editor has to notice by itself that the answer
    // comes too late.
    settingsHost->hide();
    route->close(QStringLiteral("kickFollow"));
    settle();
    EXPECT_FALSE(draft().configuredKinds().contains(AlertEventKind::kickFollow));
    // A change that slipped into the draft would be saved only after this delay, so the time is
    // moved past it before the writes are counted again.
    advance(WidgetDetailController::autosaveDelay);
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), written);
}

TEST_F(AlertEditorTest, MediaIsChosenFromTheLibraryAndCleared)
{
    WidgetMediaAsset image;
    image.assetId = QStringLiteral("img-7");
    image.mediaKind = WidgetMediaKind::image;
    image.displayName = QStringLiteral("confetti.gif");
    facade.media = {image};
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchFollow}));
    openKind(AlertEventKind::twitchFollow);
    AlertMediaSettingRow *row = alerts.contentCard()->imageRow();
    EXPECT_EQ(row->description(), text("ui.noneSelected_579894"));
    EXPECT_EQ(row->chooseButton()->label(), text("ui.choose_78b7c9"));
    EXPECT_EQ(row->clearButton(), nullptr);

    // The fixture's media picker returns this value, where nullopt means it was closed without a
    // choice. That must leave the rule as it is, which differs from clearing it.
    dialogs.asset = std::nullopt;
    click(row->chooseButton());
    EXPECT_EQ(dialogs.asked, QStringList{"media"});
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).imageAssetId, std::nullopt) << "closed without a choice";

    dialogs.asset = image;
    click(row->chooseButton());
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).imageAssetId, QStringLiteral("img-7"));
    // The image and the sound are separate fields filled by the same picker, so this catches a
    // choice that lands in the wrong one or in both.
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).audioAssetId, std::nullopt);
    EXPECT_EQ(row->description(), QStringLiteral("confetti.gif"));
    EXPECT_EQ(row->chooseButton()->label(), text("ui.change_64fbd9"));
    // The clear button exists while something is chosen and is null otherwise, so it is fetched
    // from the row again after each change.
    ASSERT_NE(row->clearButton(), nullptr);

    click(row->clearButton());
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).imageAssetId, std::nullopt);
    EXPECT_EQ(row->clearButton(), nullptr);

    // An asset the library no longer holds stays until changed.
    host->controller().updateSettings(shared(draft().replaceRule(rule(AlertEventKind::twitchFollow).copyWith(
        {.audioAssetId = std::optional<QString>(QStringLiteral("gone"))}))));
    settle();
    // The library holds img-7 alone, so "gone" has no name to show. The row says so with a text of
    // its own and the rule keeps the id, since dropping it here would change the settings without
    // the user's doing.
    EXPECT_EQ(alerts.contentCard()->soundRow()->description(), text("ui.missingMediaAsset_ae2935"));
    EXPECT_EQ(rule(AlertEventKind::twitchFollow).audioAssetId, QStringLiteral("gone"));
}

TEST_F(AlertEditorTest, TheSectionsStandBelowTheAlertsAndOnlyAThemeChangeRenewsThem)
{
    int themeSections = 0;
    // Set before open(), which applies it while building the page. The sections are plain widgets
    // of a fixed minimum height, enough to check their place and their lifetime.
    withSections = [&themeSections](WidgetDetailEditors &editors) {
        editors.themeSection = [&themeSections](const WidgetThemeSectionInputs &) {
            auto *section = new QWidget;
            // The counter goes up with each section built and becomes part of its name, so
            // theme-section-2 can exist only after a second build.
            section->setObjectName(QStringLiteral("theme-section-") + QString::number(++themeSections));
            section->setMinimumHeight(40);
            return section;
        };
        editors.zoomSection = [](double zoom, std::function<void(double)>) {
            auto *section = new QWidget;
            // The name carries the zoom the section was built with: zoom-section-1 at first and
            // zoom-section-1.5 after the change, which shows that the new value reached it.
            section->setObjectName(QStringLiteral("zoom-section-") + QString::number(zoom));
            section->setMinimumHeight(40);
            return section;
        };
    };
    AlertWidgetSettingsEditor &alerts = open(alertsWith({AlertEventKind::twitchCheer}));
    openKind(AlertEventKind::twitchCheer);
    const auto section = [&alerts](const QString &name) { return alerts.findChild<QWidget *>(name); };
    QPointer<QWidget> themeSection = section(QStringLiteral("theme-section-1"));
    ASSERT_NE(themeSection, nullptr);
    QWidget *zoom = section(QStringLiteral("zoom-section-1"));
    ASSERT_NE(zoom, nullptr);
    // The sections and the cards may sit in different parents, where their own y values would not
    // compare. Mapping them to the editor gives one common scale.
    const auto top = [&alerts](QWidget *widget) { return widget->mapTo(&alerts, QPoint()).y(); };
    EXPECT_GT(top(themeSection), top(alerts.textStyleSection())) << "below the alert cards";
    EXPECT_GT(top(zoom), top(themeSection));

    Q_EMIT alerts.playbackCard()->volume()->slider()->changed(0.5);
    settle();
    EXPECT_EQ(section(QStringLiteral("theme-section-1")), themeSection.data()) << "a settings edit keeps the sections";
    EXPECT_EQ(themeSections, 1);

    host->controller().updateZoom(1.5);
    settle();
    // The QPointer turning null shows that the old section was deleted and not merely hidden or
    // left beside the new one.
    EXPECT_EQ(themeSection, nullptr) << "a theme change gives new sections";
    EXPECT_NE(section(QStringLiteral("theme-section-2")), nullptr);
    EXPECT_NE(section(QStringLiteral("zoom-section-1.5")), nullptr);
    EXPECT_EQ(alerts.expandedKind(), AlertEventKind::twitchCheer) << "and the same editor";
}

TEST_F(AlertEditorTest, Screenshots)
{
    // Gives the copy dialog a source from another widget besides the two kinds this one has to
    // offer, so the picture shows both sorts of row.
    facade.add(QStringLiteral("other"), QStringLiteral("alerts"), QStringLiteral("Other alerts"),
               shared(alertsWith({AlertEventKind::youtubeSuperChat})));
    AlertWidgetSettings settings =
        alertsWith({AlertEventKind::tiktokGift, AlertEventKind::twitchCheer, AlertEventKind::kickKicks});
    settings = settings.replaceRule(settings.ruleFor(AlertEventKind::kickKicks).copyWith({.enabled = false}));
    AlertWidgetSettingsEditor &alerts = open(settings, 1280);
    openKind(AlertEventKind::twitchCheer);
    // Both sections start closed, so they are opened here for the picture to show the playback and
    // text style controls.
    click(alerts.playbackSection()->header());
    click(alerts.textStyleSection()->header());
    for (const bool dark : {false, true}) {
        // The theme is switched on the page already shown, so the second round also goes through
        // repainting existing controls and not just through building them dark.
        useDarkTheme(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        const QImage shot = screenshot(alerts, QStringLiteral("alert_editor") + suffix);
        EXPECT_FALSE(shot.isNull());
        click(alerts.addButton());
        ASSERT_NE(dialog(), nullptr);
        screenshot(*host->window(), QStringLiteral("alert_editor_add_dialog") + suffix);
        // Cancelling leaves the draft as it was and the window without an overlay, so the copy
        // button can be clicked next and the dark round starts from the same state as the light
        // one.
        click(inDialog(QStringLiteral("cancel")));
        click(alerts.copyButton());
        ASSERT_NE(inDialog(QStringLiteral("source-2")), nullptr) << "two kinds here, one in the other widget";
        screenshot(*host->window(), QStringLiteral("alert_editor_copy_dialog") + suffix);
        click(inDialog(QStringLiteral("cancel")));
    }
}
