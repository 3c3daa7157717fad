/*
 * Runs WidgetsScreen against the fixture's scripted facade and dialogs, and reads the outcome from
 * child widgets found by object name, from the facade's instances and from the toast and clipboard
 * records. A test sets up facade and dialog state first, then builds the screen with show(), acts
 * through a click or an awaited screen task, and settles before it looks. State changed on the
 * facade after show() reaches the widgets through refresh() or a second show(). The parameterised
 * tests at the end repeat the port notice and the runtime card in light and dark and write
 * screenshots.
 */
#include "widget_studio_fixture.h"

#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/pages/widgets_page.h"
#include "features/widgets/presentation/widgets/empty_widgets_state.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_instance_card.h"
#include "features/widgets/presentation/widgets/widgets_grid.h"
#include "features/widgets/presentation/widgets_screen.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QTest>

namespace {

// Holds the screen under test and the helpers that drive it. The facade, dialogs, texts and theme
// come from the fixture and outlast a single screen, so a test can rebuild the screen over the
// same data.
class WidgetsScreenTest : public WidgetStudioFixture {
protected:
    // Each call builds a new screen over the current facade state and frees the one before it. The
    // returned reference and child pointers found earlier dangle after the next show() or
    // screen.reset(), so look widgets up again.
    WidgetsScreen &show(int width = 1180, int height = 900)
    {
        // The new screen is constructed before the assignment destroys the old one, so for a
        // moment both exist on the same facade. Tests that must not have that call screen.reset()
        // first.
        screen = std::make_unique<WidgetsScreen>(context(), facade);
        screen->resize(width, height);
        screen->show();
        settle();
        return *screen;
    }
    // Searches the whole child tree by object name and type, and gives null when nothing matches;
    // tests use that null to prove a widget is absent. Needs a screen, so show() comes first.
    template <typename T>
    T *find(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    static void click(QWidget *widget)
    {
        // A failed ASSERT returns from this helper alone; the calling test carries on, and its
        // later expectations fail as well.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    // A missing parent or label gives an empty string, so a comparison with real text fails
    // instead of crashing. It can't tell a missing label from an empty one.
    QString textOf(QWidget *parent, const QString &name) const
    {
        auto *label = parent ? parent->findChild<LumoraText *>(name) : nullptr;
        return label ? label->text() : QString();
    }

    // Owned here rather than by a test body, so that a test can destroy the screen halfway through
    // a running task with reset().
    std::unique_ptr<WidgetsScreen> screen;
};

} // namespace

TEST_F(WidgetsScreenTest, WithoutInstancesTheEmptyStateAndTheHeaderBothAdd)
{
    dialogs.widgetType = QStringLiteral("ticker");
    show();
    ASSERT_NE(find<EmptyWidgetsState>(QStringLiteral("widgets-empty")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("runtime-chip")), nullptr);
    click(find<LumoraButton>(QStringLiteral("empty-add")));
    ASSERT_EQ(facade.instances().size(), 1);
    EXPECT_EQ(facade.instances()[0].name(), QStringLiteral("Ticker"));
    EXPECT_EQ(screen->openedInstanceId(), facade.instances()[0].id()) << "a new widget opens at once";
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success), QStringList{text("widgets.feedback.created")});

    // The new widget's detail view is open at this point; closing it brings back the list with the
    // header's add button.
    screen->detailHost()->close();
    settle();
    // With no type set the catalog is answered as dismissed. It is still asked, hence a count of 2
    // below: once from the empty state and once from the header.
    dialogs.widgetType.reset();
    click(find<LumoraButton>(QStringLiteral("add-widget")));
    EXPECT_EQ(dialogs.asked.count(QStringLiteral("catalog")), 2);
    EXPECT_EQ(facade.instances().size(), 1) << "a dismissed catalog adds nothing";
}

TEST_F(WidgetsScreenTest, ARuntimeThatIsDownShowsItsChipAndCardUntilItRuns)
{
    facade.add(QStringLiteral("c1"), QStringLiteral("chat"));
    // No tried range is given, so the card speaks of the single port 17816 and builds its address
    // from host and port.
    facade.status = {.running = false, .host = QStringLiteral("127.0.0.1"), .port = 17816,
                     .error = QStringLiteral("portUnavailable"), .savedAddressPort = {}, .widgetsOnSavedPort = {}, .triedPorts = {}, .unreachedAddressPorts = {}};
    show();
    EXPECT_NE(find<LumoraChip>(QStringLiteral("runtime-chip")), nullptr);
    QWidget *card = find<QWidget>(QStringLiteral("widget-runtime-status"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(card, QStringLiteral("widget-runtime-address")), QStringLiteral("127.0.0.1:17816"));
    EXPECT_TRUE(textOf(card, QStringLiteral("widget-runtime-description")).contains(QStringLiteral("17816")));
    EXPECT_EQ(textOf(card, QStringLiteral("widget-runtime-state")), text("widgets.runtime.unavailable"));

    // Every port of the range taken: the card names the range, not one port.
    facade.status.triedPorts = std::pair<int, int>(17816, 17831);
    screen->refresh();
    settle();
    // Looked up again after the refresh, since a rebuilt card would leave the earlier pointer
    // dangling.
    card = find<QWidget>(QStringLiteral("widget-runtime-status"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(card, QStringLiteral("widget-runtime-description")),
              text("widgets.runtime.noPortFree",
                   {{QStringLiteral("first"), QStringLiteral("17816")}, {QStringLiteral("last"), QStringLiteral("17831")}}));
    // The comparison above takes both sides from the same translation and would still pass if that
    // text had lost its placeholder. Looking for the number itself catches that.
    EXPECT_TRUE(textOf(card, QStringLiteral("widget-runtime-description")).contains(QStringLiteral("17831")));

    // The range in triedPorts stays set on purpose of the check: a running runtime without an
    // error must hide chip and card regardless of it.
    facade.status.running = true;
    facade.status.error.reset();
    screen->refresh();
    settle();
    EXPECT_EQ(find<QWidget>(QStringLiteral("runtime-chip")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("widget-runtime-status")), nullptr);
}

TEST_F(WidgetsScreenTest, ARuntimeOnAnotherPortThanTheSavedAddressesSaysSoUntilItIsBack)
{
    // The runtime is up on 17817 while copied addresses carry 17816. That is no failure, so the
    // notice is expected in place of the chip and the status card.
    facade.status = {.running = true, .host = QStringLiteral("127.0.0.1"), .port = 17817, .error = {},
                     .savedAddressPort = 17816, .widgetsOnSavedPort = {}, .triedPorts = {}, .unreachedAddressPorts = {17816}};
    show();
    EXPECT_EQ(find<QWidget>(QStringLiteral("widget-runtime-port-notice")), nullptr)
        << "without widgets no address was ever copied";

    // The status is unchanged; the added widget alone makes the notice appear on the rebuilt
    // screen.
    facade.add(QStringLiteral("c1"), QStringLiteral("chat"));
    show();
    QWidget *notice = find<QWidget>(QStringLiteral("widget-runtime-port-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("runtime-chip")), nullptr) << "the runtime runs";
    EXPECT_EQ(find<QWidget>(QStringLiteral("widget-runtime-status")), nullptr);
    // "saved" is the port in the copied addresses and "port" the one served now. Swapping them
    // would still give a fluent sentence with the wrong advice.
    const QHash<QString, QString> ports{{QStringLiteral("saved"), QStringLiteral("17816")},
                                        {QStringLiteral("port"), QStringLiteral("17817")}};
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-title")), text("widgets.runtime.portMovedTitle"));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-state")), text("widgets.runtime.portMovedState", ports));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-address")), QStringLiteral("127.0.0.1:17817"));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-reason")), text("widgets.runtime.portMovedReason", ports));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-action")), text("widgets.runtime.portMovedAction", ports));
    // Checks the saved port's digits in the shown text, which the comparisons above can't prove
    // when a translation drops its placeholder.
    for (const char *name : {"widget-runtime-port-state", "widget-runtime-port-reason", "widget-runtime-port-action"}) {
        const QString shown = textOf(notice, QString::fromLatin1(name));
        EXPECT_TRUE(shown.contains(QStringLiteral("17816"))) << name << ": " << shown.toStdString();
    }

    EXPECT_EQ(find<QWidget>(QStringLiteral("widget-runtime-port-pending")), nullptr)
        << "no widget named before the host has read them";

    // Two widgets' addresses still carry the saved port: the notice names
    // them, each set apart, in a list the language words.
    facade.status.widgetsOnSavedPort = {QStringLiteral("Gift alerts"), QStringLiteral("Top {port} likers")};
    screen->refresh();
    settle();
    notice = find<QWidget>(QStringLiteral("widget-runtime-port-notice"));
    ASSERT_NE(notice, nullptr);
    QHash<QString, QString> pending = ports;
    // U+2068 and U+2069 isolate the direction of each name, so a right-to-left name can't reorder
    // the sentence around it. The second name contains "{port}", which a second round of
    // substitution would turn into "Top 17817 likers".
    pending.insert(QStringLiteral("widgets"), QStringLiteral("\u2068Gift alerts\u2069 and \u2068Top {port} likers\u2069"));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-pending")),
              text("widgets.runtime.portMovedPending", pending));
    EXPECT_TRUE(textOf(notice, QStringLiteral("widget-runtime-port-pending")).contains(QStringLiteral("Top {port} likers")))
        << "a name is data, never a placeholder";

    // Back on the saved port, one widget's copy from an earlier run carries
    // a port another program holds now, and another's a second one: the
    // notice names both ports, in a list the language words.
    facade.status.port = 17816;
    // With no saved port reported any more, the unreached ports are what keeps the notice up.
    facade.status.savedAddressPort.reset();
    facade.status.unreachedAddressPorts = {17817, 17818};
    screen->refresh();
    settle();
    notice = find<QWidget>(QStringLiteral("widget-runtime-port-notice"));
    ASSERT_NE(notice, nullptr) << "a copied address this run does not reach is told while the saved port is served";
    // The roles turn round here: "saved" now holds the joined list of unreached ports, and "port"
    // is 17816, the one served again.
    const QHash<QString, QString> others{{QStringLiteral("saved"), QStringLiteral("17817 and 17818")},
                                         {QStringLiteral("port"), QStringLiteral("17816")}};
    // Several ports take the plural texts.
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-reason")),
              text("ui.otherProgramsWereUsingPortsWhen_91d76f", others));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-action")),
              text("ui.copyTheWidgetAddressesAgainAnd_78396f", others));
    QHash<QString, QString> othersPending = others;
    // widgetsOnSavedPort has not changed since the step before, so the same isolated names are
    // expected in the plural text.
    othersPending.insert(QStringLiteral("widgets"), pending.value(QStringLiteral("widgets")));
    EXPECT_EQ(textOf(notice, QStringLiteral("widget-runtime-port-pending")),
              text("ui.lumoraKeepsPortsForYourBrowser_624d05", othersPending));
    for (const char *name : {"widget-runtime-port-reason", "widget-runtime-port-action", "widget-runtime-port-pending"})
        EXPECT_TRUE(textOf(notice, QString::fromLatin1(name)).contains(QStringLiteral("ports 17817 and 17818"))) << name;
    // In Russian too: "порты … занимали", never "порт 17817 и 17818 занимала".
    texts.load(QStringLiteral("ru"));
    // Builds the screen anew so that its labels are made with the Russian texts; the status stays
    // as it was.
    show();
    notice = find<QWidget>(QStringLiteral("widget-runtime-port-notice"));
    ASSERT_NE(notice, nullptr);
    const QString russian = textOf(notice, QStringLiteral("widget-runtime-port-reason"));
    EXPECT_TRUE(russian.contains(QStringLiteral("порты 17817 и 17818 занимали"))) << russian.toStdString();
    EXPECT_TRUE(textOf(notice, QStringLiteral("widget-runtime-port-action")).contains(QStringLiteral("порты 17817 и 17818")));
    EXPECT_TRUE(textOf(notice, QStringLiteral("widget-runtime-port-pending")).contains(QStringLiteral("порты 17817 и 17818")));
    texts.load(QStringLiteral("en"));

    // Every copied address reaches this run: nothing to tell.
    facade.status.widgetsOnSavedPort.clear();
    // The saved port was already reset, so with this list empty no reason for the notice remains,
    // although the widget itself is still there.
    facade.status.unreachedAddressPorts.clear();
    screen->refresh();
    settle();
    EXPECT_EQ(find<QWidget>(QStringLiteral("widget-runtime-port-notice")), nullptr);
}

TEST_F(WidgetsScreenTest, TheGridHasOneToThreeColumnsByWidth)
{
    // The limits fit cards at least 300 wide with gaps of 16: two need 2 * 300 + 16 = 616 and
    // three need 3 * 300 + 2 * 16 = 932. One pixel less drops a column.
    for (const auto &[width, columns] : {std::pair{615, 1}, std::pair{616, 2}, std::pair{931, 2}, std::pair{932, 3}})
        EXPECT_EQ(WidgetsGrid::columnsFor(width), columns) << width;
    for (int index = 0; index < 4; ++index)
        facade.add(QStringLiteral("t%1").arg(index), QStringLiteral("ticker"));
    show();
    auto *grid = screen->findChild<WidgetsGrid *>();
    ASSERT_NE(grid, nullptr);
    // Sized directly, so the geometry below does not depend on the margins the screen puts around
    // the grid.
    grid->resize(932, grid->heightForWidth(932));
    settle();
    // Gives (932 - 32) / 3 = 300. The third card then starts at x = 632, and the fourth wraps to
    // the second row at y = 160 + 16 = 176.
    const int cardWidth = (932 - 2 * 16) / 3;
    EXPECT_EQ(grid->cards()[2]->geometry(), QRect(2 * (cardWidth + 16), 0, cardWidth, 160));
    EXPECT_EQ(grid->cards()[3]->geometry(), QRect(0, 176, cardWidth, 160));
    // Two rows of 160 and one gap of 16; there is no gap below the last row.
    EXPECT_EQ(grid->height(), 336);
}

TEST_F(WidgetsScreenTest, AnInstanceOfAVanishedKindCannotOpenButKeepsItsMenuWithoutDuplicate)
{
    // "retired" stands for a stored kind the application does not know; the instance must still be
    // listed so that the user can deal with it.
    facade.add(QStringLiteral("old"), QStringLiteral("retired"), QStringLiteral("Old widget"));
    show();
    auto *card = find<WidgetInstanceCard>(QStringLiteral("widget-old"));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isAvailable());
    EXPECT_EQ(textOf(card, QStringLiteral("kind")), text("widgets.types.unsupported.name"));
    EXPECT_EQ(textOf(card, QStringLiteral("description")), text("ui.thisWidgetTypeIsNoLongerAvailable_45bf43"));
    EXPECT_EQ(card->findChild<LumoraText *>(QStringLiteral("kind"))->textColor(), theme.palette().danger);
    click(card);
    EXPECT_EQ(screen->openedInstanceId(), std::nullopt);

    // The scripted dialog answers "duplicate" even though it is told the kind is unavailable. The
    // screen itself therefore has to refuse the action, not just leave it out of the menu.
    dialogs.action = QStringLiteral("duplicate");
    click(card->findChild<LumoraIconButton *>(QStringLiteral("more")));
    EXPECT_EQ(dialogs.lastAvailable, false);
    EXPECT_EQ(facade.count(QStringLiteral("duplicate")), 0);
}

TEST_F(WidgetsScreenTest, ANewAlertsWidgetTakesTheAccentColourOnEveryRule)
{
    // A pure red accent makes the byte order visible: "#FF0000FF" is opaque red with alpha last,
    // while the same digits with alpha first would be blue.
    theme.setTheme(LumoraTheme::light(QColor(255, 0, 0)));
    dialogs.widgetType = QStringLiteral("alerts");
    show();
    // Calls the task directly and waits for it, as adding continues after the widget exists: the
    // rules still have to be written before the detail view opens.
    awaitTask(screen->addWidget());
    settle();
    ASSERT_EQ(facade.instances().size(), 1);
    const auto *alerts = settingsAs<AlertWidgetSettings>(facade.instances()[0].settings());
    ASSERT_NE(alerts, nullptr);
    ASSERT_EQ(alerts->rules().size(), 16);
    for (const AlertRuleSettings &rule : alerts->rules())
        EXPECT_EQ(rule.accentColor, QStringLiteral("#FF0000FF"));
    EXPECT_EQ(screen->openedInstanceId(), facade.instances()[0].id());

    screen->detailHost()->close();
    settle();
    // Creating still succeeds and only the write of the colours fails. The widget is kept, but it
    // is not opened and an error toast tells of the failure.
    facade.failing.insert(QStringLiteral("updateSettings"));
    awaitTask(screen->addWidget());
    settle();
    EXPECT_EQ(facade.instances().size(), 2) << "the new widget stays with its default colours";
    EXPECT_EQ(screen->openedInstanceId(), std::nullopt);
    EXPECT_EQ(toastLog.messages(LumoraToastTone::error), QStringList{text("widgets.feedback.error")});
}

TEST_F(WidgetsScreenTest, InstanceActionsRunThroughTheFacadeWithTheirToasts)
{
    facade.add(QStringLiteral("c1"), QStringLiteral("chat"), QStringLiteral("Main chat"));
    show();
    dialogs.action = QStringLiteral("copy");
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    ASSERT_EQ(clipboard.size(), 1);
    // Checks just the part of the address that ties it to this instance.
    EXPECT_TRUE(clipboard[0].contains(QStringLiteral("instance=c1")));

    // Stays false for the rest of the test; the actions that follow don't ask for a widget address
    // and must work without it.
    facade.widgetWebConfigured = false;
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    EXPECT_EQ(toastLog.messages(LumoraToastTone::error), QStringList{text("widgets.feedback.widgetWebNotConfigured")});

    dialogs.action = QStringLiteral("rename");
    // The padding must be trimmed before the name reaches the facade; the copy made next takes its
    // name from the trimmed one.
    dialogs.name = QStringLiteral("  Stream chat  ");
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    EXPECT_EQ(facade.findById(QStringLiteral("c1"))->name(), QStringLiteral("Stream chat"));

    dialogs.action = QStringLiteral("duplicate");
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    EXPECT_EQ(facade.instances().size(), 2);
    EXPECT_EQ(facade.instances()[1].name(), QStringLiteral("Stream chat copy"));
    EXPECT_EQ(screen->openedInstanceId(), std::nullopt) << "the list stays after a duplicate";

    dialogs.action = QStringLiteral("delete");
    // Declining the confirmation must leave both instances in place; the same action is then
    // repeated with consent.
    dialogs.confirmed = false;
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    EXPECT_EQ(facade.instances().size(), 2);
    ASSERT_TRUE(dialogs.lastConfirmation);
    EXPECT_EQ(dialogs.lastConfirmation->icon, QStringLiteral("assets/svg/trash.svg"));
    dialogs.confirmed = true;
    awaitTask(screen->showInstanceActions(QStringLiteral("c1")));
    EXPECT_FALSE(facade.findById(QStringLiteral("c1")));
    // Six actions ran and four succeeded. The failed copy shows up among the error toasts, and the
    // declined delete leaves no success toast.
    EXPECT_EQ(toastLog.messages(LumoraToastTone::success),
              (QStringList{text("widgets.feedback.copied"), text("widgets.feedback.renamed"),
                           text("widgets.feedback.duplicated"), text("widgets.feedback.deleted")}));
}

TEST_F(WidgetsScreenTest, AnOpenedInstanceThatVanishesGivesTheListBack)
{
    facade.add(QStringLiteral("c1"), QStringLiteral("chat"));
    show();
    click(find<WidgetInstanceCard>(QStringLiteral("widget-c1")));
    ASSERT_NE(screen->detailHost(), nullptr);
    EXPECT_EQ(screen->detailHost()->objectName(), QStringLiteral("widget-detail-c1"));
    // The next two checks must run before settle(): the list is back immediately, while the opened
    // id is still "c1" until the pending work has run.
    facade.drop(QStringLiteral("c1"));
    EXPECT_NE(screen->page(), nullptr) << "the list is shown at once";
    EXPECT_EQ(screen->openedInstanceId(), QStringLiteral("c1"));
    settle();
    EXPECT_EQ(screen->openedInstanceId(), std::nullopt) << "and the opened id is cleared after that frame";
}

TEST_F(WidgetsScreenTest, NoToastOnceTheSectionIsGone)
{
    facade.add(QStringLiteral("c1"), QStringLiteral("chat"));
    show();
    dialogs.action = QStringLiteral("copy");
    // Makes the address request wait until release(), which gives the test a point at which the
    // copy is suspended halfway.
    facade.hold(QStringLiteral("browserSourceUrl"));
    QCoro::Task<void> copying = screen->showInstanceActions(QStringLiteral("c1"));
    // Lets the task get as far as the held request before the screen goes away.
    settle();
    // The suspended task outlives its screen here. When it resumes it must notice that and touch
    // neither the toasts nor the clipboard.
    screen.reset();
    facade.release(QStringLiteral("browserSourceUrl"));
    // Waits for the resumed task to end, otherwise the empty lists below would prove nothing. The
    // task is moved because it can't be copied.
    awaitTask(std::move(copying));
    EXPECT_TRUE(toastLog.all().isEmpty());
    EXPECT_TRUE(clipboard.isEmpty());
}

namespace {

// The port notice above the cards in English, Russian and Japanese at
// 1280 x 720, light and dark, written to build/artifacts/widgets/.
class WidgetsPortNoticeScreenshotTest : public WidgetsScreenTest, public testing::WithParamInterface<bool> {};

} // namespace

TEST_P(WidgetsPortNoticeScreenshotTest, WritesTheNoticeInEachLanguageWithNoLabelCut)
{
    const bool dark = GetParam();
    // Set before the first show(), so each screen of the loop is built in the look being tested.
    useDarkTheme(dark);
    facade.add(QStringLiteral("chat"), QStringLiteral("chat"), QStringLiteral("Main chat"));
    facade.add(QStringLiteral("alerts"), QStringLiteral("alerts"), QStringLiteral("Gift alerts"));
    facade.add(QStringLiteral("likers"), QStringLiteral("topLikers"), QStringLiteral("Top Likers"));
    facade.status = {.running = true, .host = QStringLiteral("127.0.0.1"), .port = 17817, .error = {},
                     .savedAddressPort = 17816,
                     .widgetsOnSavedPort = {QStringLiteral("Gift alerts"), QStringLiteral("Top Likers")},
                     .triedPorts = {}, .unreachedAddressPorts = {17816}};
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
        texts.load(language);
        WidgetsScreen &section = show(1280, 720);
        QWidget *notice = find<QWidget>(QStringLiteral("widget-runtime-port-notice"));
        ASSERT_NE(notice, nullptr);
        // Maps the notice's bottom edge into the section's coordinates; between 0 and 720 it lies
        // within the window height.
        EXPECT_GE(notice->mapTo(&section, QPoint(0, notice->height())).y(), 0);
        EXPECT_LE(notice->mapTo(&section, QPoint(0, notice->height())).y(), 720) << "the notice fits the first screen";
        // Language and look are both part of the name, so the six images of this test don't
        // overwrite one another.
        const QImage image =
            screenshot(section, QStringLiteral("widgets_port_notice_%1_%2").arg(language, QLatin1String(dark ? "dark" : "light")));
        // The image has twice the logical size of 1280 x 720 in each direction.
        EXPECT_EQ(image.size(), QSize(2560, 1440));
        for (const LumoraText *label : notice->findChildren<LumoraText *>()) {
            // Compares single-line labels, whose shown text differs from the full text when it is
            // shortened. Wrapping labels and those hidden inside the notice are left out.
            if (label->isVisibleTo(notice) && !label->wraps()) {
                EXPECT_EQ(label->shownText(), label->text()) << language.toStdString();
            }
        }
        // Frees this screen before the next language loads; otherwise show() would build the new
        // one while the old one still exists.
        screen.reset();
        settle();
    }
    texts.load(QStringLiteral("en"));
}

// The runtime card when every port of the range is taken.
TEST_P(WidgetsPortNoticeScreenshotTest, WritesTheWholeRangeTakenCardInEachLanguage)
{
    const bool dark = GetParam();
    useDarkTheme(dark);
    facade.add(QStringLiteral("chat"), QStringLiteral("chat"), QStringLiteral("Main chat"));
    // Unlike a single unavailable port, triedPorts holds the first and last port tried, which
    // selects the text about the whole range.
    facade.status = {.running = false, .host = QStringLiteral("127.0.0.1"), .port = 17816,
                     .error = QStringLiteral("portUnavailable"), .savedAddressPort = {}, .widgetsOnSavedPort = {},
                     .triedPorts = std::pair<int, int>(17816, 17831), .unreachedAddressPorts = {}};
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
        texts.load(language);
        WidgetsScreen &section = show(1280, 720);
        QWidget *card = find<QWidget>(QStringLiteral("widget-runtime-status"));
        ASSERT_NE(card, nullptr);
        // 17831 is the range's last port and appears nowhere else in this status, so finding it
        // shows that the range text was used in this language.
        EXPECT_TRUE(textOf(card, QStringLiteral("widget-runtime-description")).contains(QStringLiteral("17831")))
            << language.toStdString();
        const QImage image = screenshot(
            section, QStringLiteral("widgets_port_range_taken_%1_%2").arg(language, QLatin1String(dark ? "dark" : "light")));
        EXPECT_EQ(image.size(), QSize(2560, 1440));
        for (const LumoraText *label : card->findChildren<LumoraText *>()) {
            if (label->isVisibleTo(card) && !label->wraps()) {
                EXPECT_EQ(label->shownText(), label->text()) << language.toStdString();
            }
        }
        screen.reset();
        settle();
    }
    texts.load(QStringLiteral("en"));
}

// Runs both parameterised tests once per look, four runs in all, and the lambda names them "light"
// and "dark" instead of by index.
INSTANTIATE_TEST_SUITE_P(Looks, WidgetsPortNoticeScreenshotTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &testCase) { return testCase.param ? "dark" : "light"; });
