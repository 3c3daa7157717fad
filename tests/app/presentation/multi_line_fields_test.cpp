/*
 * Runs two parameterized tests over a table of multi-line fields: one clicks, types and tabs into
 * the field, the other tabs out and back again. Each table row builds its screen or dialog on the
 * fixture and hands back the editor together with a closure that reads where the typed text ends
 * up. The tests compare that closure's answer before and after the keys, so they follow the text
 * beyond the key press wherever the row reads a note, a setting or a draft. Where Tab should start
 * and land is worked out from Qt's focus chain and not listed per row. Teardown closes dialogs,
 * then deletes placed screens, then shuts the notes down, because the earlier ones use the later
 * ones.
 */
#include "history_dialogs_fixture.h"

#include "app/presentation/settings/settings_speech_adapter.h"
#include "app/presentation/settings/settings_summary_adapter.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/presentation/lumora_links_draft_input.h"
#include "features/links/presentation/lumora_links_screen.h"
#include "features/links/presentation/lumora_links_view_context.h"
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/summary_last_result_panel.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/cards/summary_voice_selector.h"
#include "features/settings/presentation/cards/tts_voice_preview_panel.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "features/settings/presentation/settings_view_context.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/presentation/editors/alert_content_settings_card.h"
#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"
#include "features/widgets/presentation/editors/widget_ticker_settings_editor.h"
#include "features/widgets/presentation/widget_studio_dialogs.h"
#include "support/fake_stream_workspace_facade.h"

#include <QLineEdit>

namespace {

// Declared ahead because the two types below refer to each other in a circle: a case's function
// takes the fixture, and the fixture's base class takes the case as its parameter type.
class MultiLineFieldTest;

// A multi-line field as a screen shows it: its editor and where what the
// streamer types ends up (the note, the stored setting, the draft).
struct OpenedField {
    QPlainTextEdit *editor = nullptr;
    // Called once before typing and again after it, so it has to read the live value each time and
    // not a copy taken when the field was opened. It refers to the fixture or to widgets on it,
    // and so is good for the running test only.
    std::function<QString()> value;
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest demands.
struct MultiLineFieldCase {
    const char *name;
    // A plain function pointer: a lambda converts to it only if it captures nothing, so everything
    // a row needs has to come in through the fixture.
    OpenedField (*open)(MultiLineFieldTest &test);
};

QPlainTextEdit *editorOf(LumoraTextField *field)
{
    // Gives null for a missing field and also for one whose editor is not a QPlainTextEdit, such
    // as a single-line one. The tests assert on null before they use the editor.
    return field ? qobject_cast<QPlainTextEdit *>(field->input()->editor()) : nullptr;
}

// Every multi-line text field of the program, each on its own screen or
// dialog over a window whose chat input had the focus before: what a click
// into the field and typed keys do, and where Tab from the field before it
// lands.
class MultiLineFieldTest : public HistoryDialogsTest, public ::testing::WithParamInterface<MultiLineFieldCase> {
public:
    using HistoryDialogsTest::core;
    using HistoryDialogsTest::dialog;
    using HistoryDialogsTest::host;
    using ShellTest::localization;
    using ShellTest::clock;
    using ShellTest::scope;
    using ShellTest::settle;
    using ShellTest::temp;
    using ShellTest::toasts;

    void SetUp() override
    {
        HistoryDialogsTest::SetUp();
        chatInput = new QLineEdit(&host);
        chatInput->setGeometry(10, 10, 400, 32);
        stage = new QWidget(&host);
        // The chat input ends at y 42 (10 + 32) and the stage starts at 50, so a screen placed on
        // the stage cannot cover it.
        stage->setGeometry(0, 50, host.width(), host.height() - 50);
        chatInput->show();
        stage->show();
        // Qt reports a focus widget only within the active window; without this the first
        // assertion on the chat input's focus could not hold.
        QApplication::setActiveWindow(&host);
        settle();
        notes = loadNotes();
    }
    void TearDown() override
    {
        // Dialogs go first, closed without a result, while the notes, the core and the other
        // objects they were opened with still exist.
        for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(&host))
            overlay->close(std::nullopt);
        settle();
        // Takes the placed screens with it. Left to the host, they would be destroyed after this
        // class's own members, because the host belongs to a base class, and would then hold
        // references to settings, adapters and drafts that are gone.
        delete stage;
        settle();
        awaitTask(notes->shutdown());
    }

    // A screen placed in the window below the chat input.
    template <typename W>
    W *place(W *widget)
    {
        // Passes ownership to the stage, so a row may hand over a bare new. QWidget::setParent
        // hides the widget, which is why show has to come after it.
        widget->setParent(stage);
        widget->setGeometry(stage->rect());
        widget->show();
        settle();
        return widget;
    }

    QLineEdit *chatInput = nullptr;
    QWidget *stage = nullptr;
    // Owned here and lent to the panel and the dialog, so it is shut down only after both have
    // been closed or deleted.
    std::unique_ptr<LumoraNotesController> notes;
    SettingsViewContext settings{scope, localization, &toasts, nullptr, {}};
    SettingsSpeechAdapter speech{core};
    SettingsSummaryAdapter summary{core};
    // The drafts live in the fixture and not in a row's function, since the preview panel keeps
    // working with them after that function has returned.
    SettingsTextDraft previewTemplate{QStringLiteral("{name}: {message}")};
    SettingsTextDraft previewMessage{QStringLiteral("hi")};
    FakeStreamWorkspaceFacade facade;
    StreamViewContext stream{facade, scope, localization, images, toasts, clock, temp.path(), {}, {}};
    LumoraWidgetStudioDialogs studioDialogs{scope, localization};
    // Takes studioDialogs, so it must stay declared below it: members are built in the order of
    // their declaration.
    AlertEditorServices alertServices{scope, localization, studioDialogs, nullptr};
    // Stays empty until the card's callback first runs, and the row reads that as an empty string.
    // The expected text is then just " typed", which holds only while a default rule starts with
    // an empty template.
    std::optional<QString> alertTemplate;
    QString tickerText;
};

// Where Tab goes round in: the dialog the editor is in while one is open,
// else its window.
QWidget *tabScope(QWidget *editor)
{
    for (QWidget *up = editor->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<LumoraOverlay *>(up))
            return up;
    return editor->window();
}

// Where Tab starts from: the nearest widget before the editor that Tab
// stops at, inside the dialog when one is open (else the dialog itself,
// which holds the focus when it opens).
QWidget *fieldBefore(QWidget *editor)
{
    QWidget *scope = tabScope(editor);
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the editor, and widgets behind an open dialog have to be filtered out by ancestry. The
    // policy test looks at the TabFocus bit: StrongFocus contains it, ClickFocus does not.
    for (QWidget *w = editor->previousInFocusChain(); w && w != editor; w = w->previousInFocusChain())
        if (scope->isAncestorOf(w) && w->isVisibleTo(scope) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return scope;
}

// Where Tab from the editor goes: the next widget after it that Tab stops
// at, inside the dialog when one is open (which keeps Tab inside, coming
// round to the editor itself when it is the only one).
QWidget *fieldAfter(QWidget *editor)
{
    QWidget *scope = tabScope(editor);
    // QWidget::isAncestorOf also answers true for the widget itself, so the scope is ruled out by
    // name. The backward walk lets it through, because there the dialog itself is a proper place
    // to start from.
    for (QWidget *w = editor->nextInFocusChain(); w && w != editor; w = w->nextInFocusChain())
        if (w != scope && scope->isAncestorOf(w) && w->isVisibleTo(scope) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return editor;
}

// The chat input has the focus first, so a field that fails to take it leaves the typed keys
// there, where the later check on the chat input's text finds them.
TEST_P(MultiLineFieldTest, AClickPutsTheCaretInTheFieldAndTabFromTheFieldBeforeLandsInIt)
{
    chatInput->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), chatInput);
    const OpenedField field = GetParam().open(*this);
    ASSERT_NE(field.editor, nullptr);
    ASSERT_TRUE(field.editor->isVisible());
    EXPECT_FALSE(field.editor->accessibleName().trimmed().isEmpty()) << "a screen reader names the field";
    const QString before = field.value();
    // The streamer's window is the active one, as a click into it makes it.
    QApplication::setActiveWindow(field.editor->window());

    QWidget *viewport = field.editor->viewport();
    // Aims four pixels in from the bottom right corner, for instance (296, 76) in a viewport of
    // 300 by 80. That lies past the end of a short text, so the caret goes to the end and "Go"
    // becomes "Go typed".
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 4, viewport->height() - 4));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field.editor) << "the click gives the field the caret";
    // The keys go to whatever has the focus and not straight to the editor, as they would from a
    // real keyboard.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
    settle();
    EXPECT_EQ(field.value(), before + QStringLiteral(" typed"));
    EXPECT_EQ(chatInput->text(), QString()) << "nothing typed goes elsewhere";

    QWidget *previous = fieldBefore(field.editor);
    ASSERT_NE(previous, field.editor);
    previous->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), previous);
    QTest::keyClick(previous, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), field.editor)
        << "Tab from " << previous->metaObject()->className() << " lands in the field";
}

// A multi-line field is a form field: Tab moves on (Shift+Tab back) and
// types no tab into the text.
TEST_P(MultiLineFieldTest, TabFromTheFieldMovesOnAndTypesNoTab)
{
    const OpenedField field = GetParam().open(*this);
    ASSERT_NE(field.editor, nullptr);
    QApplication::setActiveWindow(field.editor->window());
    QWidget *viewport = field.editor->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 4, viewport->height() - 4));
    settle();
    ASSERT_EQ(QApplication::focusWidget(), field.editor);
    const QString before = field.value();
    // Worked out before the key press, while the focus is still in the editor and the chain is the
    // one Tab will follow.
    QWidget *next = fieldAfter(field.editor);

    // QPlainTextEdit inserts a tab character unless tabChangesFocus is set, so both the text and
    // the focus are checked.
    QTest::keyClick(field.editor, Qt::Key_Tab);
    settle();
    EXPECT_EQ(field.value(), before) << "no tab in the text";
    EXPECT_EQ(QApplication::focusWidget(), next)
        << "Tab lands on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << " instead of " << next->metaObject()->className();
    // Sent to the widget Tab landed on. QWidget treats Tab with Shift as a step back, the same as
    // Key_Backtab. If the editor is the only stop in its dialog, both keys leave the focus on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field.editor) << "Shift+Tab comes back";
    EXPECT_EQ(field.value(), before);
}

// One row per field. The lambdas stand outside the fixture class and reach only its public
// members, hence the using declarations there.
const MultiLineFieldCase multiLineFields[] = {
    {"notes_panel",
     [](MultiLineFieldTest &t) {
         // The closure keeps the id and looks the note up on each call, so it holds no pointer
         // into the notes while they are edited.
         const QString id = t.notes->create(QStringLiteral("Plan"), QStringLiteral("Go")).id();
         auto *panel = t.place(new StreamNotesPanel(t.dialog, t.notes.get(), {}));
         EXPECT_EQ(panel->rows().size(), 1);
         // The editor shows a note only after its row is clicked. The guard is needed because a
         // failed EXPECT lets the code run on, and an ASSERT cannot be used in a function that
         // returns a value.
         if (!panel->rows().isEmpty())
             QTest::mouseClick(panel->rows().first(), Qt::LeftButton);
         t.settle();
         return OpenedField{panel->editor(), [&t, id] { return t.notes->byId(id)->body(); }};
     }},
    {"notes_dialog_body",
     [](MultiLineFieldTest &t) {
         const QString id = t.notes->create(QStringLiteral("Plan"), QStringLiteral("Go")).id();
         const LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&t.host, t.dialog, *t.notes, id);
         t.settle();
         return OpenedField{editorOf(parts.view->bodyField()), [&t, id] { return t.notes->byId(id)->body(); }};
     }},
    {"pin_message",
     [](MultiLineFieldTest &t) {
         StreamPinMessageDialog::open(&t.host, t.stream, QStringLiteral("gg"));
         StreamPinMessageDialog *pin = nullptr;
         waitUntil([&] { return (pin = t.host.findChild<StreamPinMessageDialog *>()) != nullptr; });
         t.settle();
         // If the dialog has not turned up when the wait ends, the empty result makes the test
         // fail on its null editor before value is ever called.
         if (!pin)
             return OpenedField{};
         LumoraInput *input = pin->input();
         return OpenedField{qobject_cast<QPlainTextEdit *>(input->editor()), [input] { return input->text(); }};
     }},
    {"marker_description",
     [](MultiLineFieldTest &t) {
         const StreamMarkerEditorDialog::Parts parts =
             StreamMarkerEditorDialog::open(&t.host, t.dialog, t.core, historyCaptureTime, QStringLiteral("s1"));
         t.settle();
         LumoraInput *input = parts.view->descriptionField()->input();
         return OpenedField{editorOf(parts.view->descriptionField()), [input] { return input->text(); }};
     }},
    {"summary_instruction",
     [](MultiLineFieldTest &t) {
         auto *card = t.place(new SummarySettingsCard(t.settings, t.summary));
         LumoraInput *input = card->instructionField()->input();
         return OpenedField{editorOf(card->instructionField()), [input] { return input->text(); }};
     }},
    {"summary_delivery_style",
     [](MultiLineFieldTest &t) {
         // Awaited first, so the editor is built with the voice service already connected. The
         // value is read from the core, so the typed text must get through the adapter to count.
         awaitTask(t.core.connectGeminiTts(QStringLiteral("key")));
         auto *editor = t.place(new GeminiSummaryStyleEditor(t.settings, t.summary));
         return OpenedField{editorOf(editor->field()), [&t] { return t.core.geminiSummaryStyle(); }};
     }},
    {"gemini_chat_style",
     [](MultiLineFieldTest &t) {
         awaitTask(t.core.connectGeminiTts(QStringLiteral("key")));
         auto *panel = t.place(new GeminiChatVoicePanel(t.settings, t.speech));
         return OpenedField{editorOf(panel->styleField()), [&t] { return t.core.geminiChatStyle(); }};
     }},
    {"voice_preview_text",
     [](MultiLineFieldTest &t) {
         auto *panel =
             t.place(new TtsVoicePreviewPanel(t.settings, t.speech, t.previewTemplate, t.previewMessage));
         return OpenedField{editorOf(panel->messageField()), [&t] { return t.previewMessage.text(); }};
     }},
    {"alert_text_template",
     [](MultiLineFieldTest &t) {
         auto *card = t.place(new AlertContentSettingsCard(
             t.alertServices, AlertRuleSettings{}, {}, {},
             [&t](const AlertRuleSettings &rule) { t.alertTemplate = rule.textTemplate; }));
         return OpenedField{editorOf(card->templateField()), [&t] { return t.alertTemplate.value_or(QString()); }};
     }},
    {"links_text_block",
     [](MultiLineFieldTest &t) {
         LumoraLinksViewContext links{t.scope, t.localization, t.toasts, t.clock,
                                      [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
         auto *screen = t.place(new LumoraLinksScreen(std::move(links), QStringLiteral("u1"), t.temp.path(), nullptr,
                                                      LumoraLinksSettings()));
         // The blocks can be picked only once the screen has loaded its state, and the text input
         // is looked up after its section is shown and its block expanded. Its object name is the
         // block id plus a suffix, here "about-me-text".
         waitUntil([screen] { return !screen->state().isLoading(); });
         const QString id = QStringLiteral("about-me");
         screen->state().setSection(LumoraLinksSection::blocks);
         screen->state().setExpandedBlockId(id);
         t.settle();
         auto *text = screen->findChild<LumoraLinksDraftInput *>(id + QStringLiteral("-text"));
         LumoraLinksEditorState &state = screen->state();
         // Searches the draft anew on each call. A missing block gives a fixed text that never
         // gains " typed", so the comparison fails instead of passing by chance.
         return OpenedField{text ? qobject_cast<QPlainTextEdit *>(text->input()->editor()) : nullptr, [&state, id] {
                                for (const LumoraLinksBlock &block : state.draft().blocks)
                                    if (block.id == id)
                                        return block.description;
                                return QStringLiteral("(no block)");
                            }};
     }},
    {"ticker_text",
     [](MultiLineFieldTest &t) {
         // Set before the editor is built, as the settings are made from it; the callback then
         // writes each edit back, turning "Hi" into "Hi typed".
         t.tickerText = QStringLiteral("Hi");
         auto *editor = t.place(new TickerWidgetSettingsEditor(
             t.scope, t.localization, TickerWidgetSettings(t.tickerText),
             [&t](const TickerWidgetSettings &next) { t.tickerText = next.text(); }, WidgetEditorSharedSections{}));
         return OpenedField{editorOf(editor->textField()), [&t] { return t.tickerText; }};
     }},
};

INSTANTIATE_TEST_SUITE_P(Fields, MultiLineFieldTest, ::testing::ValuesIn(multiLineFields),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
