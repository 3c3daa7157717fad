/*
 * Checks what assistive technology reads from the shell's hand-drawn controls, through Qt's
 * accessibility interfaces. A single table gives a control's expected role, its name as a text
 * lookup and a builder. The parameterised test runs the table's rows in three languages: it looks
 * up the name, builds the control inside the fixture, then compares role, name, state, children
 * and actions with the row. Parameters carry only a row's index, so case names and test bodies
 * read the same table again. A separate test drives two controls through their action interfaces
 * and watches the signals they emit.
 */
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_consent_box.h"
#include "app/windowing/desktop_window_controls.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "ui/design_system/accessibility/kit_accessibility_cases.h"

#include <QSignalSpy>

namespace {

// The shell's own controls drawn by hand, read as the kit's are.
struct ShellControlCase {
    // Becomes part of the test's name with spaces turned into underscores, so it has to be unique
    // in the table and otherwise hold only letters and digits.
    const char *kind;
    QAccessible::Role role;
    // Picks the state the test drives. Rows with checked or selected must supply a toggle as the
    // last part of their BuiltKitControl; for nothing the test never calls it, so it may stay
    // empty.
    enum class Flips { checked, selected, nothing } flips;
    // A lookup rather than a fixed text, because the test resolves it twice: in the case's
    // language and against a plain TableTexts.
    std::function<QString(const Translator &)> name;
    std::function<BuiltKitControl(KitAccessibilityFixture &, const QString &name)> build;
    // The elements read inside it (-1: whatever it holds).
    int readChildren = -1;
};

// The list is built once and lives until the program ends, so references to its rows stay valid.
// Rows hold callables instead of widgets or texts, which lets the parameters be made before any
// fixture exists.
const QList<ShellControlCase> &shellControlCases()
{
    using Flips = ShellControlCase::Flips;
    // The returned lambda keeps only the pointer, which is sound for string literals because they
    // outlive the table.
    const auto key = [](const char *name) {
        return [name](const Translator &texts) { return texts.text(QString::fromLatin1(name)); };
    };
    static const QList<ShellControlCase> cases{
        {"rail item", QAccessible::Button, Flips::selected, key("ui.settings_c7f73b"),
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *item = f.put(new HomeNavigationItem(f.theme(), LumoraNavigationTheme::standard(),
                                                       HomeSection::settings, QStringLiteral("assets/svg/settings.svg"),
                                                       name));
             // Flips from the current state, so a second call brings the item back to unselected;
             // the selected branch of the test relies on that.
             return BuiltKitControl{item, KitAccessibilityFixture::whole(item),
                                    [item] { item->setSelected(!item->isSelected()); }};
         }},
        {"profile button", QAccessible::Button, Flips::nothing, key("ui.openProfile_3146b0"),
         [](KitAccessibilityFixture &f, const QString &name) {
             // The expected accessible name is the translated action, not the "Ada" passed beside
             // it. The closing 0 of this row demands that no child is read inside the button.
             auto *button = f.put(new HomeNavigationProfileButton(f.theme(), LumoraNavigationTheme::standard(),
                                                                  QStringLiteral("Ada"), name));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         },
         0},
        {"onboarding button", QAccessible::Button, Flips::nothing, key("ui.continue_2e0262"),
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *button = f.put(new OnboardingActionButton(f.theme(), name, OnboardingActionVariant::primary,
                                                             QStringLiteral("assets/svg/chevron.svg"), 54));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"consent box", QAccessible::CheckBox, Flips::checked,
         [](const Translator &texts) {
             // Both placeholders are filled from the same translator, so the whole expected name
             // is in one language.
             return texts.text(QStringLiteral("ui.iAgreeToTheTermsAndPrivacy_fc8767"),
                               {{QStringLiteral("terms"), texts.text(QStringLiteral("ui.termsOfService_0c8a9a"))},
                                {QStringLiteral("privacy"), texts.text(QStringLiteral("ui.privacyPolicy_9db108"))}});
         },
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *box = f.put(new OnboardingConsentBox(f.theme()));
             box->setAccessibleName(name);
             return BuiltKitControl{box, KitAccessibilityFixture::whole(box), [box] { box->setValue(!box->value()); }};
         }},
        {"caption button", QAccessible::Button, Flips::nothing, key("ui.close_bbfa77"),
         [](KitAccessibilityFixture &f, const QString &name) {
             auto *button = f.put(new DesktopCaptionButton(f.theme(), DesktopCaptionGlyph::close, name));
             return BuiltKitControl{button, KitAccessibilityFixture::whole(button), {}};
         }},
        {"note row", QAccessible::Button, Flips::nothing,
         [](const Translator &texts) {
             return texts.text(QStringLiteral("ui.noteOpenNamed"), {{QStringLiteral("title"), QStringLiteral("Ideas")}});
         },
         [](KitAccessibilityFixture &f, const QString &name) {
             // This button is the one child that the row's closing 1 allows, and the test expects
             // it to have the Button role.
             auto *remove = new LumoraIconButton(f.theme(), QStringLiteral("assets/svg/trash.svg"),
                                                 QStringLiteral("-"), LumoraButtonVariant::danger);
             const LumoraNote note(QStringLiteral("n1"), QStringLiteral("Ideas"), QStringLiteral("first line"),
                                   UtcTime::fromMillis(1), UtcTime::fromMillis(2));
             auto *row = f.put(new LumoraNoteListRow(f.theme(), note, QStringLiteral("-"), QStringLiteral("-"), name,
                                                     false, remove));
             row->resize(320, row->sizeHint().height());
             return BuiltKitControl{row, KitAccessibilityFixture::whole(row), {}};
         },
         1},
    };
    return cases;
}

struct ShellAccessibilityParam {
    int kind;
    const char *language;
};

// WithParamInterface adds only GetParam(); the test base itself comes from the kit's fixture.
class ShellAccessibilityTest : public KitAccessibilityFixture,
                               public ::testing::WithParamInterface<ShellAccessibilityParam> {};

// Pairs every row with every language, row by row: six rows and three languages give 18 cases.
QList<ShellAccessibilityParam> shellAccessibilityParams()
{
    QList<ShellAccessibilityParam> params;
    for (int kind = 0; kind < shellControlCases().size(); ++kind)
        for (const char *language : {"en", "ru", "ja"})
            params.append({kind, language});
    return params;
}

// GoogleTest accepts only letters, digits and underscores here, so "note row" in "ja" becomes
// note_row_ja.
std::string shellAccessibilityCaseName(const ::testing::TestParamInfo<ShellAccessibilityParam> &info)
{
    std::string name = shellControlCases()[info.param.kind].kind;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name + "_" + info.param.language;
}

} // namespace

// The shell's hand-drawn controls are read as the kit's: a role, the name
// in the streamer's language, the selection or check as a state (never a
// word in the description), the enabled state; a row read as one button
// keeps only its own control inside.
TEST_P(ShellAccessibilityTest, ReadsRoleNameAndStateInTheStreamersLanguage)
{
    const ShellControlCase &kind = shellControlCases()[GetParam().kind];
    texts.setLanguage(QString::fromLatin1(GetParam().language));
    const QString name = kind.name(texts);
    // Without this check an untranslated text would go unnoticed, since the name comparison below
    // uses the same looked-up string on both sides.
    if (QLatin1String(GetParam().language) != QLatin1String("en")) {
        ASSERT_NE(name, kind.name(TableTexts())) << "no translation";
    }
    const BuiltKitControl built = kind.build(*this, name);
    // This one interface is kept through the toggles and the disabling below, so its state has to
    // follow the widget as it changes.
    QAccessibleInterface *read = built.read();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), kind.role);
    EXPECT_EQ(read->text(QAccessible::Name), name);
    EXPECT_FALSE(read->state().disabled);

    switch (kind.flips) {
    case ShellControlCase::Flips::checked:
        EXPECT_TRUE(read->state().checkable);
        EXPECT_FALSE(read->state().checked);
        built.toggle();
        EXPECT_TRUE(read->state().checked);
        break;
    case ShellControlCase::Flips::selected:
        EXPECT_TRUE(read->state().selectable);
        EXPECT_FALSE(read->state().selected);
        built.toggle();
        EXPECT_TRUE(read->state().selected);
        EXPECT_TRUE(read->text(QAccessible::Description).isEmpty()) << "the selection is a state, not a word";
        built.toggle();
        EXPECT_FALSE(read->state().selected);
        break;
    case ShellControlCase::Flips::nothing:
        EXPECT_FALSE(read->state().checkable);
        break;
    }
    // The default of -1 skips this block, while 0 still enters it and requires an empty control.
    if (kind.readChildren >= 0) {
        ASSERT_EQ(read->childCount(), kind.readChildren);
        for (int i = 0; i < read->childCount(); ++i)
            EXPECT_EQ(read->child(i)->role(), QAccessible::Button) << "only the row's own control is read inside";
    }
    const QAccessibleActionInterface *actions = read->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_FALSE(actions->actionNames().isEmpty()) << "nothing to press";

    // Comes last because the checks above expect an enabled control.
    built.control->setEnabled(false);
    EXPECT_TRUE(read->state().disabled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShellAccessibilityTest, ::testing::ValuesIn(shellAccessibilityParams()),
                         shellAccessibilityCaseName);

// Pressing through assistive technology acts as a tap does.
TEST_F(KitAccessibilityFixture, AShellControlPressedByAssistiveTechnologyActsAsATap)
{
    auto *item = put(new HomeNavigationItem(scope, LumoraNavigationTheme::standard(), HomeSection::stream,
                                            QStringLiteral("assets/svg/live.svg"), QStringLiteral("Live")));
    // The spy must be connected before the action. The count is read with no event processing
    // between, so the tap has to be emitted before doAction() returns.
    QSignalSpy tapped(item, &HomeNavigationItem::tapped);
    QAccessible::queryAccessibleInterface(item)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tapped.count(), 1);

    auto *box = put(new OnboardingConsentBox(scope));
    QSignalSpy changed(box, &LumoraToggleControl::changed);
    QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Stops the test when nothing was emitted, as first() on an empty list is invalid. The box
    // starts unchecked, so one toggle must report true.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.first().first().toBool());
}
