#include "ui/design_system/accessibility/kit_accessibility_cases.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

struct KitAccessibilityParam {
    int kind;
    const char *language;
};

class KitAccessibilityTest : public KitAccessibilityFixture,
                             public ::testing::WithParamInterface<KitAccessibilityParam> {};

std::string kitAccessibilityCaseName(const ::testing::TestParamInfo<KitAccessibilityParam> &info)
{
    std::string name = kitControlCases()[info.param.kind].kind;
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return name + "_" + info.param.language;
}

QList<KitAccessibilityParam> kitAccessibilityParams()
{
    QList<KitAccessibilityParam> params;
    for (int kind = 0; kind < kitControlCases().size(); ++kind)
        for (const char *language : {"en", "ru", "ja"})
            params.append({kind, language});
    return params;
}

} // namespace

// Every kind of kit control is read with its role, its name in the
// streamer's language (from the label it shows, its tooltip or the row label
// beside it, never an English placeholder), its enabled state, and its
// checked state or value before and after its owner changes it (what it
// announces is read on the accessibility bus, see the shell's bus tests).
TEST_P(KitAccessibilityTest, ReadsRoleNameAndStateInTheStreamersLanguage)
{
    const KitControlCase &kind = kitControlCases()[GetParam().kind];
    const QString language = QString::fromLatin1(GetParam().language);
    texts.setLanguage(language);
    const QString name = texts.text(QString::fromLatin1(kind.nameKey));
    if (language != QLatin1String("en")) {
        ASSERT_NE(name, TableTexts().text(QString::fromLatin1(kind.nameKey))) << "the key has no translation";
    }

    const BuiltKitControl built = kind.build(*this, name);
    QAccessibleInterface *read = built.read();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isValid());
    EXPECT_EQ(read->role(), kind.role);
    EXPECT_EQ(read->text(QAccessible::Name), name);
    EXPECT_FALSE(read->state().disabled);
    EXPECT_FALSE(read->state().invisible);

    if (kind.toggles == KitControlCase::Toggles::checked) {
        EXPECT_TRUE(read->state().checkable);
        EXPECT_FALSE(read->state().checked);
        built.toggle();
        EXPECT_TRUE(built.read()->state().checked);
        built.toggle();
        EXPECT_FALSE(built.read()->state().checked);
    } else {
        EXPECT_FALSE(read->state().checkable);
    }
    if (kind.toggles == KitControlCase::Toggles::value) {
        const QString before = read->text(QAccessible::Value);
        built.toggle();
        EXPECT_NE(read->text(QAccessible::Value), before);
    }

    built.control->setEnabled(false);
    EXPECT_TRUE(built.read()->state().disabled);
    built.control->setEnabled(true);
    EXPECT_FALSE(built.read()->state().disabled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KitAccessibilityTest, ::testing::ValuesIn(kitAccessibilityParams()),
                         kitAccessibilityCaseName);

using KitAccessibilityDetailTest = KitAccessibilityFixture;

// A control named by the row label beside it follows that label when the
// language changes, and the owner's own name wins over what it shows.
TEST_F(KitAccessibilityDetailTest, NamesFollowTheRowLabelAndTheOwnersNameWins)
{
    LumoraText *label = rowLabel(texts.text(QStringLiteral("ui.enabled_df174a")));
    auto *toggle = place(new LumoraSwitch(scope));
    toggle->setLabelledBy(label);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Enabled"));
    const auto relations = read->relations(QAccessible::Label);
    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations.first().first->object(), label);

    texts.setLanguage(QStringLiteral("ru"));
    label->setText(texts.text(QStringLiteral("ui.enabled_df174a")));
    EXPECT_EQ(read->text(QAccessible::Name), texts.text(QStringLiteral("ui.enabled_df174a")));

    toggle->setAccessibleName(QStringLiteral("Озвучка"));
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Озвучка"));

    // A button tipped anew is named by the new tip at once; its tip is not
    // read a second time as the description.
    auto *button = place(new LumoraIconButton(scope, QStringLiteral("assets/svg/close.svg"), QStringLiteral("Закрыть"),
                                              LumoraButtonVariant::ghost));
    button->setTooltip(QStringLiteral("Скрыть"));
    QAccessibleInterface *pressable = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(pressable->text(QAccessible::Name), QStringLiteral("Скрыть"));
    EXPECT_TRUE(pressable->text(QAccessible::Description).isEmpty());
}

// What assistive technology can do with a control: press a button, toggle a
// switch, choose a segment, set a slider within its range; the control only
// reports the wish, and a disabled control offers nothing.
TEST_F(KitAccessibilityDetailTest, ActionsReportTheWishAndADisabledControlOffersNone)
{
    auto *button = place(new LumoraButton(scope, QStringLiteral("Go"), LumoraButtonVariant::primary));
    QSignalSpy clicked(button, &LumoraButton::clicked);
    QAccessibleActionInterface *press = QAccessible::queryAccessibleInterface(button)->actionInterface();
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);
    button->setEnabled(false);
    EXPECT_FALSE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);

    auto *toggle = place(new LumoraSwitch(scope));
    QSignalSpy changed(toggle, &LumoraSwitch::changed);
    QAccessible::queryAccessibleInterface(toggle)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.first().first().toBool());
    EXPECT_FALSE(toggle->value()) << "the owner sets the value";

    auto *segments = place(new LumoraSegmentedControl(scope));
    segments->resize(240, segments->sizeHint().height());
    segments->setLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    segments->setValue(0);
    QSignalSpy chosen(segments, &LumoraSegmentedControl::changed);
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(segments);
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    QAccessibleInterface *third = group->child(2);
    EXPECT_EQ(group->indexOfChild(third), 2);
    EXPECT_EQ(third->parent(), group);
    EXPECT_TRUE(group->rect().contains(third->rect()));
    EXPECT_EQ(group->childAt(third->rect().center().x(), third->rect().center().y()), third);
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);
    segments->setLabels({QStringLiteral("A")});
    EXPECT_FALSE(third->isValid()) << "a segment that went is no element any more";

    auto *slider = place(new LumoraSlider(scope));
    slider->setRange(10, 20);
    slider->setValue(12);
    QSignalSpy requested(slider, &LumoraSlider::changed);
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 10);
    EXPECT_EQ(value->maximumValue().toDouble(), 20);
    EXPECT_EQ(value->currentValue().toDouble(), 12);
    value->setCurrentValue(35);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toDouble(), 20) << "a wish beyond the range is held at its end";
    EXPECT_EQ(slider->value(), 12);
}

// A select tells its choice (the placeholder in the streamer's language when
// there is none) and whether its list is open.
TEST_F(KitAccessibilityDetailTest, SelectReadsItsChoiceAndWhetherItsListIsOpen)
{
    texts.setLanguage(QStringLiteral("ru"));
    auto *select = place(new LumoraSelect<int>(scope, [](int value) { return QString::number(value); }));
    select->resize(200, select->sizeHint().height());
    select->setItems({1, 2});
    select->setOnChanged([](int) {});
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(select);
    EXPECT_EQ(read->text(QAccessible::Value), scope.kitTexts().selectAnOption());
    EXPECT_NE(read->text(QAccessible::Value), TableTexts().text(QStringLiteral("ui.selectAnOption_08d7aa")));
    EXPECT_TRUE(read->state().hasPopup);
    EXPECT_TRUE(read->state().collapsed);
    select->open();
    ASSERT_TRUE(select->isOpen());
    EXPECT_TRUE(read->state().expanded);
    select->close();
}
