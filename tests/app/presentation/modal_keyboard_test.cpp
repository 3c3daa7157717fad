#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "composed_note_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"
#include "support/widget_artifact.h"

#include <QDir>

namespace {

using namespace std::chrono_literals;

// The enabled states a widget went through, in order.
class EnabledLog final : public QObject {
public:
    explicit EnabledLog(QWidget *widget) : _widget(widget) { widget->installEventFilter(this); }
    ~EnabledLog() override
    {
        if (_widget)
            _widget->removeEventFilter(this);
    }
    QList<bool> states;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::EnabledChange)
            states.append(_widget->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> _widget;
};

// The keyboard inside a dialog of the composed program, as a hand uses it:
// the stream page with chat flowing and the notes panel open on a note
// beneath, the blacklist opened from the Tools menu with real clicks, every
// key typed into the window. The fake core stores a rule on a later turn of
// the event loop, as the real one does, so its field is off meanwhile.
class ModalKeyboardTest : public ComposedNoteTest {
protected:
    void SetUp() override
    {
        composeOnNote(QSize(1700, 900));
        const LumoraSession live(QStringLiteral("s-live"), UtcTime::fromMillis(1'700'000'000'000));
        core->session = live;
        core->active = live;
        core->notify();
        flowChat(500ms);
        StreamNotesPanel *panel = notesPanel();
        ASSERT_TRUE(panel && panel->isEditorMode()) << "the note is open beneath";
    }

    StreamBlacklistDialog *openBlacklist()
    {
        chooseFromMenu("ui.tools_4fa8cc", "ui.blacklist_8402e8");
        LumoraDialogRoute *route = topDialog();
        return route ? route->findChild<StreamBlacklistDialog *>() : nullptr;
    }
    QWidget *addButton(StreamBlacklistDialog *dialog) const
    {
        for (LumoraButton *button : dialog->findChildren<LumoraButton *>())
            if (button->label() == tr("ui.add_61cc55"))
                return button;
        return nullptr;
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The focused widget, for messages.
    std::string focusedName() const
    {
        QWidget *widget = focused();
        if (!widget)
            return "no widget";
        return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " in " +
               (widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "nothing");
    }
    bool keysStayIn(const QWidget *route) const
    {
        return route && (focused() == route || route->isAncestorOf(focused()));
    }
};

// The blacklist's one field has the caret when the dialog opens and keeps
// it through every change: five words typed each with Enter at once after
// the last are five rules, a word added with the Add button is followed by
// the next one typed, and a refused word and an edited rule leave the caret
// in the field. Each change turns the field off while it runs.
TEST_F(ModalKeyboardTest, TheBlacklistFieldKeepsTheCaretThroughEveryAddRefusalAndEdit)
{
    StreamBlacklistDialog *dialog = openBlacklist();
    ASSERT_NE(dialog, nullptr) << "Tools → Blacklist opens the blacklist";
    QPointer<LumoraDialogRoute> route = topDialog();
    QWidget *field = dialog->input()->editor();
    EXPECT_EQ(focused(), field) << "the dialog opens with the caret in its field, not on " << focusedName();
    clickCentre(field); // where a hand puts it anyway

    const QStringList words{"alpha", "bravo", "charlie", "delta", "echo"};
    for (const QString &word : words) {
        SCOPED_TRACE(word.toStdString());
        EnabledLog log(dialog->input());
        type(word);
        press(Qt::Key_Return);
        settle();
        EXPECT_EQ(log.states, (QList<bool>{false, true})) << "the field is off while the change runs";
        EXPECT_EQ(focused(), field) << "the caret is back in the field";
    }
    EXPECT_EQ(core->blacklist, words) << "five Enters, five rules";
    flowChat(300ms);

    type(QStringLiteral("foxtrot"));
    clickCentre(addButton(dialog));
    ASSERT_TRUE(core->blacklist.contains(QStringLiteral("foxtrot")));
    type(QStringLiteral("golf"));
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("golf")) << "typed after an Add click";
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(core->blacklist.contains(QStringLiteral("golf")));

    type(QStringLiteral("sp*am"));
    press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(dialog->errorText().isEmpty()) << "the word is refused";
    EXPECT_EQ(focused(), field) << "a refusal leaves the caret in the field";
    type(QStringLiteral("x"));
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("sp*amx")) << "the refused word stays to be corrected";

    // Editing a rule through its own dialog: Enter there saves, and the
    // caret comes back to the add field.
    QWidget *edit = nullptr;
    for (StreamSelectableText *text : dialog->findChildren<StreamSelectableText *>())
        if (text->isVisible() && text->toPlainText() == QStringLiteral("alpha"))
            edit = text->parentWidget()->findChild<LumoraIconButton *>(QStringLiteral("edit"));
    clickCentre(edit);
    ASSERT_NE(topDialog(), route.data()) << "the edit dialog opened";
    type(QStringLiteral("s"));
    press(Qt::Key_Return);
    settle();
    ASSERT_EQ(topDialog(), route.data());
    ASSERT_TRUE(waitUntil([&] { return core->blacklist.contains(QStringLiteral("alphas")); }));
    settle();
    EXPECT_EQ(focused(), field) << "after an edit the caret is in the field";
    flowChat(300ms);
    EXPECT_EQ(noteBody(), QStringLiteral("Intro")) << "no key reached the note beneath";
}

// While the blacklist is open no key reaches the page it covers, also in
// the moment its field is off: Tab stays inside the dialog, typed letters
// do not land in the note beneath, and Escape closes the dialog.
TEST_F(ModalKeyboardTest, WhileTheBlacklistIsOpenNoKeyReachesThePageBeneathAndEscapeClosesIt)
{
    StreamBlacklistDialog *dialog = openBlacklist();
    ASSERT_NE(dialog, nullptr);
    QPointer<LumoraDialogRoute> route = topDialog();
    // The first rule is stored only once the test lets it.
    const Completion stored;
    core->blacklistStorage = stored;
    clickCentre(dialog->input()->editor());
    type(QStringLiteral("raid"));
    press(Qt::Key_Return);
    flowChat(300ms);
    ASSERT_TRUE(dialog->isBusy());
    ASSERT_FALSE(dialog->input()->isEnabled());
    // Keys while the change runs.
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(keysStayIn(route)) << "Tab " << i << " went to " << focusedName();
        type(QStringLiteral("z"));
    }
    EXPECT_EQ(noteBody(), QStringLiteral("Intro")) << "keys typed while the field was off reached the note";
    stored.complete();
    settle();
    ASSERT_TRUE(core->blacklist.contains(QStringLiteral("raid")));
    EXPECT_EQ(focused(), dialog->input()->editor()) << "the field has the caret again";
    flowChat(300ms);
    // And after it, from the field.
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        settle();
        EXPECT_TRUE(keysStayIn(route)) << "Tab " << i << " went to " << focusedName();
    }
    type(QStringLiteral("yy"));
    flowChat(300ms);
    EXPECT_EQ(noteBody(), QStringLiteral("Intro")) << "keys typed over the dialog reached the note beneath";

    // Escape right after an add closes the dialog.
    core->blacklistStorage.reset();
    type(QStringLiteral("spam"));
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(core->blacklist.contains(QStringLiteral("yyspam"))) << "the keys typed after Tab went to the field";
    press(Qt::Key_Escape);
    settle();
    EXPECT_TRUE(!route || route->isClosed()) << "Escape closes the dialog";
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_EQ(noteBody(), QStringLiteral("Intro"));
}

// A rule's text is as high as its line and level with its buttons.
TEST_F(ModalKeyboardTest, ABlacklistRulesTextIsLevelWithItsButtons)
{
    core->blacklist = {QStringLiteral("spam"), QStringLiteral("raid*")};
    StreamBlacklistDialog *dialog = openBlacklist();
    ASSERT_NE(dialog, nullptr);
    flowChat(300ms);
    int rows = 0;
    for (StreamSelectableText *text : dialog->findChildren<StreamSelectableText *>()) {
        if (!text->isVisible())
            continue;
        SCOPED_TRACE(text->toPlainText().toStdString());
        QWidget *row = text->parentWidget();
        auto *edit = row->findChild<LumoraIconButton *>(QStringLiteral("edit"));
        auto *remove = row->findChild<LumoraIconButton *>(QStringLiteral("delete"));
        ASSERT_TRUE(edit && remove);
        // Where the text's lines are drawn: from its top, as high as they are.
        const QRect lines(text->mapTo(row, QPoint()), QSize(text->width(), text->heightForWidth(text->width())));
        EXPECT_LE(std::abs(lines.center().y() - edit->geometry().center().y()), 1)
            << "text lines " << lines.top() << "-" << lines.bottom() << ", edit button " << edit->geometry().top()
            << "-" << edit->geometry().bottom();
        EXPECT_EQ(edit->geometry().center().y(), remove->geometry().center().y());
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/dialogs");
    QDir().mkpath(directory);
    EXPECT_TRUE(renderAtTwiceTheSize(*gate, scope.theme().scaffoldBackground())
                    .save(directory + QStringLiteral("/tools_blacklist_rules.png")));
}

} // namespace
