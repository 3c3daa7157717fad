#include "ui/design_system/accessibility/kit_accessibility_cases.h"

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_number_step_button.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/toast/lumora_toast_host.h"

#include <QLineEdit>
#include <QPointer>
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

// A select's open list is a list named after the field with one item per
// choice, the chosen one selected; pressing an item reports that choice and
// closes the list (what it announces is read on the bus, see the shell's
// bus tests).
TEST_F(KitAccessibilityDetailTest, ASelectsOpenListIsAListOfItsChoices)
{
    texts.setLanguage(QStringLiteral("ru"));
    auto *select = place(new LumoraSelect<int>(scope, [](int value) { return QStringLiteral("№%1").arg(value); }));
    select->resize(200, select->sizeHint().height());
    select->setItems({1, 2, 3});
    select->setValue(2);
    QList<int> chosen;
    select->setOnChanged([&chosen](int value) { chosen.append(value); });
    select->setLabelledBy(rowLabel(texts.text(QStringLiteral("ui.language_89b86a"))));
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(select);
    ASSERT_TRUE(field->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    field->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(select->isOpen());

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(select->listWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), texts.text(QStringLiteral("ui.language_89b86a")));
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *item = list->child(i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("№%1").arg(i + 1));
        EXPECT_TRUE(item->state().selectable);
        EXPECT_EQ(item->state().selected, i == 1) << i;
        EXPECT_FALSE(item->state().checkable);
        EXPECT_TRUE(list->rect().contains(item->rect())) << i;
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item) << i;
        EXPECT_EQ(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
    EXPECT_LT(list->child(0)->rect().bottom(), list->child(1)->rect().top() + 1) << "the rows lie one under another";

    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, QList<int>{3});
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(field->state().collapsed);
}

// An action menu's button opens its menu; the menu is named after the
// button, one menu item per entry, an entry without an action disabled and
// offering nothing; pressing an item runs it and closes the menu.
TEST_F(KitAccessibilityDetailTest, AnActionMenuIsAMenuOfItsEntries)
{
    int refreshed = 0;
    auto *button = place(new LumoraActionMenuButton(
        scope,
        {LumoraActionMenuItem{QStringLiteral("Обновить статус"), QStringLiteral("assets/svg/refresh.svg"),
                              [&refreshed] { ++refreshed; }},
         LumoraActionMenuItem{QStringLiteral("Отвязать"), QStringLiteral("assets/svg/unlink.svg"), {}}},
        QStringLiteral("Действия Twitch")));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(read->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Действия Twitch"));
    EXPECT_TRUE(read->state().collapsed);
    ASSERT_TRUE(read->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    read->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(button->isMenuOpen());
    EXPECT_TRUE(read->state().expanded);

    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(button->menuWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("Действия Twitch"));
    // The layer it opens in is read as a pane named after it.
    QAccessibleInterface *layer = QAccessible::queryAccessibleInterface(button->menuWidget()->parentWidget());
    EXPECT_EQ(layer->role(), QAccessible::Pane);
    EXPECT_EQ(layer->text(QAccessible::Name), QStringLiteral("Действия Twitch"));
    ASSERT_EQ(menu->childCount(), 2);
    QAccessibleInterface *refresh = menu->child(0);
    QAccessibleInterface *unlink = menu->child(1);
    EXPECT_EQ(refresh->role(), QAccessible::MenuItem);
    EXPECT_EQ(refresh->text(QAccessible::Name), QStringLiteral("Обновить статус"));
    EXPECT_FALSE(refresh->state().disabled);
    EXPECT_FALSE(refresh->state().checkable);
    EXPECT_TRUE(unlink->state().disabled);
    EXPECT_TRUE(unlink->actionInterface()->actionNames().isEmpty());
    unlink->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(button->isMenuOpen()) << "a disabled entry did something";
    EXPECT_LT(refresh->rect().bottom(), unlink->rect().top() + 1);

    refresh->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_TRUE(read->state().collapsed);
}

// A dialog is read as a dialog named by its title.
TEST_F(KitAccessibilityDetailTest, ADialogIsNamedByItsTitle)
{
    LumoraDialogOptions options;
    options.title = QStringLiteral("История стримов");
    options.content = new QWidget;
    QPointer<LumoraDialogRoute> route = LumoraDialogShell::show(&window, scope, std::move(options));
    ASSERT_TRUE(route);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(route.data());
    EXPECT_EQ(read->role(), QAccessible::Dialog);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("История стримов"));
    route->close();
}

// While a dialog is open, what it covers is not offered: a page beneath
// reads as not showing with nothing inside and no action, a kit button in
// it as not showing and its press does nothing; the dialog over a dialog
// covers the first too. Closed, each reads and acts as before.
TEST_F(KitAccessibilityDetailTest, WhatADialogCoversReadsAsNotShowingAndDoesNotActUntilItCloses)
{
    auto *page = place(new QWidget);
    page->resize(window.size());
    auto *button = new LumoraButton(scope, QStringLiteral("Go"), LumoraButtonVariant::primary);
    button->setParent(page);
    button->show();
    QSignalSpy clicked(button, &LumoraButton::clicked);
    const auto showing = [](QObject *object) { return !QAccessible::queryAccessibleInterface(object)->state().invisible; };
    // Showing, and pressable if it is a control.
    const auto offered = [&showing](LumoraButton *control) {
        return showing(control) &&
               !QAccessible::queryAccessibleInterface(control)->actionInterface()->actionNames().isEmpty();
    };
    ASSERT_TRUE(showing(page));
    ASSERT_TRUE(offered(button));
    ASSERT_GT(QAccessible::queryAccessibleInterface(page)->childCount(), 0);

    LumoraDialogOptions options;
    options.title = QStringLiteral("Blacklist");
    options.content = new QWidget;
    QPointer<LumoraDialogRoute> route = LumoraDialogShell::show(&window, scope, std::move(options));
    EXPECT_FALSE(showing(page));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page)->childCount(), 0);
    EXPECT_FALSE(offered(button));
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 0) << "a covered button was pressed";
    EXPECT_TRUE(showing(route.data()));
    EXPECT_TRUE(page->isVisible()) << "the page itself stays shown";

    LumoraDialogOptions over;
    over.title = QStringLiteral("Edit");
    over.content = new QWidget;
    QPointer<LumoraDialogRoute> edit = LumoraDialogShell::show(&window, scope, std::move(over));
    EXPECT_FALSE(showing(route.data())) << "the dialog beneath the second one is read";
    edit->close();
    EXPECT_TRUE(showing(route.data()));
    EXPECT_FALSE(showing(page)) << "the first dialog still covers the page";

    route->close();
    EXPECT_TRUE(showing(page));
    EXPECT_GT(QAccessible::queryAccessibleInterface(page)->childCount(), 0);
    EXPECT_TRUE(offered(button));
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);
}

// A labelled field is named by its caption, never by its placeholder or its
// text, and its value is its text; a number field's step buttons name the
// field they step.
TEST_F(KitAccessibilityDetailTest, AFieldIsNamedByItsCaptionAndItsStepButtonsNameIt)
{
    texts.setLanguage(QStringLiteral("ru"));
    const QString limit = texts.text(QStringLiteral("ui.queueLimit_b3c81e"));
    auto *number = place(new LumoraNumberField(scope, limit, 1, 50));
    number->setPlaceholder(QStringLiteral("25"));
    number->setText(QStringLiteral("12"));
    const QString request = texts.text(QStringLiteral("ui.request_4aed03"));
    auto *command = place(new LumoraTextField(scope, request), QPoint(10, 120));
    command->input()->setPlaceholder(QStringLiteral("!play"));
    command->input()->setText(QStringLiteral("!song"));

    const struct {
        QWidget *editor;
        QString caption;
        QString value;
    } fields[] = {{number->input()->editor(), limit, QStringLiteral("12")},
                  {command->input()->editor(), request, QStringLiteral("!song")}};
    for (const auto &field : fields) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field.editor);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), field.caption);
        EXPECT_EQ(read->text(QAccessible::Value), field.value) << field.caption.toStdString();
    }

    const std::pair<QWidget *, QString> steps[] = {{number->minusButton(), scope.kitTexts().decreaseField(limit)},
                                                   {number->plusButton(), scope.kitTexts().increaseField(limit)}};
    for (const auto &[button, name] : steps) {
        EXPECT_TRUE(name.contains(limit)) << name.toStdString();
        EXPECT_NE(name, scope.kitTexts().decrease());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name);
    }
}

// A field whose owner writes its caption after building it (and again in
// another language) is named by the caption, not by its placeholder.
TEST_F(KitAccessibilityDetailTest, AFieldCaptionedLaterIsNamedByItsCaption)
{
    auto *field = place(new LumoraTextField(scope, QString()));
    field->input()->setPlaceholder(QStringLiteral("Lumora"));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field->input()->editor());
    ASSERT_NE(read, nullptr);
    for (const char *language : {"en", "ru"}) {
        texts.setLanguage(QString::fromLatin1(language));
        const QString caption = texts.text(QStringLiteral("ui.assistantName_0befcf"));
        field->label()->setText(caption);
        EXPECT_EQ(read->text(QAccessible::Name), caption) << language;
    }
}

// A toast is read as an alert named by its message (what it says when its
// message changes in place); its close button is read inside it.
TEST_F(KitAccessibilityDetailTest, AToastIsReadAsAnAlertNamedByItsMessage)
{
    LumoraToastController toasts(clock);
    new LumoraToastHost(toasts, scope, &window);
    const QString refusal = QStringLiteral("Не удалось закрепить сообщение.");
    const QString id = toasts.showTracked(refusal, std::chrono::seconds(5), LumoraToastTone::error);
    LumoraToastCard *card = window.findChild<LumoraToastCard *>();
    ASSERT_NE(card, nullptr);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::AlertMessage);
    EXPECT_EQ(read->text(QAccessible::Name), refusal);
    ASSERT_EQ(read->childCount(), 1);
    EXPECT_EQ(read->child(0)->object(), card->closeButton());

    toasts.updateTracked(id, QStringLiteral("Сообщение закреплено."), LumoraToastTone::success);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Сообщение закреплено."));
}
