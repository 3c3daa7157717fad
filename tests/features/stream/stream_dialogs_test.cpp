/*
 * Drives the stream feature's pin-message, viewer-settings and blacklist dialogs inside the
 * fixture's window and checks them from outside: what they show, which calls reach the facade and
 * what ends up on disk. Each test prepares the facade or the stored draft first, because a dialog
 * takes its starting state when it opens. After an action the test either awaits the returned task
 * or lets the event loop settle before it looks. Delays and animations run on the fixture's clock,
 * so time passes only by explicit advances. Parameterised suites repeat the layout check per
 * language and the selection menu at its length limits.
 */
#include "core/common/async_write_queue.h"
#include "core/common/file_saves.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/stream/data/stream_pin_draft_store.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "features/stream/presentation/stream_blacklist_selection_area.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "stream_ui_fixture.h"
#include "support/await_task.h"
#include "support/full_disk.h"

#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

// Tests of the pin dialog and its draft. Drafts are written and read through a fresh
// StreamPinDraftStore on the fixture's data directory, so an expectation sees what was persisted
// and not what a dialog still holds in memory.
class StreamPinDialogTest : public StreamUiTest {
protected:
    // Opens the dialog and polls for it, since open() hands nothing back here and the widget need
    // not exist yet when it returns. The result is null when the wait runs out. An earlier dialog
    // must be gone first, or findChild could return that one.
    StreamPinMessageDialog *openDialog(const QString &initialText)
    {
        StreamPinMessageDialog::open(&window, context, initialText);
        StreamPinMessageDialog *dialog = nullptr;
        // The predicate assigns and tests in one step, so the pointer that ended the wait is the
        // one returned.
        waitUntil([&] { return (dialog = window.findChild<StreamPinMessageDialog *>()) != nullptr; });
        settle();
        return dialog;
    }

    // Blocks until the read has finished. A missing draft shows up as an empty text, which the
    // typing test relies on.
    StreamPinDraft storedDraft() { return awaitTask(StreamPinDraftStore(dataDirectory.path()).read()); }
    void storeDraft(const StreamPinDraft &draft) { awaitTask(StreamPinDraftStore(dataDirectory.path()).write(draft)); }
};

TEST_F(StreamPinDialogTest, TheInitialTextIsTrimmedAndAnEmptyOneFallsBackToTheDraftAsTyped)
{
    storeDraft({QStringLiteral("  saved draft  "), 1800});
    StreamPinMessageDialog *fromMessage = openDialog(QStringLiteral("   word   "));
    ASSERT_NE(fromMessage, nullptr);
    EXPECT_EQ(fromMessage->input()->text(), QStringLiteral("word"));
    // The message supplies only the text; the duration still comes from the stored draft.
    EXPECT_EQ(fromMessage->durationSeconds(), 1800);
    fromMessage->cancel();
    settle();
    // Closing saved the edited text; the streamer's earlier draft comes back.
    EXPECT_EQ(storedDraft().text, QStringLiteral("word"));
    // The draft has to be stored again because cancelling the first dialog replaced it with
    // "word"; the second dialog would otherwise show that.
    storeDraft({QStringLiteral("  saved draft  "), 1800});
    StreamPinMessageDialog *fromDraft = openDialog(QString());
    EXPECT_EQ(fromDraft->input()->text(), QStringLiteral("  saved draft  "));
}

TEST_F(StreamPinDialogTest, BlankOrOverlongTextIsRefusedAndExactlyOneThousandPins)
{
    // Spaces alone count as no message, so pin() must set the error and stop before the facade is
    // called.
    StreamPinMessageDialog *dialog = openDialog(QStringLiteral("   "));
    dialog->pin();
    settle();
    EXPECT_EQ(dialog->errorText(), tr(QStringLiteral("ui.enterAMessageUpTo1000Characters_639d8c")));
    EXPECT_TRUE(facade.pinCalls.isEmpty());
    // One character past the limit is refused and the next text, exactly 1000 long, is accepted,
    // which pins the boundary from both sides.
    dialog->input()->setText(QString(1001, QLatin1Char('a')));
    dialog->pin();
    settle();
    EXPECT_TRUE(facade.pinCalls.isEmpty());
    dialog->input()->setText(QString(1000, QLatin1Char('a')));
    dialog->setDurationSeconds(300);
    // A successful pin destroys the dialog, so a guarded pointer is taken beforehand; the raw one
    // must not be touched after the settle below.
    const QPointer<StreamPinMessageDialog> pinning(dialog);
    dialog->pin();
    settle();
    ASSERT_EQ(facade.pinCalls.size(), 1);
    // The dialog counts in seconds and the facade receives milliseconds: 300 s arrives as 300'000
    // ms.
    EXPECT_EQ(facade.pinCalls.first().second, std::chrono::milliseconds(300'000));
    EXPECT_TRUE(pinning.isNull()) << "a pinned message closes its dialog";
}

TEST_F(StreamPinDialogTest, EnterTwiceQuicklyPinsOnce)
{
    StreamPinMessageDialog *dialog = openDialog(QStringLiteral("Giveaway at 9"));
    QWidget *editor = dialog->input()->editor();
    // Both key presses are delivered synchronously with no event loop turn between them, so the
    // second arrives before the test has let the first pin finish. The dialog must ignore it for
    // the count to stay at one.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &enter);
    QCoreApplication::sendEvent(editor, &enter);
    settle();
    EXPECT_EQ(facade.pinCalls.size(), 1);
}

TEST_F(StreamPinDialogTest, ARefusalOfTheControllerKeepsTheDialogOpenWithItsError)
{
    // Makes the next setPinnedMessage call fail with this text. The dialog is expected to show its
    // own translated message, not the controller's wording.
    facade.failNext.insert(QStringLiteral("setPinnedMessage"), QStringLiteral("PinnedMessageController is disposed."));
    StreamPinMessageDialog *dialog = openDialog(QStringLiteral("hello"));
    dialog->pin();
    settle();
    EXPECT_EQ(dialog->errorText(), tr(QStringLiteral("ui.couldNotPinThisMessage_80ad61")));
    EXPECT_FALSE(dialog->isPinned());
}

TEST_F(StreamPinDialogTest, TypingSavesTheDraftOnce350MillisecondsAfterTheLastEditAndClosingSavesAtOnce)
{
    StreamPinMessageDialog *dialog = openDialog(QStringLiteral("a"));
    auto *line = dialog->input();
    line->setText(QStringLiteral("ab"));
    // Setting the text from code is not typing, so the test emits edited itself to start the
    // delayed save.
    emit line->edited(line->text());
    clock.advance(200ms);
    line->setText(QStringLiteral("abc"));
    emit line->edited(line->text());
    clock.advance(200ms);
    // 400 ms after the first edit but only 200 ms after the second. A delay that was not restarted
    // by the second edit would have fired at 350 ms and left a draft here.
    EXPECT_EQ(storedDraft().text, QString());
    // Now 400 ms have passed since the last edit, which is beyond the 350 ms delay, so "abc" is on
    // disk.
    clock.advance(200ms);
    EXPECT_EQ(storedDraft().text, QStringLiteral("abc"));
    // No edited signal follows this change, so the draft found afterwards can only come from the
    // save that closing makes from the field's current text.
    line->setText(QStringLiteral("abcd"));
    dialog->cancel();
    settle();
    EXPECT_EQ(storedDraft().text, QStringLiteral("abcd"));
}

// A draft the full disk refused outlives its dialog: the program's FileSaves
// keep it (a dialog opened meanwhile shows it) and it is on disk once there
// is room, told once.
TEST_F(StreamPinDialogTest, ADraftRefusedByAFullDiskIsWrittenOnceThereIsRoomAfterItsDialogClosed)
{
    const QString typed = QStringLiteral("typed on a full disk");
    FileSaves saves(clock);
    QStringList told;
    saves.setTell([&told](const QString &text) { told << text; });
    // From here the dialogs hand their writes to this FileSaves, which lives longer than either
    // dialog and can therefore retry after they are gone.
    context.saves = &saves;
    {
        // Writes fail for lack of space until this object leaves the inner block; the retry after
        // the block is the first one that can succeed.
        const ScopedFullDisk full;
        const QPointer<StreamPinMessageDialog> dialog = openDialog(QString());
        ASSERT_FALSE(dialog.isNull());
        dialog->input()->setText(typed);
        emit dialog->input()->edited(typed);
        dialog->cancel();
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog is gone";
        settle();
        // The refusal is reported once, and the count is checked again at the end to show that the
        // failed retry and the late success add no further message.
        EXPECT_EQ(told.size(), 1) << told.join(u" | ").toStdString();
        EXPECT_EQ(saves.waiting(), QStringList{QString::fromLatin1(StreamPinDraftStore::fileName)});

        // The disk still holds no such text, so a second dialog that shows it must have taken it
        // from the waiting save.
        const QPointer<StreamPinMessageDialog> again = openDialog(QString());
        ASSERT_FALSE(again.isNull());
        EXPECT_EQ(again->input()->text(), typed) << "the kept draft, not the one on disk";
        again->cancel();
        ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
        // One retry interval passes while the disk is still full: the retry fails and the draft
        // has to stay queued.
        clock.advance(AsyncWriteQueue::settingsRetryInterval);
        settle();
        EXPECT_NE(storedDraft().text, typed) << "still full";
    }
    clock.advance(AsyncWriteQueue::settingsRetryInterval);
    EXPECT_TRUE(waitUntil([&] { return storedDraft().text == typed; })) << storedDraft().text.toStdString();
    EXPECT_TRUE(saves.waiting().isEmpty());
    EXPECT_EQ(told.size(), 1);
    // The written draft's writer is let go on the next turn.
    settle();
    // The FileSaves is local to this test while the context belongs to the fixture and outlives
    // it, so the pointer is cleared before it would dangle.
    context.saves = nullptr;
}

// Tests of the viewer's settings dialog. They share one viewer, and overrides, custom names and
// recorded calls in the facade are all found under that viewer's key.
class StreamUserSettingsTest : public StreamUiTest {
protected:
    // Without a message the dialog opens for the viewer alone; with one it also offers moderation
    // of that message. The widget is looked up once after settling, with no polling, so the result
    // is null if it did not open.
    StreamUserSettingsDialog *dialogFor(std::optional<UnifiedEvent> message = std::nullopt)
    {
        StreamUserSettingsDialog::open(&window, context, user, message);
        settle();
        return window.findChild<StreamUserSettingsDialog *>();
    }

    PlatformUser user = stream_events::viewer(StreamPlatform::youtube, QStringLiteral("y1"), QStringLiteral("anna_tv"));
};

TEST_F(StreamUserSettingsTest, AViewerWithoutOverrideStartsWithEverythingOnAndTheGlobalVoice)
{
    StreamUserSettingsDialog *dialog = dialogFor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ttsEnabled());
    EXPECT_TRUE(dialog->widgetMessagesEnabled());
    EXPECT_TRUE(dialog->musicRequestsEnabled());
    EXPECT_FALSE(dialog->aliasEnabled());
    EXPECT_FALSE(dialog->voiceOverride().has_value());
    // The first choice is a marker for "follow the global voice" and not a voice id, which is why
    // voiceOverride() is empty while it is selected.
    EXPECT_EQ(dialog->voiceChoices().first(), QString::fromLatin1(StreamUserSettingsDialog::globalVoiceChoice));
    // No global voice is set up in this test, so the label carries no voice name in brackets; a
    // later test covers the form with one.
    EXPECT_EQ(dialog->voiceLabel(dialog->voiceChoices().first()), tr(QStringLiteral("ui.useGlobalVoice_2b3a20")));
    EXPECT_EQ(dialog->title(), QStringLiteral("anna_tv"));
}

TEST_F(StreamUserSettingsTest, TurningTheAliasOffRemovesItAndCancelStoresNothing)
{
    // The alias is placed in both maps: the override is what submit() must remove, and the custom
    // name goes with it for the displayed title.
    facade.overrides.insert(user.key(), UserOverride(user.platform(), user.platformUserId(), QStringLiteral("Anna")));
    facade.customNames.insert(user.key(), QStringLiteral("Anna"));
    StreamUserSettingsDialog *dialog = dialogFor();
    EXPECT_TRUE(dialog->aliasEnabled());
    EXPECT_EQ(dialog->title(), QStringLiteral("Anna (anna_tv)"));
    dialog->setTtsEnabled(false);
    dialog->cancel();
    settle();
    EXPECT_FALSE(facade.calls.contains(QStringLiteral("saveUserPreferences ") + user.key()));

    StreamUserSettingsDialog *again = dialogFor();
    again->setAliasEnabled(false);
    awaitTask(again->submit());
    // The alias was the only thing this override held, so turning it off leaves nothing worth
    // keeping and the whole entry disappears.
    EXPECT_FALSE(facade.overrides.contains(user.key()));
    // Comparing the whole call list fixes the order, preferences before voice, and also shows that
    // the cancelled dialog left no call of its own behind.
    EXPECT_EQ(facade.calls, QStringList({QStringLiteral("saveUserPreferences ") + user.key(),
                                          QStringLiteral("setUserTtsVoiceOverride ") + user.key()}));
}

TEST_F(StreamUserSettingsTest, AVoiceNoLongerOfferedStaysListedAndTheGlobalChoiceClearsIt)
{
    facade.voiceOptions = {{QStringLiteral("v1"), QStringLiteral("Voice one")}};
    facade.globalVoice = QStringLiteral("v1");
    // Only the voice is set, and "gone" is not among the offered options. The other optional
    // settings stay unset.
    facade.overrides.insert(user.key(), UserOverride(user.platform(), user.platformUserId(), std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, QStringLiteral("gone")));
    StreamUserSettingsDialog *dialog = dialogFor();
    // The order is the global marker, then the offered voices, then the stored voice that is no
    // longer offered. Dropping "gone" from the list would leave the current override without an
    // entry to show.
    EXPECT_EQ(dialog->voiceChoices(),
              QStringList({QString::fromLatin1(StreamUserSettingsDialog::globalVoiceChoice), "v1", "gone"}));
    EXPECT_EQ(dialog->voiceOverride(), QStringLiteral("gone"));
    EXPECT_EQ(dialog->voiceLabel(QString::fromLatin1(StreamUserSettingsDialog::globalVoiceChoice)),
              QStringLiteral("Use global voice (Voice one)"));
    // Choosing the marker has to clear the stored override on submit, not store the marker as if
    // it were a voice.
    dialog->chooseVoice(QString::fromLatin1(StreamUserSettingsDialog::globalVoiceChoice));
    awaitTask(dialog->submit());
    EXPECT_FALSE(facade.ttsVoiceOverrideFor(user).has_value());
}

TEST_F(StreamUserSettingsTest, FromASpoilerTheFirstButtonRestoresTheMessageAndCloses)
{
    const UnifiedEvent message = stream_events::event(1, UnifiedEventType::chatMessage,
                                                      std::make_shared<ChatMessagePayload>(QStringLiteral("x")), user);
    // The message is put among the live events and marked as a spoiler before the dialog opens,
    // since the button's label depends on the message's current disposition.
    facade.liveEvents = {message};
    facade.moderation.insert(message.eventId(), MessageModerationDisposition::spoiler);
    StreamUserSettingsDialog *dialog = dialogFor(message);
    ASSERT_NE(dialog->spoilerButton(), nullptr);
    EXPECT_EQ(dialog->spoilerButton()->label(), tr(QStringLiteral("ui.removeSpoiler_87604e")));
    QPointer<StreamUserSettingsDialog> alive(dialog);
    emit dialog->spoilerButton()->clicked();
    settle();
    EXPECT_EQ(facade.messageModerationFor(message), MessageModerationDisposition::visible);
    EXPECT_TRUE(LumoraOverlay::openOverlays(&window).isEmpty());
}

// The texts of one interface language, as the program loads them.
class StreamLanguageTexts final : public Translator {
public:
    explicit StreamLanguageTexts(const QString &language) : _languageTexts(LumoraLocalization::loadAsset(language)) {}
    // A key without a translation is returned as it is, so a missing text shows up as its key
    // instead of an empty label.
    QString text(const QString &key) const override { return _languageTexts.value(key, key); }
    using Translator::text;

private:
    QHash<QString, QString> _languageTexts;
};

// One case of the layout test: an interface language and the message's disposition when the dialog
// opens, which decides the wording of the moderation buttons.
struct ViewerDialogLanguage {
    const char *language;
    MessageModerationDisposition disposition;
};

// The base fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class StreamUserSettingsLanguages : public StreamUserSettingsTest,
                                    public ::testing::WithParamInterface<ViewerDialogLanguage> {};

// Opened from a message, the dialog's own words are shown whole in every
// language: the moderation buttons stand one above the other when their
// labels do not fit side by side.
TEST_P(StreamUserSettingsLanguages, ShowsEveryButtonAndLabelWhole)
{
    StreamLanguageTexts language{QString::fromLatin1(GetParam().language)};
    // Uses the fixture's own collaborators with the chosen language in the translator's place, so
    // only the words differ from the other tests.
    const StreamViewContext translated{facade, scope, language, images, toasts, clock, dataDirectory.path(), {}, {}};
    const UnifiedEvent message = stream_events::event(1, UnifiedEventType::chatMessage,
                                                      std::make_shared<ChatMessagePayload>(QStringLiteral("x")), user);
    facade.liveEvents = {message};
    facade.moderation.insert(message.eventId(), GetParam().disposition);
    StreamUserSettingsDialog::open(&window, translated, user, message);
    settle();
    auto *dialog = window.findChild<StreamUserSettingsDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->spoilerButton(), nullptr);
    // Cut labels are gathered over the whole dialog, so one failure names them all.
    QStringList cut;
    // A button narrower than its size hint cannot show its label whole. Hidden buttons and those
    // without a label are passed over.
    for (const LumoraButton *button : dialog->findChildren<LumoraButton *>()) {
        if (button->isVisibleTo(dialog) && !button->label().isEmpty() && button->width() < button->sizeHint().width())
            cut << button->label();
    }
    // A text that does not wrap is cut when what it draws differs from what it was given. Wrapping
    // texts are left out because they continue on further lines.
    for (const LumoraText *text : dialog->findChildren<LumoraText *>()) {
        if (text->isVisibleTo(dialog) && !text->wraps() && text->shownText() != text->text())
            cut << text->text();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StreamUserSettingsLanguages,
                         ::testing::ValuesIn([] {
                             // Three languages times three dispositions give nine cases.
                             std::vector<ViewerDialogLanguage> cases;
                             for (const char *language : {"en", "ru", "ja"})
                                 for (const auto disposition : {MessageModerationDisposition::visible,
                                                                MessageModerationDisposition::spoiler,
                                                                MessageModerationDisposition::hidden})
                                     cases.push_back({language, disposition});
                             return cases;
                         }()),
                         [](const auto &testCase) {
                             // Test names must be unique within the suite, so language and
                             // disposition are joined; either one alone would repeat three times.
                             return std::string(testCase.param.language) + "_"
                                    + toName(testCase.param.disposition).toStdString();
                         });

TEST_F(StreamUserSettingsTest, TheEnlargedAvatarFitsTheWindowAndAClickClosesIt)
{
    QWidget *overlay = StreamUserSettingsDialog::openEnlargedAvatar(&window, context, user);
    settle();
    auto *avatar = overlay->findChild<StreamUserAvatar *>();
    ASSERT_NE(avatar, nullptr);
    // The diameter is the smaller of 86% of the width and 80% of the height, rounded up. A window
    // of 1000 by 800 would give min(860, 640) = 640.
    const int expected = static_cast<int>(std::ceil(std::min(window.width() * 0.86, window.height() * 0.8)));
    EXPECT_EQ(avatar->width(), expected);
    EXPECT_EQ(avatar->initial(), QStringLiteral("A"));
    QPointer<QWidget> alive(overlay);
    click(overlay);
    // After the click the overlay may already be deleted or may only be marked as closed; the null
    // check comes first so that a deleted one is not dereferenced.
    EXPECT_TRUE(alive.isNull() || static_cast<LumoraOverlay *>(alive.data())->isClosed());
}

// A page drawn in the theme's background, as the workspace beneath is.
class ThemedPage final : public QWidget {
public:
    explicit ThemedPage(LumoraThemeScope &theme) : _theme(theme)
    {
        // QWidget::update has several overloads, and qOverload<>() selects the one without
        // arguments. Without this connection a theme change would not by itself repaint the page.
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // The temporary painter is destroyed at the end of the statement, so painting has ended before
    // the handler returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _theme.palette().background); }

private:
    // Held by reference, so the theme scope must outlive the page.
    LumoraThemeScope &_theme;
};

// The dialog's avatar clicked: the enlarged avatar shows the viewer's name
// and flies from the small one to the window's centre as it fades in over
// 260 ms of the clock, growing from the small one's size to its own; a
// click sends it away over 320 ms, shrinking. What it covers is pictured
// again when the theme changes.
TEST_F(StreamUserSettingsTest, TheEnlargedAvatarFliesInWithTheNameAndFadesOnTheClock)
{
    using namespace std::chrono_literals;
    place(new ThemedPage(scope));
    scope.setAnimationsEnabled(true);
    StreamUserSettingsDialog *dialog = dialogFor();
    ASSERT_NE(dialog, nullptr);
    // Gives the dialog's own opening time to pass before the small avatar's position is measured.
    clock.advance(200ms);
    LumoraDialogRoute *route = LumoraDialogRoute::of(dialog);
    ASSERT_NE(route, nullptr);
    // The small avatar is looked for on the route's surface, which reaches further than the dialog
    // widget itself.
    auto *small = route->surface()->findChild<StreamUserAvatar *>();
    ASSERT_NE(small, nullptr);
    const QPoint smallCentre = small->mapTo(&window, small->rect().center());
    click(small);
    // The dialog and the enlarged avatar are both open, and the newest overlay is the last in the
    // list.
    ASSERT_EQ(LumoraOverlay::openOverlays(&window).size(), 2);
    LumoraOverlay *enlarged = LumoraOverlay::openOverlays(&window).last();
    EXPECT_EQ(enlarged->drawnOpacity(), 0.0);
    auto *grown = enlarged->findChild<StreamUserAvatar *>();
    ASSERT_NE(grown, nullptr);
    const auto avatarCentre = [&] { return grown->mapTo(&window, grown->rect().center()); };
    EXPECT_LE((avatarCentre() - smallCentre).manhattanLength(), 2) << "it does not start at the small avatar";
    auto *name = enlarged->findChild<LumoraText *>();
    ASSERT_NE(name, nullptr) << "the viewer's name is not shown";
    EXPECT_EQ(name->text(), QStringLiteral("anna_tv"));

    // The drawn height of its initial: the rows holding the letter's colour.
    const QColor ink = streamPlatformColor(user.platform());
    // Finds the first and last row with a pixel near the ink colour, where the three channel
    // differences add up to at most 24 to allow for smoothing. Rows 12 to 31 give 20. With no
    // match, top is the image height and bottom is -1, so the difference is negative and the
    // result becomes 0.
    const auto letterHeight = [&] {
        const QImage drawn = grown->grab().toImage();
        int top = drawn.height();
        int bottom = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor shown = drawn.pixelColor(x, y);
                if (std::abs(shown.red() - ink.red()) + std::abs(shown.green() - ink.green()) +
                        std::abs(shown.blue() - ink.blue()) <=
                    24) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return std::max(0, bottom - top + 1);
    };

    // Its drawn size, frame by frame.
    const int full = static_cast<int>(std::ceil(std::min(window.width() * 0.86, window.height() * 0.8)));
    // Starts with the size before the clock has moved, so the list also holds the first frame.
    QList<int> sizes{grown->width()};
    // The letter at the smallest disc past the chat's size.
    int earlyDiameter = 0;
    int earlyLetter = 0;
    // Seventeen steps of 16 ms. The last one, at 272 ms, is the first past the 260 ms of the
    // flight, so the final size and opacity are due by then.
    for (auto passed = 16ms; passed <= 272ms; passed += 16ms) {
        clock.advance(16ms);
        EXPECT_EQ(grown->width(), grown->height());
        sizes.append(grown->width());
        // About halfway through, size and opacity must lie strictly between their ends; a jump
        // straight to the final state would fail here.
        if (passed == 128ms) {
            EXPECT_GT(enlarged->drawnOpacity(), 0.0);
            EXPECT_LT(enlarged->drawnOpacity(), 1.0);
            EXPECT_GT(grown->width(), small->width());
            EXPECT_LT(grown->width(), full);
        }
        // Measured once, on the first frame that reaches the chat's diameter; zero means not
        // measured yet.
        if (earlyDiameter == 0 && grown->width() >= StreamUserAvatar::chatDiameter) {
            earlyDiameter = grown->width();
            earlyLetter = letterHeight();
        }
    }
    // The letter keeps its share of the disc as the disc grows.
    ASSERT_GT(earlyLetter, 0) << "no initial is drawn";
    // The disc has to more than double after the early measurement, or the comparison of
    // proportions would say little.
    ASSERT_LT(earlyDiameter * 2, full);
    // The letter's growth must match the disc's within 8%. From a disc of 40 to one of 480 the
    // expected factor is 12, give or take 0.96.
    EXPECT_NEAR(double(letterHeight()) / earlyLetter, double(full) / earlyDiameter, 0.08 * full / earlyDiameter)
        << "the letter does not grow with the disc";
    EXPECT_EQ(sizes.first(), small->width()) << "it does not start at the small avatar's size";
    // Equal neighbours are allowed, so the size may pause between frames but may not shrink.
    EXPECT_TRUE(std::is_sorted(sizes.cbegin(), sizes.cend())) << "it does not grow steadily";
    EXPECT_EQ(sizes.last(), full);
    EXPECT_EQ(enlarged->drawnOpacity(), 1.0);
    const auto centreOf = [&] { return enlarged->content()->geometry().center(); };
    EXPECT_LE((centreOf() - window.rect().center()).manhattanLength(), 2) << "it does not end centred";

    // Two dark layers lie over the page and their shares multiply: (1 - 138/255) * (1 - 209/255)
    // is about 0.083, so a background channel of 250 is expected near 21. Three levels of
    // tolerance absorb rounding.
    const auto dimmedBackgroundAt = [&](QPoint at) {
        const QColor shown = window.grab().toImage().pixelColor(at);
        const QColor beneath = scope.palette().background;
        // Under the viewer's dialog's barrier and the enlarged avatar's.
        const qreal keep = (1.0 - 138 / 255.0) * (1.0 - std::lround(255 * 0.82) / 255.0);
        return std::abs(shown.red() - qRound(beneath.red() * keep)) <= 3 &&
               std::abs(shown.blue() - qRound(beneath.blue() * keep)) <= 3;
    };
    scope.setAnimationsEnabled(false); // the theme glides at once
    scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    settle();
    // A point in the window's corner lies clear of the centred avatar, so only the dimmed page is
    // sampled there.
    EXPECT_TRUE(dimmedBackgroundAt(QPoint(3, 3))) << "the backdrop does not follow the theme";
    // Turned on again because the closing flight below has to be animated.
    scope.setAnimationsEnabled(true);

    QPointer<LumoraOverlay> alive(enlarged);
    click(enlarged);
    // The overlay counts as closed from the click on, although it is still drawn while it fades.
    EXPECT_TRUE(enlarged->isClosed());
    clock.advance(160ms);
    // The raw pointers are used again below, so the test must stop here if the overlay was deleted
    // too early.
    ASSERT_TRUE(alive);
    EXPECT_GT(enlarged->drawnOpacity(), 0.0);
    EXPECT_LT(enlarged->drawnOpacity(), 1.0);
    EXPECT_LT(grown->width(), full) << "it does not shrink as it leaves";
    // Brings the total to 336 ms, past the 320 ms of the closing; settling then lets the overlay
    // be deleted.
    clock.advance(176ms);
    settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(LumoraOverlay::openOverlays(&window).size(), 1) << "the viewer's dialog stays open";
}

// Tests of the blacklist dialog. Its actions return tasks that the tests await, so the shown
// rules, the field and the error are read only after an action has ended.
class StreamBlacklistTest : public StreamUiTest {
protected:
    StreamBlacklistDialog *dialog()
    {
        StreamBlacklistDialog::open(&window, context);
        settle();
        return window.findChild<StreamBlacklistDialog *>();
    }
};

TEST_F(StreamBlacklistTest, AnAddedWordIsListedNormalisedAndTheFieldCleared)
{
    StreamBlacklistDialog *blacklist = dialog();
    ASSERT_NE(blacklist, nullptr);
    // Outer spaces are dropped, inner runs become one space and letters become lower case, which
    // gives "bad word".
    blacklist->input()->setText(QStringLiteral("  Bad   WORD  "));
    awaitTask(blacklist->add());
    EXPECT_EQ(blacklist->shownRules(), QStringList({"bad word"}));
    EXPECT_EQ(blacklist->input()->text(), QString());
    EXPECT_EQ(blacklist->errorText(), QString());
    // The normalised form already exists, so adding it again must not list it twice, yet the field
    // is still cleared as after a success.
    blacklist->input()->setText(QStringLiteral("bad word"));
    awaitTask(blacklist->add());
    EXPECT_EQ(blacklist->shownRules(), QStringList({"bad word"}));
    EXPECT_EQ(blacklist->input()->text(), QString());
}

TEST_F(StreamBlacklistTest, ARefusedWordStaysInTheFieldWithTheRefusal)
{
    StreamBlacklistDialog *blacklist = dialog();
    blacklist->input()->setText(QStringLiteral("sp*am"));
    awaitTask(blacklist->add());
    EXPECT_EQ(blacklist->errorText(), QStringLiteral("Use * only once, at the end of a blacklist entry."));
    // The refused text stays so that it can be corrected, and the dialog must be free again for
    // another attempt.
    EXPECT_EQ(blacklist->input()->text(), QStringLiteral("sp*am"));
    EXPECT_FALSE(blacklist->isBusy());
    // Trimming leaves nothing, which breaks the lower bound of the length; the new refusal
    // replaces the previous one.
    blacklist->input()->setText(QStringLiteral("   "));
    awaitTask(blacklist->add());
    EXPECT_EQ(blacklist->errorText(), QStringLiteral("Blacklist entries must contain 1-100 characters."));
}

TEST_F(StreamBlacklistTest, EditingWithoutChangeChangesNothingAndDeleteRemovesAtOnce)
{
    // The rule is set before the dialog opens so that it is listed from the start.
    facade.blacklist = {QStringLiteral("spam*")};
    StreamBlacklistDialog *blacklist = dialog();
    // "SPAM*" normalises to the rule being edited, so this is neither an error nor a second entry.
    awaitTask(blacklist->edit(QStringLiteral("spam*"), QStringLiteral("SPAM*")));
    EXPECT_EQ(blacklist->errorText(), QString());
    EXPECT_EQ(blacklist->shownRules(), QStringList({"spam*"}));
    // Editing a rule that is not in the list is refused and does not add the new word.
    awaitTask(blacklist->edit(QStringLiteral("gone"), QStringLiteral("other")));
    EXPECT_EQ(blacklist->errorText(), QStringLiteral("Blacklist word does not exist."));
    awaitTask(blacklist->remove(QStringLiteral("spam*")));
    EXPECT_TRUE(blacklist->shownRules().isEmpty());
}

// One selected text with the menu entries expected for it; name becomes the suffix of the test's
// name.
struct SelectionCase {
    const char *name;
    QString selection;
    QList<StreamBlacklistSelectionArea::Entry> entries;
};

// Needs no window or fixture, since the entries are computed from the selected text alone.
class StreamSelectionMenu : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(StreamSelectionMenu, OffersTheBlacklistOnlyForOneToAHundredUnits)
{
    // Lists are compared element by element, so the order of the menu entries is checked too.
    EXPECT_EQ(StreamBlacklistSelectionArea::entriesFor(GetParam().selection), GetParam().entries);
}

using SelectionEntry = StreamBlacklistSelectionArea::Entry;
// The lengths 0, 1, 100 and 101 stand on both sides of the two limits; the blacklist entry appears
// only for the middle two.
INSTANTIATE_TEST_SUITE_P(
    Selections, StreamSelectionMenu,
    ::testing::Values(SelectionCase{"empty", QString(), {SelectionEntry::addToNotes, SelectionEntry::host}},
                      SelectionCase{"one", QStringLiteral("a"),
                                    {SelectionEntry::addToNotes, SelectionEntry::addToBlacklist, SelectionEntry::host}},
                      SelectionCase{"hundred", QString(100, QLatin1Char('a')),
                                    {SelectionEntry::addToNotes, SelectionEntry::addToBlacklist, SelectionEntry::host}},
                      SelectionCase{"hundredAndOne", QString(101, QLatin1Char('a')),
                                    {SelectionEntry::addToNotes, SelectionEntry::host}}),
    [](const ::testing::TestParamInfo<SelectionCase> &param) { return std::string(param.param.name); });

} // namespace
