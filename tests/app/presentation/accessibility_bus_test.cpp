// The program as a screen reader reads it over the accessibility bus
// (AT-SPI): the windows show on the test session's X display with Qt's
// bridge on, and the cases skip where there is no display or no
// accessibility bus (at-spi2-core).

#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/onboarding/onboarding_shell.h"
#include "app/presentation/root_gate.h"
#include "core/common/enum_names.h"
#include "features/settings/presentation/settings_section.h"
#include "shell_fixture.h"
#include "support/accessibility_bus_reader.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"
#include "ui/design_system/accessibility/kit_accessibility_cases.h"

#include <QGuiApplication>

#include <iostream>

using namespace std::chrono_literals;

namespace {

// Before the test main makes the application: where the session has a
// display, this binary's windows show on it (xcb, where Qt's bridge to the
// accessibility bus lives; offscreen has none), with the bridge on.
const bool accessibilityBusPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return true;
}();

// What a screen reader finds wrong in what it reads: a control it can act
// on or focus without a role or a name, a single element read by name
// without a role (a "filler" with no children: a button drawn by hand), and
// any English word in a name or description.
QStringList accessibleBusFaults(const QList<AccessibleBusNode> &nodes, int *controls)
{
    QStringList faults;
    *controls = 0;
    for (const AccessibleBusNode &node : nodes) {
        const QString where = QStringLiteral("%1 [%2] \"%3\"").arg(node.path, node.role, node.name);
        // A scroll bar is read by its role (as every toolkit's is).
        const bool actsOn = (node.focusable || node.actions > 0) && node.role != QLatin1String("scroll bar");
        if (actsOn) {
            ++*controls;
            if (node.role == QLatin1String("filler"))
                faults.append(QStringLiteral("a control without a role: ") + where);
            if (node.name.trimmed().isEmpty())
                faults.append(QStringLiteral("a control without a name: ") + where);
        } else if (!node.name.isEmpty() && node.role == QLatin1String("filler") && node.children == 0) {
            faults.append(QStringLiteral("named but without a role: ") + where);
        }
        for (const QString &text : {node.name, node.description})
            if (const QStringList words = englishWordsIn(text); !words.isEmpty())
                faults.append(QStringLiteral("English (%1): ").arg(words.join(QStringLiteral(", "))) + where);
    }
    return faults;
}

class AccessibilityBusTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the session's X display (scripts/test-session.sh gives the tests one)";
        QString reason;
        const std::optional<QString> address = accessibilityBusReady(10s, &reason);
        if (!address)
            GTEST_SKIP() << reason.toStdString();
        bus = *address;
        QCoreApplication::setApplicationName(
            QStringLiteral("lumora-accessibility-bus-%1").arg(QCoreApplication::applicationPid()));
    }

    void makeGate(bool signedIn)
    {
        makeUpdates();
        if (signedIn)
            restoreSignedIn();
        else
            restoreSignedOut();
        context.supportDirectory = temp.filePath(QStringLiteral("support"));
        gate = std::make_unique<RootGate>(
            context, auth, window, *updates,
            [this](AuthController &, QString languageCode) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
                auto core = std::make_unique<FakeDesktopCore>();
                core->translator = &localization;
                core->applicationLanguage = languageCode;
                co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
            },
            [this] { return localization.languageCode(); });
        gate->resize(1280, 720);
        gate->show();
    }

    // Reads what the gate shows and checks it; `where` names the page.
    void expectReadable(const QString &where)
    {
        settle();
        QString reason;
        const std::optional<QList<AccessibleBusNode>> nodes = readOwnAccessibleTree(bus, 30s, &reason);
        ASSERT_TRUE(nodes.has_value()) << where.toStdString() << ": " << reason.toStdString();
        int controls = 0;
        const QStringList faults = accessibleBusFaults(*nodes, &controls);
        EXPECT_GE(controls, 3) << where.toStdString() << ": the bus shows almost no control";
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ": " << faults.size() << " faults:\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        read = *nodes;
        // LUMORA_DUMP_ACCESSIBLE=1 prints what the bus read.
        if (qEnvironmentVariableIsSet("LUMORA_DUMP_ACCESSIBLE"))
            for (const AccessibleBusNode &node : *nodes)
                std::cerr << std::string(node.depth * 2, ' ') << node.role.toStdString() << " \"" << node.name.toStdString()
                          << "\" f=" << node.focusable << " a=" << node.actions << " c=" << node.checkable << "\n";
    }

    // The last showing object of that name other than a label (the control
    // a row label names is read after the label).
    const AccessibleBusNode *named(const QString &name) const
    {
        const AccessibleBusNode *found = nullptr;
        for (const AccessibleBusNode &node : read)
            if (node.name == name && node.role != QLatin1String("label"))
                found = &node;
        return found;
    }

    QString bus;
    std::unique_ptr<RootGate> gate;
    QList<AccessibleBusNode> read;
};

} // namespace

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
