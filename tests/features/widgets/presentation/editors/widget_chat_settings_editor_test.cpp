/*
 * Drives the chat widget settings editor through simulated clicks, key presses and slider signals,
 * and checks what it reports and shows. In the fixture an edit goes from the control to the
 * editor's callback, which records the full new settings in reported and hands them back through
 * showSettings, so the next step acts on a refreshed editor. A parameterized table covers single
 * edits by comparing whole settings JSON; separate tests cover dependent rows, slider bounds,
 * section order and screenshots. One test runs the editor inside the detail page, where an edit
 * reaches the preview first and the store later. Widgets are looked up by object name, so the
 * names in the tests have to match those the editor sets.
 */
#include "../widget_studio_fixture.h"

#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"
#include "features/widgets/presentation/editors/widget_chat_settings_cards.h"
#include "features/widgets/presentation/editors/widget_chat_settings_editor.h"
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "features/widgets/presentation/widgets/widget_segmented_setting.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QLayout>
#include <QPointer>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Clicks at a point in the widget's own coordinates. A negative x, as in the default, selects the
// centre, so a real target point needs x of 0 or more.
void tapChatEditor(QWidget *widget, QPoint at = {-1, -1})
{
    // A fatal assertion returns from this helper alone and the calling test runs on. A lookup that
    // found nothing therefore shows up twice: here, and as a missing report in the caller.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.x() < 0 ? widget->rect().center() : at);
}

// A chat editor over settings that come back to it as the host brings them,
// with every section open.
class ChatEditorFixture : public WidgetStudioFixture {
protected:
    // Replaces the fixture's editor, so widget pointers taken from an earlier build dangle
    // afterwards and have to be looked up again. The reports start from empty, which lets a test
    // count its own edits.
    ChatWidgetSettingsEditor &build(const ChatWidgetSettings &settings, WidgetEditorSharedSections sections = {})
    {
        reported.clear();
        editor = std::make_unique<ChatWidgetSettingsEditor>(
            theme, texts, settings,
            [this](const ChatWidgetSettings &next) {
                reported.push_back(next);
                // The callback reaches the editor through the member, so a report may arrive only
                // once the assignment above is done. During construction the member would still be
                // null or hold the previous editor.
                editor->showSettings(std::make_shared<const ChatWidgetSettings>(next));
            },
            sections);
        // Controls inside a collapsed section are hidden and have no place to click, so the
        // sections are opened before the size is worked out.
        for (WidgetAdvancedSettingsSection *section :
             {editor->elementsSection(), editor->eventsSection(), editor->flowSection()})
            section->setExpanded(true);
        fit();
        return *editor;
    }
    // Gives the editor a fixed width and then the height its layout needs at that width, so that
    // the content is laid out in full and clicks land on the controls meant. Call it again after
    // building an editor by hand.
    void fit()
    {
        editor->setFixedWidth(640);
        editor->show();
        settle();
        // A layout without height-for-width answers -1 here, and the size hint is used instead.
        editor->setFixedHeight(editor->layout()->totalHeightForWidth(640) > 0
                                   ? editor->layout()->totalHeightForWidth(640)
                                   : editor->sizeHint().height());
        settle();
    }
    template <typename T>
    T *find(const QString &name) const
    {
        return editor->findChild<T *>(name);
    }
    // Finds a setting row by its caption key, which doubles as its object name, and returns the
    // switch in it, or null if there is no such row.
    LumoraSwitch *switchOf(const char *captionKey) const
    {
        auto *row = find<WidgetSettingRow>(QString::fromLatin1(captionKey));
        // The cast is unchecked: the key must name a row whose control really is a LumoraSwitch.
        return row ? static_cast<LumoraSwitch *>(row->control()) : nullptr;
    }
    // Needs at least one report, since back() on an empty vector is undefined. Assert the size of
    // reported first.
    const ChatWidgetSettings &last() const { return reported.back(); }

    std::unique_ptr<ChatWidgetSettingsEditor> editor;
    std::vector<ChatWidgetSettings> reported;
};

// The way an edit is made. It decides how the target of a case is looked up and whether its
// position is read at all: segment and drag use it, the others ignore it.
enum class ChatEdit { toggle, platform, segment, plus, minus, drag };

// One row of the edit table: the settings to start from, one action, and the difference it must
// make.
struct ChatEditCase {
    const char *name;
    // Applied over the default settings; an empty value starts from the defaults.
    ChatWidgetSettings::Changes start;
    ChatEdit edit;
    // A caption key for toggle, and the object name of the checkbox, segmented setting or slider
    // setting for the other edits.
    const char *target;
    double position; // the segment index or the drag position
    const char *expected; // what changes in the settings JSON
};

class ChatEditorEditTest : public ChatEditorFixture, public testing::WithParamInterface<ChatEditCase> {};

} // namespace

// Builds the editor, makes the edit once and compares the complete JSON, so an edit that also
// touches a neighbouring field fails as surely as one that does nothing.
TEST_P(ChatEditorEditTest, AnEditReportsTheSettingsWithThatOneChange)
{
    const ChatEditCase &row = GetParam();
    const ChatWidgetSettings start = ChatWidgetSettings().copyWith(row.start);
    build(start);
    const QString target = QString::fromLatin1(row.target);
    switch (row.edit) {
    case ChatEdit::toggle:
        tapChatEditor(switchOf(row.target));
        break;
    case ChatEdit::platform:
        tapChatEditor(find<LumoraCheckbox>(target));
        break;
    case ChatEdit::segment: {
        LumoraSegmentedControl *control = find<WidgetSegmentedSetting>(target)->control();
        // The segment's rectangle is in the control's coordinates, so the click has to go to the
        // control and not to the setting around it.
        tapChatEditor(control, control->segmentRect(static_cast<int>(row.position)).center().toPoint());
        break;
    }
    case ChatEdit::plus:
        tapChatEditor(find<WidgetStepSliderSetting>(target)->plusButton());
        break;
    case ChatEdit::minus:
        tapChatEditor(find<WidgetStepSliderSetting>(target)->minusButton());
        break;
    case ChatEdit::drag:
        // Emits the slider's signal directly instead of moving the mouse. This gives exact
        // fractions and lets a case send a position past the end of the range, such as 340 for a
        // lifetime that stops at 300.
        Q_EMIT find<WidgetStepSliderSetting>(target)->slider()->changed(row.position);
        break;
    }
    // Exactly one report: none means the control did not react, two means one action was sent
    // twice. It also guards last() below.
    ASSERT_EQ(reported.size(), 1u);
    Json expected = start.toJson();
    // A merge patch overwrites the members it names and leaves the rest. Arrays are replaced
    // whole, which is why the platform cases spell out the full list that remains.
    expected.merge_patch(parseJson(QByteArray(row.expected)));
    EXPECT_EQ(last().toJson(), expected);
    // What the editor sends, the store's strict reader takes as it is.
    EXPECT_EQ(ChatWidgetSettings::fromJson(last().toJson()).toJson(), expected);
}

// Cases that start from {} also pin the defaults: one plus gives 31 messages, so the default is
// 30, and one minus gives a top fade of 17, so it is 18. Lifetime moves in steps of 5: dragging to
// 42.4 gives 40, the nearest step, and 340 gives 300. A drag to 0.2 messages gives 1, the lower
// bound. Checking kick beside youtube lists kick first, so the list does not follow the order of
// clicks. The case names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, ChatEditorEditTest,
    testing::Values(
        ChatEditCase{"avatarsOff", {}, ChatEdit::toggle, "widgets.editor.showAvatars", 0, R"({"showAvatars":false})"},
        ChatEditCase{"usernamesOff", {}, ChatEdit::toggle, "ui.showUsernames_51c7a7", 0, R"({"showUsernames":false})"},
        ChatEditCase{"platformIndicatorOff", {}, ChatEdit::toggle, "widgets.editor.showPlatform", 0,
                     R"({"showPlatformIndicator":false})"},
        ChatEditCase{"markerLogo", {}, ChatEdit::segment, "platform-marker", 1, R"({"platformMarkerStyle":"logo"})"},
        ChatEditCase{"markerDot", {.platformMarkerStyle = ChatPlatformMarkerStyle::logo}, ChatEdit::segment,
                     "platform-marker", 0, R"({"platformMarkerStyle":"dot"})"},
        ChatEditCase{"badgesOff", {}, ChatEdit::toggle, "widgets.editor.showBadges", 0, R"({"showBadges":false})"},
        ChatEditCase{"moderatorBadgeOff", {}, ChatEdit::toggle, "widgets.editor.moderatorBadge", 0,
                     R"({"showModeratorBadge":false})"},
        ChatEditCase{"subscriberBadgeOff", {}, ChatEdit::toggle, "widgets.editor.subscriberBadge", 0,
                     R"({"showSubscriberBadge":false})"},
        ChatEditCase{"memberBadgeOff", {}, ChatEdit::toggle, "widgets.editor.memberBadge", 0,
                     R"({"showMemberBadge":false})"},
        ChatEditCase{"vipBadgeOff", {}, ChatEdit::toggle, "widgets.editor.vipBadge", 0, R"({"showVipBadge":false})"},
        ChatEditCase{"broadcasterBadgeOff", {}, ChatEdit::toggle, "widgets.editor.broadcasterBadge", 0,
                     R"({"showBroadcasterBadge":false})"},
        ChatEditCase{"verifiedBadgeOff", {}, ChatEdit::toggle, "widgets.editor.verifiedBadge", 0,
                     R"({"showVerifiedBadge":false})"},
        ChatEditCase{"founderBadgeOff", {}, ChatEdit::toggle, "widgets.editor.founderBadge", 0,
                     R"({"showFounderBadge":false})"},
        ChatEditCase{"otherBadgeOn", {.showOtherBadge = false}, ChatEdit::toggle, "widgets.editor.otherBadge", 0,
                     R"({"showOtherBadge":true})"},
        ChatEditCase{"eventsOff", {}, ChatEdit::toggle, "ui.showStreamEvents_a8c12b", 0, R"({"showEvents":false})"},
        ChatEditCase{"giftsOff", {}, ChatEdit::toggle, "ui.showGifts_8ec659", 0, R"({"showGifts":false})"},
        ChatEditCase{"subscriptionsOff", {}, ChatEdit::toggle, "ui.showSubscriptions_7d30ba", 0,
                     R"({"showSubscriptions":false})"},
        ChatEditCase{"followsOff", {}, ChatEdit::toggle, "ui.showFollows_30e58c", 0, R"({"showFollows":false})"},
        ChatEditCase{"eventLabelsOn", {}, ChatEdit::toggle, "ui.showEventLabels_b7299f", 0,
                     R"({"showEventLabels":true})"},
        ChatEditCase{"giftImagesOff", {}, ChatEdit::toggle, "ui.showGiftImages_12897a", 0,
                     R"({"showGiftImages":false})"},
        ChatEditCase{"layoutStacked", {}, ChatEdit::segment, "message-layout", 0, R"({"messageLayout":"stacked"})"},
        ChatEditCase{"pinCountdownOff", {}, ChatEdit::toggle, "ui.showPinCountdown_bd222c", 0,
                     R"({"showPinCountdown":false})"},
        ChatEditCase{"twitchUnchecked", {}, ChatEdit::platform, "twitch", 0,
                     R"({"platforms":["kick","tiktok","youtube"]})"},
        ChatEditCase{"kickChecked", {.platforms = QList<StreamPlatform>{StreamPlatform::youtube}}, ChatEdit::platform,
                     "kick", 0, R"({"platforms":["kick","youtube"]})"},
        ChatEditCase{"lifetimePlusFromKeep", {}, ChatEdit::plus, "lifetime", 0, R"({"messageLifetimeSeconds":5})"},
        ChatEditCase{"lifetimeMinus", {.messageLifetimeSeconds = 300}, ChatEdit::minus, "lifetime", 0,
                     R"({"messageLifetimeSeconds":295})"},
        ChatEditCase{"lifetimeDragSnapsToFive", {}, ChatEdit::drag, "lifetime", 42.4,
                     R"({"messageLifetimeSeconds":40})"},
        ChatEditCase{"lifetimeDragPastTheEndClamps", {}, ChatEdit::drag, "lifetime", 340,
                     R"({"messageLifetimeSeconds":300})"},
        ChatEditCase{"maximumPlus", {}, ChatEdit::plus, "maximum", 0, R"({"maxVisibleMessages":31})"},
        ChatEditCase{"maximumDragBelowOneClamps", {}, ChatEdit::drag, "maximum", 0.2, R"({"maxVisibleMessages":1})"},
        ChatEditCase{"maximumDragAboveFiftyClamps", {}, ChatEdit::drag, "maximum", 64, R"({"maxVisibleMessages":50})"},
        ChatEditCase{"topFadeMinus", {}, ChatEdit::minus, "top-fade", 0, R"({"topFadePercent":17})"},
        ChatEditCase{"topFadeDragAboveSixtyClamps", {}, ChatEdit::drag, "top-fade", 75, R"({"topFadePercent":60})"}),
    [](const testing::TestParamInfo<ChatEditCase> &testCase) { return std::string(testCase.param.name); });

// At least one platform has to stay checked. The editor keeps this by disabling the last checked
// box, and gives it back as soon as a second platform is on.
TEST_F(ChatEditorFixture, TheLastCheckedPlatformCannotBeUnchecked)
{
    build(ChatWidgetSettings().copyWith({.platforms = QList<StreamPlatform>{StreamPlatform::tiktok}}));
    auto *tiktok = find<LumoraCheckbox>(QStringLiteral("tiktok"));
    auto *youtube = find<LumoraCheckbox>(QStringLiteral("youtube"));
    EXPECT_FALSE(tiktok->isEnabled());
    EXPECT_TRUE(youtube->isEnabled());
    tapChatEditor(tiktok);
    EXPECT_TRUE(reported.empty()) << "a chat without platforms would show nothing";

    // The box's parent also holds the name. A point two pixels in from its bottom right corner
    // misses the box, so this tries the other way to uncheck it.
    tapChatEditor(tiktok->parentWidget(), tiktok->parentWidget()->rect().bottomRight() - QPoint(2, 2));
    EXPECT_TRUE(reported.empty()) << "nor by its name";

    // A click on a platform's name works as a click on its box.
    tapChatEditor(youtube->parentWidget(), youtube->parentWidget()->rect().bottomRight() - QPoint(2, 2));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(last().platforms(), (QList<StreamPlatform>{StreamPlatform::tiktok, StreamPlatform::youtube}));
    EXPECT_TRUE(tiktok->isEnabled());
    EXPECT_TRUE(youtube->isEnabled());
    EXPECT_TRUE(tiktok->value());
    EXPECT_TRUE(youtube->value());
    EXPECT_FALSE(find<LumoraCheckbox>(QStringLiteral("kick"))->value());
}

// The parent switch changes showEvents alone. The rows below it are dimmed and stop reacting but
// keep their values, so switching events on again restores the starting settings exactly.
TEST_F(ChatEditorFixture, StreamEventsOffDimTheEventRowsAndKeepTheirValues)
{
    build(ChatWidgetSettings().copyWith({.showFollows = false}));
    const char *rows[] = {"ui.showGifts_8ec659", "ui.showSubscriptions_7d30ba", "ui.showFollows_30e58c",
                          "ui.showEventLabels_b7299f", "ui.showGiftImages_12897a"};
    // In the order of rows: follows is false from the starting settings, event labels are false by
    // default, and the other three are on.
    const bool values[] = {true, true, false, false, true};
    EXPECT_EQ(editor->eventsSection()->description(), text("ui.chooseWhichLiveActivityAppearsBetweenChat_636080"));

    tapChatEditor(switchOf("ui.showStreamEvents_a8c12b"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(last().showEvents());
    EXPECT_EQ(editor->eventsSection()->description(), text("ui.turnOnShowStreamEventsInChat_ee9c25"));
    for (int index = 0; index < 5; ++index) {
        auto *row = find<WidgetSettingRow>(QString::fromLatin1(rows[index]));
        EXPECT_FALSE(row->isRowEnabled()) << rows[index];
        EXPECT_NEAR(row->drawnOpacity(), 0.56, 1e-6) << rows[index];
        EXPECT_EQ(switchOf(rows[index])->value(), values[index]) << rows[index];
        // Tapped while dimmed. The count after the loop is still 1, so none of the five taps got
        // through.
        tapChatEditor(switchOf(rows[index]));
    }
    EXPECT_EQ(reported.size(), 1u) << "a dimmed row's switch does not react";

    tapChatEditor(switchOf("ui.showStreamEvents_a8c12b"));
    ASSERT_EQ(reported.size(), 2u);
    // Comparing the whole JSON with the starting settings shows that the round trip off and on
    // lost nothing, including the follows switch that was already off.
    EXPECT_EQ(last().toJson(), ChatWidgetSettings().copyWith({.showFollows = false}).toJson());
    EXPECT_EQ(editor->eventsSection()->description(), text("ui.chooseWhichLiveActivityAppearsBetweenChat_636080"));
    for (int index = 0; index < 5; ++index) {
        EXPECT_TRUE(find<WidgetSettingRow>(QString::fromLatin1(rows[index]))->isRowEnabled()) << rows[index];
        EXPECT_EQ(switchOf(rows[index])->value(), values[index]) << rows[index];
    }
}

// Unlike the event rows, which stay visible and dim, the badge rows and the marker style disappear
// with their parent switch. Their stored values must survive this, the VIP badge that starts off
// included.
TEST_F(ChatEditorFixture, ParentSwitchesHideTheirRowsWithoutChangingThem)
{
    build(ChatWidgetSettings().copyWith({.showVipBadge = false}));
    QWidget *badges = editor->elementsCard()->badgeRows();
    EXPECT_TRUE(badges->isVisible());
    // One row for each badge kind: moderator, subscriber, member, VIP, broadcaster, verified,
    // founder and other. A new kind changes this count.
    EXPECT_EQ(badges->findChildren<WidgetSettingRow *>().size(), 8);
    EXPECT_TRUE(editor->elementsCard()->markerStyle()->isVisible());

    tapChatEditor(switchOf("widgets.editor.showBadges"));
    tapChatEditor(switchOf("widgets.editor.showPlatform"));
    EXPECT_FALSE(badges->isVisible());
    EXPECT_FALSE(editor->elementsCard()->markerStyle()->isVisible());
    // Read these before the next tap. That tap appends to reported, which may move its elements
    // and leave a reference into the last one dangling.
    const ChatWidgetSettings::Values &values = last().values();
    EXPECT_FALSE(values.showBadges);
    EXPECT_FALSE(values.showPlatformIndicator);
    EXPECT_FALSE(values.showVipBadge);
    EXPECT_TRUE(values.showModeratorBadge && values.showSubscriberBadge && values.showMemberBadge &&
                values.showBroadcasterBadge && values.showVerifiedBadge && values.showFounderBadge &&
                values.showOtherBadge);
    EXPECT_EQ(values.platformMarkerStyle, ChatPlatformMarkerStyle::dot);

    tapChatEditor(switchOf("widgets.editor.showBadges"));
    EXPECT_TRUE(badges->isVisible());
    // The VIP badge was off before its row was hidden, so it must come back off and not reset to
    // the default.
    EXPECT_FALSE(switchOf("widgets.editor.vipBadge")->value());
}

// Checks the label and both step buttons at the ends of each range and in between. A button is
// disabled where a further step would leave the range.
TEST_F(ChatEditorFixture, TheFlowSlidersShowTheirValuesAndStopAtTheirBounds)
{
    // A starting value and what its slider must show: the label text and whether the minus and
    // plus buttons can be pressed.
    struct Bounds {
        ChatWidgetSettings::Changes start;
        const char *slider;
        QString valueLabel;
        bool minus, plus;
    };
    // The changes are spelled as whole values: built in place inside the row,
    // GCC 12 warns that their optionals may be read uninitialised.
    const Bounds rows[] = {
        {ChatWidgetSettings::Changes{}, "lifetime", text("widgets.editor.keep"), false, true},
        {ChatWidgetSettings::Changes{.messageLifetimeSeconds = 45}, "lifetime", text("widgets.editor.seconds", {{QStringLiteral("value"), QStringLiteral("45")}}), true, true},
        {ChatWidgetSettings::Changes{.messageLifetimeSeconds = 300}, "lifetime", text("widgets.editor.seconds", {{QStringLiteral("value"), QStringLiteral("300")}}), true, false},
        {ChatWidgetSettings::Changes{.maxVisibleMessages = 1}, "maximum", QStringLiteral("1"), false, true},
        {ChatWidgetSettings::Changes{.maxVisibleMessages = 50}, "maximum", QStringLiteral("50"), true, false},
        {ChatWidgetSettings::Changes{}, "top-fade", QStringLiteral("18%"), true, true},
        {ChatWidgetSettings::Changes{.topFadePercent = 0}, "top-fade", QStringLiteral("0%"), false, true},
        {ChatWidgetSettings::Changes{.topFadePercent = 60}, "top-fade", QStringLiteral("60%"), true, false},
    };
    // Each round builds a new editor, so the slider is looked up inside the loop.
    for (const Bounds &row : rows) {
        build(ChatWidgetSettings().copyWith(row.start));
        auto *slider = find<WidgetStepSliderSetting>(QString::fromLatin1(row.slider));
        EXPECT_EQ(slider->valueLabel(), row.valueLabel) << row.slider;
        EXPECT_EQ(slider->minusButton()->isEnabled(), row.minus) << row.slider << " " << row.valueLabel.toStdString();
        EXPECT_EQ(slider->plusButton()->isEnabled(), row.plus) << row.slider << " " << row.valueLabel.toStdString();
    }
    // The rows above compare one translated text with another and would also pass if both sides
    // were wrong alike. These two lines pin the actual English words.
    EXPECT_EQ(text("widgets.editor.keep"), QStringLiteral("Keep"));
    EXPECT_EQ(text("widgets.editor.seconds", {{QStringLiteral("value"), QStringLiteral("45")}}), QStringLiteral("45 s"));

    // A press shows the new value in place: the next press goes on from it.
    build(ChatWidgetSettings().copyWith({.messageLifetimeSeconds = 290}));
    // The pointer stays valid through both presses because the settings are shown in the same
    // editor. The lifetime goes from 290 to 295 to 300, and there the plus button turns off.
    auto *lifetime = find<WidgetStepSliderSetting>(QStringLiteral("lifetime"));
    tapChatEditor(lifetime->plusButton());
    EXPECT_EQ(lifetime->valueLabel(), QStringLiteral("295 s"));
    tapChatEditor(lifetime->plusButton());
    EXPECT_FALSE(lifetime->plusButton()->isEnabled());
    EXPECT_EQ(lifetime->slider()->value(), 300.0);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(last().messageLifetimeSeconds(), 300);
}

// Builds the editor by hand, since build() opens every section and would hide which ones start
// open: chat elements does, events and flow do not.
TEST_F(ChatEditorFixture, TheSectionsStandInOrderAndKeepTheirStateAcrossEdits)
{
    // Plain widgets stand in for the sections shared between editors. Once in the group's layout
    // they belong to its widget and are deleted with it, so the test does not free them.
    auto *themeSection = new QWidget;
    auto *zoomSection = new QWidget;
    auto *appearance = new QWidget;
    editor = std::make_unique<ChatWidgetSettingsEditor>(
        theme, texts, ChatWidgetSettings(),
        [this](const ChatWidgetSettings &next) {
            reported.push_back(next);
            editor->showSettings(std::make_shared<const ChatWidgetSettings>(next));
        },
        WidgetEditorSharedSections{themeSection, zoomSection, appearance});
    auto *group = editor->findChild<WidgetEditorGroup *>();
    ASSERT_NE(group, nullptr);
    QList<QWidget *> order;
    // A spacer or nested layout gives null here, so the comparison below also fails if something
    // other than a widget slips in between the sections.
    for (int index = 0; index < group->layout()->count(); ++index)
        order.append(group->layout()->itemAt(index)->widget());
    EXPECT_EQ(order, (QList<QWidget *>{editor->contentCard(), themeSection, zoomSection, editor->elementsSection(),
                                       editor->messagesCard(), editor->eventsSection(), editor->flowSection(),
                                       appearance}));
    EXPECT_TRUE(editor->elementsSection()->isExpanded());
    EXPECT_FALSE(editor->eventsSection()->isExpanded());
    EXPECT_FALSE(editor->flowSection()->isExpanded());
    EXPECT_EQ(editor->elementsSection()->title(), text("widgets.editor.chatElements"));
    EXPECT_EQ(editor->elementsSection()->description(), text("widgets.editor.chatElementsDescription"));
    EXPECT_EQ(editor->flowSection()->title(), text("ui.messageFlow_739040"));
    EXPECT_EQ(editor->flowSection()->description(), text("ui.controlMessageLifetimeVisibleCountAndBehavior_1311cc"));
    EXPECT_EQ(editor->eventsSection()->title(), text("ui.streamEvents_2c0444"));

    // The editor has to be shown before visibility means anything: isVisible() is false for a
    // child of a hidden parent, whatever state its section is in.
    fit();
    EXPECT_FALSE(editor->flowCard()->isVisible());
    // One section is opened by a click on its header and the other closed by a call to toggle().
    // Both now differ from their initial state, so a reset during the edit below would be noticed.
    tapChatEditor(editor->flowSection()->header());
    editor->elementsSection()->toggle();
    EXPECT_TRUE(editor->flowSection()->isExpanded());
    EXPECT_TRUE(editor->flowCard()->isVisible());
    EXPECT_FALSE(editor->elementsCard()->isVisible());
    EXPECT_DOUBLE_EQ(editor->flowSection()->chevronRotation(), 180.0);

    tapChatEditor(editor->messagesCard()->layoutChoice()->control(),
        editor->messagesCard()->layoutChoice()->control()->segmentRect(0).center().toPoint());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(editor->flowSection()->isExpanded()) << "an edit keeps what the streamer opened";
    EXPECT_FALSE(editor->elementsSection()->isExpanded());
    EXPECT_EQ(editor->messagesCard()->explanation()->text(), text("ui.messageTextStartsOnItsOwnLine_1ced25"));
    EXPECT_EQ(editor->messagesCard()->layoutChoice()->control()->value().toString(), QStringLiteral("stacked"));
    // False says that the settings are of a class this editor cannot show, which leaves it to the
    // caller to make another editor.
    EXPECT_FALSE(editor->showSettings(std::make_shared<const TickerWidgetSettings>(QStringLiteral("other"))))
        << "another class is built anew";
}

// Follows edits through the real host: the preview draft changes with the first edit, while the
// store gets a single update holding both once time has passed.
TEST_F(WidgetStudioFixture, AChatEditInTheDetailPageReachesThePreviewAndShowsTheFadeGuide)
{
    facade.add(QStringLiteral("w1"), QStringLiteral("chat"), QStringLiteral("Chat"));
    WidgetStudioContext studio = context();
    studio.editors = makeLumoraWidgetDetailEditors(studio);
    WidgetDetailHost host(studio, facade, *facade.findById(QStringLiteral("w1")), [] {});
    host.resize(1280, 1400);
    host.show();
    settle();
    // A QPointer turns null when the editor is deleted. If the host built a new one, the
    // comparison below would fail instead of the test reading freed memory.
    QPointer<ChatWidgetSettingsEditor> editor = host.findChild<ChatWidgetSettingsEditor *>();
    ASSERT_FALSE(editor.isNull());
    editor->flowSection()->setExpanded(true);
    settle();

    // One press takes the top fade from its default of 18 to 19, the value then expected in the
    // label, the preview draft and the store.
    tapChatEditor(editor->flowCard()->topFade()->plusButton());
    settle();
    EXPECT_EQ(host.findChild<ChatWidgetSettingsEditor *>(), editor.data()) << "shown in place, not built anew";
    EXPECT_TRUE(editor->flowSection()->isExpanded());
    EXPECT_EQ(editor->flowCard()->topFade()->valueLabel(), QStringLiteral("19%"));
    EXPECT_TRUE(host.controller().isFadeGuideVisible());
    ASSERT_NE(facade.lastPreview, nullptr);
    ASSERT_NE(settingsAs<ChatWidgetSettings>(facade.lastPreview->draftSettings), nullptr);
    EXPECT_EQ(settingsAs<ChatWidgetSettings>(facade.lastPreview->draftSettings)->values().topFadePercent, 19);

    // The second edit comes before any time is advanced, so it joins the first in one pending
    // update. The first box is YouTube's, as the check on the stored platforms shows.
    tapChatEditor(editor->contentCard()->platformBoxes().at(0));
    advance(300ms);
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 1) << "the two edits are stored once";
    // settingsAs gives null for settings of another class, hence the assertion before the values
    // are read.
    const auto *stored = settingsAs<ChatWidgetSettings>(facade.findById(QStringLiteral("w1"))->settings());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->values().topFadePercent, 19);
    EXPECT_FALSE(stored->platforms().contains(StreamPlatform::youtube));
    // The guide is tied to the recent fade edit and must go away by itself, without a further
    // edit.
    advance(1s);
    EXPECT_FALSE(host.controller().isFadeGuideVisible());
    EXPECT_FALSE(screenshot(host, QStringLiteral("chat-detail-page-light")).isNull());
}

// Renders the editor in both themes. Events are off so that the dimmed rows appear in the image,
// and a lifetime of 45 gives a label in seconds rather than the word for keeping messages.
TEST_F(ChatEditorFixture, ScreenshotsOfTheChatEditor)
{
    for (const bool dark : {false, true}) {
        // Set before build(), so the editor is constructed under the theme it is pictured in.
        useDarkTheme(dark);
        build(ChatWidgetSettings().copyWith({.showEvents = false, .messageLifetimeSeconds = 45}));
        const QImage image = screenshot(*editor, dark ? QStringLiteral("chat-editor-dark")
                                                      : QStringLiteral("chat-editor-light"));
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.height(), image.width()) << "every section open";
    }
}

// Runs the same open and close steps on the full card and the compact form. With no options given,
// the card falls back to its own title and description.
TEST_F(WidgetStudioFixture, ACollapsibleSectionOpensFromItsHeaderInEitherForm)
{
    WidgetAdvancedSettingsSection card(theme, texts, new QWidget, {});
    EXPECT_EQ(card.title(), text("ui.advancedAppearance_58739a"));
    EXPECT_EQ(card.description(), text("ui.optionalFineTuneTypographyColorsSpacingAnimation_3f0266"));
    WidgetAdvancedSettingsSection compact(theme, texts, new QWidget,
                                          {.title = QStringLiteral("Typography"), .compact = true});
    EXPECT_TRUE(compact.description().isEmpty()) << "the compact form has no description";
    for (WidgetAdvancedSettingsSection *section : {&card, &compact}) {
        section->resize(480, 200);
        section->show();
        settle();
        EXPECT_FALSE(section->isExpanded());
        EXPECT_FALSE(section->content()->isVisible());
        tapChatEditor(section->header());
        EXPECT_TRUE(section->isExpanded());
        EXPECT_TRUE(section->content()->isVisible());
        EXPECT_DOUBLE_EQ(section->chevronRotation(), 180.0);
        // Space closes what the click opened, so the header has to work from the keyboard as well
        // as the mouse.
        QTest::keyClick(section->header(), Qt::Key_Space);
        EXPECT_FALSE(section->isExpanded());
        EXPECT_FALSE(section->content()->isVisible());
        EXPECT_DOUBLE_EQ(section->chevronRotation(), 0.0);
    }
}
