// The program as a screen reader reads it over the accessibility bus
// (AT-SPI): the windows show on the test session's X display with Qt's
// bridge on, and the cases skip where there is no display or no
// accessibility bus (at-spi2-core).

#include "accessibility_bus_fixture.h"
#include "app/presentation/connections/connections_screen.h"
#include "ui/design_system/toast/lumora_toast_host.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "features/stream/presentation/platform_status_chip.h"
#include "app/presentation/onboarding/onboarding_shell.h"
#include "app/presentation/root_gate.h"
#include "core/common/enum_names.h"
#include "features/settings/presentation/settings_section.h"
#include "connections/connections_fixture.h"
#include "shell_fixture.h"
#include "support/accessibility_bus_reader.h"
#include "support/clickable_controls.h"
#include "support/fake_desktop_core.h"
#include "support/table_texts.h"
#include "support/untranslated_texts.h"
#include "ui/design_system/accessibility/kit_accessibility_cases.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include <iostream>

using namespace std::chrono_literals;

// The sign-in flow in Russian, page by page: every control has its role
// and a Russian name; the buttons are push buttons, the consent box a check
// box named by its sentence, checked once ticked.
TEST_F(AccessibilityBusTest, TheSignInFlowReadsInRussianWithRolesAndNames)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    makeGate(false);
    ASSERT_TRUE(waitUntil([&] { return gate->onboarding() != nullptr; }));
    expectReadable(QStringLiteral("welcome"));
    const AccessibleBusNode *next = named(localization.text(QStringLiteral("ui.continue_2e0262")));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->role, QStringLiteral("push button"));
    EXPECT_TRUE(next->enabled);

    gate->onboarding()->transition()->setStep(OnboardingStep::signIn);
    ASSERT_TRUE(waitUntil([&] { return !gate->onboarding()->transition()->isAnimating(); }));
    expectReadable(QStringLiteral("sign-in"));
    const AccessibleBusNode *google = named(localization.text(QStringLiteral("ui.continueWithGoogle_ccc5b0")));
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->role, QStringLiteral("push button"));
    const QString sentence = localization.text(
        QStringLiteral("ui.iAgreeToTheTermsAndPrivacy_fc8767"),
        {{QStringLiteral("terms"), localization.text(QStringLiteral("ui.termsOfService_0c8a9a"))},
         {QStringLiteral("privacy"), localization.text(QStringLiteral("ui.privacyPolicy_9db108"))}});
    const AccessibleBusNode *consent = named(sentence);
    ASSERT_NE(consent, nullptr) << sentence.toStdString();
    EXPECT_EQ(consent->role, QStringLiteral("check box"));
    EXPECT_FALSE(consent->checked);

    // Ticked through the bus, as a screen reader's user ticks it.
    QString reason;
    ASSERT_TRUE(doFirstAccessibleAction(bus, *consent, 10s, &reason)) << reason.toStdString();
    settle();
    expectReadable(QStringLiteral("sign-in, consent given"));
    consent = named(sentence);
    ASSERT_NE(consent, nullptr);
    EXPECT_TRUE(consent->checked) << "the consent box reads unticked after the tick";
}

// The settings screen in Russian, section by section: every switch, select,
// slider and button is read with its role and the Russian row label beside it.
TEST_F(AccessibilityBusTest, TheSettingsReadInRussianWithRolesAndNames)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    gate->home()->openSettings(SettingsSection::application);
    expectReadable(QStringLiteral("settings/application"));
    // A switch is a button named by its row label (Qt 6.4's bridge has no
    // toggle-button role) that reads its state and turns it.
    const QString onTopLabel = localization.text(QStringLiteral("ui.alwaysOnTop_78c57e"));
    const AccessibleBusNode *onTop = named(onTopLabel);
    ASSERT_NE(onTop, nullptr);
    EXPECT_TRUE(onTop->role == QLatin1String("push button") || onTop->role == QLatin1String("toggle button"))
        << onTop->role.toStdString();
    const bool before = onTop->checked;
    QString reason;
    ASSERT_TRUE(doFirstAccessibleAction(bus, *onTop, 10s, &reason)) << reason.toStdString();
    settle();
    expectReadable(QStringLiteral("settings/application, always on top turned"));
    onTop = named(onTopLabel);
    ASSERT_NE(onTop, nullptr);
    EXPECT_NE(onTop->checked, before) << "the switch's state did not follow";

    // And every other section of the screen.
    for (SettingsSection section : enumValues<SettingsSection>()) {
        if (section == SettingsSection::application)
            continue;
        gate->home()->openSettings(section);
        expectReadable(QStringLiteral("settings/") + toName(section));
    }
}

// The AI assistant page read while the summary's live state moves once a
// frame, as while chat flows: the panels below the hero, "Retry now"
// included, are read each time, with their roles.
TEST_F(AccessibilityBusTest, TheAiAssistantPageReadsWholeWhileItsLiveStateMoves)
{
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    auto *core = dynamic_cast<FakeDesktopCore *>(gate->home()->core());
    ASSERT_NE(core, nullptr);
    core->summaryOn = true;
    core->summaryCollected = 3;
    core->summaryState = QStringLiteral("error");
    core->summaryFailure = QStringLiteral("Lumora AI Summary request failed.");
    gate->home()->openSettings(SettingsSection::aiAssistant);
    settle();
    // The chat's frames, in real time beside the bus's real-time answers.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, core, [core] {
        ++core->summaryCollected;
        core->summaryRuntimeRevision().bump();
    });
    frames.start(16);
    const auto tr = [&](const char *key) { return localization.text(QString::fromLatin1(key)); };
    const std::pair<const char *, const char *> below[] = {
        {"ui.retryNow_84ce86", "push button"},     {"ui.saveProfile_f597c0", "push button"},
        {"ui.saveDirection_a0b161", "push button"}, {"ui.personality_2981a3", "combo box"},
        {"ui.summaryLanguage_09da94", "combo box"}, {"ui.showInStreamChat_48dca5", nullptr},
        {"ui.ignoreViewersHiddenFromWidgets_eb53bc", nullptr},
    };
    for (int walk = 1; walk <= 3; ++walk) {
        const QString where = QStringLiteral("settings/aiAssistant, walk %1 with chat flowing").arg(walk);
        expectReadable(where);
        for (const auto &[key, role] : below) {
            const AccessibleBusNode *node = role ? named(tr(key), QString::fromLatin1(role)) : named(tr(key));
            EXPECT_NE(node, nullptr) << where.toStdString() << ": \"" << tr(key).toStdString() << "\" is not read";
        }
    }
    EXPECT_GT(core->summaryCollected, 3) << "the frames did not run";
}

namespace {

// What the home screen shows, in one language, page by page with what
// opens on top of each.
class AccessibilityBusWalkTest : public AccessibilityBusTest, public ::testing::WithParamInterface<const char *> {
protected:
    // Opens every drop-down of the page through the bus: its list is a list
    // named after the field with one item per choice, the chosen one
    // selected; closing it leaves the field collapsed.
    void walkDropDowns(const QString &where)
    {
        const QList<AccessibleBusNode> fields = withRole(QStringLiteral("combo box"));
        for (const AccessibleBusNode &field : fields) {
            if (!field.enabled || field.actions == 0)
                continue;
            const QString at = where + QStringLiteral(" / ") + field.name;
            act(field, at);
            LumoraSelectField *open = openSelect();
            ASSERT_NE(open, nullptr) << at.toStdString() << ": the field did not open its list";
            expectReadable(at + QStringLiteral(" (open)"));
            const QList<AccessibleBusNode> lists = withRole(QStringLiteral("list"));
            ASSERT_EQ(lists.size(), 1) << at.toStdString();
            EXPECT_EQ(lists.first().name, field.name) << at.toStdString();
            const QList<AccessibleBusNode> items = itemsOf(lists.first());
            ASSERT_EQ(items.size(), open->labels().size()) << at.toStdString();
            for (int i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].role, QStringLiteral("list item")) << at.toStdString();
                EXPECT_EQ(items[i].name, open->labels()[i]) << at.toStdString();
                EXPECT_EQ(items[i].selected, i == open->selectedIndex()) << at.toStdString() << " #" << i;
                EXPECT_GT(items[i].actions, 0) << at.toStdString() << " #" << i;
            }
            const AccessibleBusNode *expanded = named(field.name, field.role);
            ASSERT_NE(expanded, nullptr);
            EXPECT_TRUE(expanded->expanded) << at.toStdString();
            act(*expanded, at);
            EXPECT_EQ(openSelect(), nullptr) << at.toStdString() << ": the list stayed open";
            expectReadable(at + QStringLiteral(" (closed)"));
            const AccessibleBusNode *closed = named(field.name, field.role);
            ASSERT_NE(closed, nullptr);
            EXPECT_FALSE(closed->expanded) << at.toStdString();
        }
    }

    // Opens every menu button of the page that is not a title of the desktop
    // menu (the more-actions menus): a menu of named menu items.
    void walkActionMenus(const QString &where, const QStringList &titles)
    {
        const QList<AccessibleBusNode> buttons = withRole(QStringLiteral("button menu"));
        for (const AccessibleBusNode &button : buttons) {
            if (titles.contains(button.name) || !button.enabled)
                continue;
            const QString at = where + QStringLiteral(" / ") + button.name;
            act(button, at);
            expectReadable(at + QStringLiteral(" (open)"));
            const QList<AccessibleBusNode> menus = withRole(QStringLiteral("popup menu"));
            ASSERT_EQ(menus.size(), 1) << at.toStdString();
            EXPECT_EQ(menus.first().name, button.name);
            for (const AccessibleBusNode &item : itemsOf(menus.first()))
                EXPECT_EQ(item.role, QStringLiteral("menu item")) << at.toStdString();
            const AccessibleBusNode *open = named(button.name, button.role);
            ASSERT_NE(open, nullptr);
            act(*open, at);
        }
    }

    LumoraSelectField *openSelect() const
    {
        for (LumoraSelectField *field : gate->findChildren<LumoraSelectField *>())
            if (field->isOpen())
                return field;
        return nullptr;
    }

    // Every widget that shows the pointing hand takes a click: assistive
    // technology reads it as a control.
    void expectEveryClickableIsAControl(const QString &where)
    {
        const QStringList faults = clickableWidgetsThatAreNoControls(*gate->window());
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }

    // What is shown selected (a section of a side menu, a rail item) reads
    // selected on the bus, and what is not reads unselected.
    int expectSelectionRead(const QString &where)
    {
        int selectable = 0;
        for (QWidget *widget : gate->window()->findChildren<QWidget *>()) {
            QAccessibleInterface *shown = widget->isVisible() ? QAccessible::queryAccessibleInterface(widget) : nullptr;
            // What a dialog covers is not read at all.
            if (!shown || !shown->state().selectable || shown->state().invisible)
                continue;
            ++selectable;
            const QString name = shown->text(QAccessible::Name);
            const bool onTheBus = std::any_of(read.cbegin(), read.cend(), [&](const AccessibleBusNode &node) {
                return node.name == name && node.role != QLatin1String("label") &&
                       node.selected == bool(shown->state().selected);
            });
            EXPECT_TRUE(onTheBus) << where.toStdString() << ": \"" << name.toStdString() << "\" does not read "
                                  << (shown->state().selected ? "selected" : "unselected");
        }
        return selectable;
    }

    void walkPage(const QString &where, const QStringList &titles)
    {
        expectReadable(where);
        expectSelectionRead(where);
        expectEveryClickableIsAControl(where);
        walkDropDowns(where);
        walkActionMenus(where, titles);
    }
};

} // namespace

// Every page of the home screen, every desktop menu and its items, every
// drop-down's open list, the action menus, the stream history and the
// widget studio, as a screen reader reads them in one language: every
// control has a role and a name in that language, menus and lists hold
// their items; a menu item and a language are chosen through the bus.
TEST_P(AccessibilityBusWalkTest, EveryPageMenuAndOpenListReadsInTheStreamersLanguage)
{
    const QString language = QString::fromLatin1(GetParam());
    if (language != localization.languageCode()) {
        ASSERT_TRUE(localization.setLanguage(language));
    }
    // The general settings offer the language.
    context.localization = &localization;
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    auto *menu = gate->findChild<HomeDesktopMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (const HomeMenu &each : menu->menus())
        titles.append(each.title);

    for (HomeSection section : enumValues<HomeSection>()) {
        if (section == HomeSection::settings)
            continue;
        gate->home()->selectSection(section);
        walkPage(QStringLiteral("home/") + toName(section), titles);
    }
    for (SettingsSection section : enumValues<SettingsSection>()) {
        gate->home()->openSettings(section);
        walkPage(QStringLiteral("settings/") + toName(section), titles);
        // The rail's item and the section's own.
        EXPECT_GE(expectSelectionRead(toName(section)), 2) << "the settings' sections are not selectable";
    }

    // Each platform chip of the workspace header is pressed through the bus
    // as a hand presses it: an unlinked platform opens the connections.
    gate->home()->selectSection(HomeSection::stream);
    settle();
    const QList<PlatformStatusChip *> chips = gate->findChildren<PlatformStatusChip *>();
    ASSERT_EQ(chips.size(), 4);
    QStringList chipNames;
    for (PlatformStatusChip *chip : chips)
        chipNames.append(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name));
    for (const QString &chipName : chipNames) {
        expectReadable(QStringLiteral("home/stream"));
        const AccessibleBusNode *chip = named(chipName, QStringLiteral("push button"));
        ASSERT_NE(chip, nullptr) << chipName.toStdString();
        EXPECT_GT(chip->actions, 0);
        act(*chip, chipName);
        EXPECT_EQ(gate->home()->section(), HomeSection::connections) << chipName.toStdString();
        gate->home()->selectSection(HomeSection::stream);
        settle();
    }

    // Each title opens its menu through the bus: a menu of its entries, each
    // a menu item with its name, its mark and its action.
    gate->home()->selectSection(HomeSection::stream);
    settle();
    const QList<HomeMenu> menus = menu->menus();
    for (int m = 0; m < menus.size(); ++m) {
        expectReadable(QStringLiteral("menu bar"));
        const AccessibleBusNode *title = named(menus[m].title, QStringLiteral("button menu"));
        ASSERT_NE(title, nullptr) << menus[m].title.toStdString();
        EXPECT_EQ(title->role, QStringLiteral("button menu"));
        act(*title, menus[m].title);
        ASSERT_TRUE(menu->isMenuOpen()) << menus[m].title.toStdString() << " did not open";
        expectReadable(QStringLiteral("menu ") + menus[m].title);
        const QList<AccessibleBusNode> panels = withRole(QStringLiteral("popup menu"));
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels.first().name, menus[m].title);
        const QList<AccessibleBusNode> items = itemsOf(panels.first());
        ASSERT_EQ(items.size(), menus[m].entries.size()) << menus[m].title.toStdString();
        for (int i = 0; i < items.size(); ++i) {
            const HomeMenuEntry &entry = menus[m].entries[i];
            EXPECT_EQ(items[i].role, QStringLiteral("menu item"));
            EXPECT_EQ(items[i].name, entry.label);
            EXPECT_EQ(items[i].checked, entry.checked.value_or(false)) << entry.label.toStdString();
            EXPECT_EQ(items[i].enabled, static_cast<bool>(entry.action)) << entry.label.toStdString();
            EXPECT_EQ(items[i].actions > 0, static_cast<bool>(entry.action)) << entry.label.toStdString();
        }
        title = named(menus[m].title, QStringLiteral("button menu"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->expanded) << menus[m].title.toStdString();
        act(*title, menus[m].title);
        EXPECT_FALSE(menu->isMenuOpen()) << menus[m].title.toStdString() << " stayed open";
    }

    // Tools → Stream history, chosen through the bus, opens the history
    // screen over the page, listing the stored session.
    auto *core = dynamic_cast<FakeDesktopCore *>(gate->home()->core());
    ASSERT_NE(core, nullptr);
    core->historyStore = {LumoraSession(QStringLiteral("s-stored"), UtcTime::fromMillis(1'700'000'000'000))};
    const HomeMenu &tools = menus[1];
    const QString historyLabel = localization.text(QStringLiteral("ui.streamHistory_e2f126"));
    expectReadable(QStringLiteral("menu bar"));
    ASSERT_NE(named(tools.title, QStringLiteral("button menu")), nullptr);
    act(*named(tools.title, QStringLiteral("button menu")), tools.title);
    expectReadable(tools.title);
    const AccessibleBusNode *history = nullptr;
    for (const AccessibleBusNode &node : read)
        if (node.role == QLatin1String("menu item") && node.name == historyLabel)
            history = &node;
    ASSERT_NE(history, nullptr) << historyLabel.toStdString();
    act(*history, historyLabel);
    EXPECT_FALSE(menu->isMenuOpen());
    ASSERT_TRUE(waitUntil([&] { return !LumoraOverlay::openOverlays(gate->window()).isEmpty(); }))
        << "the stream history did not open";
    walkPage(QStringLiteral("stream history"), titles);
    for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(gate->window()))
        overlay->close();
    settle();

    // The language, chosen through the bus on the general settings.
    const QString other = language == QLatin1String("en") ? QStringLiteral("uk") : QStringLiteral("en");
    const QString otherName = other == QLatin1String("en") ? QStringLiteral("English") : QStringLiteral("Українська");
    gate->home()->openSettings(SettingsSection::application);
    expectReadable(QStringLiteral("settings/application"));
    const AccessibleBusNode *field =
        named(localization.text(QStringLiteral("ui.language_89b86a")), QStringLiteral("combo box"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role, QStringLiteral("combo box"));
    act(*field, QStringLiteral("language"));
    expectReadable(QStringLiteral("language list"));
    const AccessibleBusNode *choice = nullptr;
    for (const AccessibleBusNode &node : read)
        if (node.role == QLatin1String("list item") && node.name == otherName)
            choice = &node;
    ASSERT_NE(choice, nullptr) << otherName.toStdString();
    act(*choice, otherName);
    ASSERT_TRUE(waitUntil([&] { return localization.languageCode() == other; })) << "the language was not chosen";
    EXPECT_EQ(openSelect(), nullptr) << "the list stayed open after the choice";
    expectReadable(QStringLiteral("settings/application in ") + other);
}

INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityBusWalkTest, ::testing::Values("en", "uk"),
                         [](const ::testing::TestParamInfo<const char *> &row) { return std::string(row.param); });


namespace {

const Translator &connectionsTexts(const char *language)
{
    static TableTexts english(QStringLiteral("en"));
    static TableTexts ukrainian(QStringLiteral("uk"));
    return QLatin1String(language) == QLatin1String("en") ? static_cast<const Translator &>(english) : ukrainian;
}

// The connections screen over the rig's controllers, shown on the display.
class ConnectionsBusTest : public ConnectionsUiTest, public ::testing::WithParamInterface<const char *> {
protected:
    ConnectionsBusTest() : ConnectionsUiTest(&connectionsTexts(GetParam())) {}

    void SetUp() override
    {
        QString reason;
        if (!joinTheAccessibilityBus(QStringLiteral("lumora-accessibility-connections"), bus, reason))
            GTEST_SKIP() << reason.toStdString();
    }

    // What the bus reads of the screen, checked (with what takes a click in it).
    QList<AccessibleBusNode> readTree(const QString &where, const QWidget &shown)
    {
        settle();
        QString reason;
        const std::optional<QList<AccessibleBusNode>> nodes = readOwnAccessibleTree(bus, 30s, &reason);
        EXPECT_TRUE(nodes.has_value()) << where.toStdString() << ": " << reason.toStdString();
        if (!nodes)
            return {};
        int controls = 0;
        QStringList faults = accessibleBusFaults(*nodes, QLatin1String(GetParam()) == QLatin1String("en"), &controls);
        faults += clickableWidgetsThatAreNoControls(shown);
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
        return *nodes;
    }

    QString bus;
};

} // namespace

// Each connection card's actions menu opens through the bus as a menu of
// named menu items, and "Refresh status" chosen there refreshes the link.
TEST_P(ConnectionsBusTest, TheCardsActionMenusOpenAndActThroughTheBus)
{
    const Translator &texts = connectionsTexts(GetParam());
    ConnectionsScreen screen(context, facade, devTools);
    screen.resize(1280, 720);
    screen.show();
    settle();
    const QString menuName =
        texts.text(QStringLiteral("ui.connectionActions"), {{QStringLiteral("title"), QStringLiteral("Twitch")}});
    QList<AccessibleBusNode> nodes = readTree(QStringLiteral("connections"), screen);
    const auto find = [&](const QString &name, const QString &role) -> std::optional<AccessibleBusNode> {
        std::optional<AccessibleBusNode> found;
        for (const AccessibleBusNode &node : nodes)
            if (node.name == name && node.role == role)
                found = node;
        return found;
    };
    const std::optional<AccessibleBusNode> button = find(menuName, QStringLiteral("button menu"));
    ASSERT_TRUE(button.has_value()) << menuName.toStdString();
    EXPECT_FALSE(button->expanded);
    QString reason;
    ASSERT_TRUE(doFirstAccessibleAction(bus, *button, 10s, &reason)) << reason.toStdString();
    nodes = readTree(QStringLiteral("connections, Twitch actions open"), screen);
    ASSERT_TRUE(find(menuName, QStringLiteral("button menu")).has_value());
    EXPECT_TRUE(find(menuName, QStringLiteral("button menu"))->expanded);
    ASSERT_TRUE(find(menuName, QStringLiteral("popup menu")).has_value()) << "the menu is not on the bus";
    const QString refreshName = texts.text(QStringLiteral("ui.refreshStatus_ade15a"));
    const std::optional<AccessibleBusNode> refresh = find(refreshName, QStringLiteral("menu item"));
    ASSERT_TRUE(refresh.has_value()) << refreshName.toStdString();
    EXPECT_TRUE(refresh->enabled);
    const int before = rig.twitchApi.requestCount("GET", QStringLiteral("status"));
    ASSERT_TRUE(doFirstAccessibleAction(bus, *refresh, 10s, &reason)) << reason.toStdString();
    EXPECT_TRUE(waitUntil([&] { return rig.twitchApi.requestCount("GET", QStringLiteral("status")) > before; }))
        << "Refresh status did not refresh";
    nodes = readTree(QStringLiteral("connections, Twitch actions chosen"), screen);
    EXPECT_FALSE(find(menuName, QStringLiteral("popup menu")).has_value()) << "the menu stayed open";
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectionsBusTest, ::testing::Values("en", "uk"),
                         [](const ::testing::TestParamInfo<const char *> &row) { return std::string(row.param); });

namespace {

class KitAnnouncementTest : public KitAccessibilityFixture,
                            public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "announcements need a platform with an accessibility bridge (the session's X display)";
        QString reason;
        if (!accessibilityBusReady(10s, &reason))
            GTEST_SKIP() << reason.toStdString();
    }
};

QList<int> kitTogglingKinds()
{
    QList<int> kinds;
    for (int kind = 0; kind < kitControlCases().size(); ++kind)
        if (kitControlCases()[kind].toggles != KitControlCase::Toggles::nothing)
            kinds.append(kind);
    return kinds;
}

std::string kitAnnouncementCaseName(const ::testing::TestParamInfo<int> &kind)
{
    std::string name = kitControlCases()[kind.param].kind;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

} // namespace

// Every change of a control's checked state or value is announced to
// assistive technology as it happens.
TEST_P(KitAnnouncementTest, AChangeOfStateOrValueIsAnnounced)
{
    const KitControlCase &kind = kitControlCases()[GetParam()];
    const BuiltKitControl built = kind.build(*this, QStringLiteral("Громкость"));
    QAccessibleInterface *read = built.read();
    ASSERT_NE(read, nullptr);
    kitAnnouncements().clear();
    built.toggle();
    const auto told = [&] {
        return std::count_if(kitAnnouncements().cbegin(), kitAnnouncements().cend(), [&](const KitAnnouncement &a) {
            if (kind.toggles == KitControlCase::Toggles::checked)
                return a.type == QAccessible::StateChanged && a.changed.checked;
            return a.type == QAccessible::ValueChanged && a.object == built.control;
        });
    };
    // A segment that moves tells both the one it left and the one it marks.
    EXPECT_EQ(told(), QLatin1String(kind.kind) == QLatin1String("segment") ? 2 : 1);
    if (kind.toggles == KitControlCase::Toggles::value) {
        const auto value = std::find_if(kitAnnouncements().cbegin(), kitAnnouncements().cend(),
                                        [](const KitAnnouncement &a) { return a.type == QAccessible::ValueChanged; });
        ASSERT_NE(value, kitAnnouncements().cend());
        EXPECT_EQ(value->value.toString(), read->text(QAccessible::Value)) << "the announced value is not the new one";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KitAnnouncementTest, ::testing::ValuesIn(kitTogglingKinds()), kitAnnouncementCaseName);

// The rail's selection is a state, announced when it moves; it is never a word.
TEST_F(KitAnnouncementTest, TheRailItemsSelectionIsAnAnnouncedState)
{
    auto *item = put(new HomeNavigationItem(scope, LumoraNavigationTheme::standard(), HomeSection::stream, QStringLiteral("assets/svg/live.svg"),
                                            QStringLiteral("Эфир")));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(item);
    kitAnnouncements().clear();
    item->setSelected(true);
    item->setSelected(true);
    EXPECT_TRUE(read->state().selected);
    EXPECT_EQ(std::count_if(kitAnnouncements().cbegin(), kitAnnouncements().cend(),
                            [&](const KitAnnouncement &a) {
                                return a.type == QAccessible::StateChanged && a.changed.selected && a.object == item;
                            }),
              1);
    EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
}

// A select's list tells that it opened and went, and sends assistive
// technology back to the field it opened from.
TEST_F(KitAnnouncementTest, ASelectsListAnnouncesItsOpeningAndReturnsToTheField)
{
    auto *select = put(new LumoraSelect<int>(scope, [](int value) { return QString::number(value); }));
    select->resize(200, select->sizeHint().height());
    select->setItems({1, 2});
    select->setOnChanged([](int) {});
    const auto told = [](QAccessible::Event type, QObject *object) {
        return std::count_if(kitAnnouncements().cbegin(), kitAnnouncements().cend(),
                             [&](const KitAnnouncement &a) { return a.type == type && a.object == object; });
    };
    kitAnnouncements().clear();
    select->open();
    QWidget *list = select->listWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(told(QAccessible::PopupMenuStart, list), 1);
    QAccessible::queryAccessibleInterface(list)->child(1)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(select->isOpen());
    EXPECT_EQ(told(QAccessible::PopupMenuEnd, list), 1);
    EXPECT_EQ(told(QAccessible::Focus, select), 1) << "assistive technology is not sent back to the field";
}

// A toast tells assistive technology that it appeared (it shows, and it is
// an alert) and that its message changed in place.
TEST_F(KitAnnouncementTest, AToastIsAnnouncedWhenItAppearsAndWhenItChanges)
{
    LumoraToastController toasts(clock);
    new LumoraToastHost(toasts, scope, &window);
    kitAnnouncements().clear();
    const QString id = toasts.showTracked(QStringLiteral("Не удалось закрепить сообщение."), std::chrono::seconds(5),
                                          LumoraToastTone::error);
    auto *card = window.findChild<LumoraToastCard *>();
    ASSERT_NE(card, nullptr);
    const auto told = [&](QAccessible::Event type) {
        return std::count_if(kitAnnouncements().cbegin(), kitAnnouncements().cend(),
                             [&](const KitAnnouncement &a) { return a.type == type && a.object == card; });
    };
    EXPECT_GE(told(QAccessible::ObjectShow), 1);
    EXPECT_EQ(told(QAccessible::Alert), 1);
    toasts.updateTracked(id, QStringLiteral("Сообщение закреплено."), LumoraToastTone::success);
    EXPECT_EQ(told(QAccessible::NameChanged), 1);
}
