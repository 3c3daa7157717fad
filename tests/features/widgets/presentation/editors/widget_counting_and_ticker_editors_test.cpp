/*
 * Exercises the settings editors for the ticker, the music queue and the two rankings. Most tests
 * build an editor from a starting value and a callback, size it with a helper, drive it with mouse
 * clicks, key events or the slider's signal, and compare what the callback received. The count
 * tests take their edits from parameter tables and share one helper that turns a table row into a
 * slider action. Values also travel the other way: settings pushed in from the host have to appear
 * in place without being reported as edits. The ticker is tested alone and inside a detail host,
 * where typing must also reach the preview and, after a delay, the store.
 */
#include "../widget_studio_fixture.h"

#include "features/widgets/domain/ranking_widget_settings.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"
#include "features/widgets/presentation/editors/widget_music_queue_settings_editor.h"
#include "features/widgets/presentation/editors/widget_ranking_settings_editor.h"
#include "features/widgets/presentation/editors/widget_ticker_settings_editor.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace {

using namespace std::chrono_literals;

void pressCountingEditor(QWidget *widget)
{
    // A fatal assertion returns from this helper only, so the calling test runs on after a null
    // widget, though it is already marked as failed.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Shows an editor 560 px wide at the height its content asks.
void fitCountingEditor(QWidget &editor)
{
    // The width has to be fixed before the height is asked for, because wrapped content needs a
    // different height at each width. The event rounds let the show and resize take effect.
    editor.setFixedWidth(560);
    editor.show();
    QCoreApplication::processEvents();
    // A layout without height-for-width can answer -1, which is no usable height, so zero or less
    // falls back to the size hint.
    const int height = editor.layout()->totalHeightForWidth(560);
    editor.setFixedHeight(height > 0 ? height : editor.sizeHint().height());
    QCoreApplication::processEvents();
}

// The English texts without the top donators editor's own keys.
class TextsWithoutDonatorKeys final : public Translator {
public:
    explicit TextsWithoutDonatorKeys(const Translator &english) : _english(english) {}
    QString text(const QString &key) const override
    {
        // A missing text is imitated by handing the key back unchanged:
        // "widgets.topDonatorsEditor.title" returns itself, while "ui.topDonators_5f1040" is still
        // looked up in English.
        return key.startsWith(QLatin1String("widgets.topDonatorsEditor.")) ? key : _english.text(key);
    }
    using Translator::text;

private:
    // Held by reference, so the translator passed in has to outlive this object.
    const Translator &_english;
};

// The first three act on a count slider. The last one belongs to the queue table and has to be
// handled before the slider helper is called, since that helper treats whatever is not plus or
// minus as a drag.
enum class CountEdit { plus, minus, drag, requester };

struct QueueEditCase {
    const char *name;
    int visibleCount;
    bool showRequester;
    CountEdit edit;
    // Read for drags only; rows with another edit leave it at 0.
    double position;
    int expectedCount;
    bool expectedRequester;
};

class QueueEditorEditTest : public WidgetStudioFixture, public testing::WithParamInterface<QueueEditCase> {};

struct RankingEditCase {
    const char *name;
    // "likers" selects the likers settings and any other text the donators settings, so a
    // misspelled row would silently test donators.
    const char *type;
    int visibleCount;
    CountEdit edit;
    double position;
    int expectedCount;
};

class RankingEditorEditTest : public WidgetStudioFixture, public testing::WithParamInterface<RankingEditCase> {};

// A drag is imitated by emitting the slider's signal directly. That lets a row deliver positions
// outside the allowed range, such as 26 or 0.3, and check what the editor makes of them.
void editCountingSlider(WidgetStepSliderSetting *slider, CountEdit edit, double position)
{
    if (edit == CountEdit::plus)
        pressCountingEditor(slider->plusButton());
    else if (edit == CountEdit::minus)
        pressCountingEditor(slider->minusButton());
    else
        Q_EMIT slider->slider()->changed(position);
}

} // namespace

TEST_P(QueueEditorEditTest, AnEditReportsTheQueueSettingsWithThatOneChange)
{
    const QueueEditCase &row = GetParam();
    // Collected in a vector rather than a single variable, so that an edit reported twice is
    // noticed. It is declared before the editor because the callback refers to it.
    std::vector<SpotifyQueueWidgetSettings> reported;
    SpotifyQueueWidgetSettingsEditor editor(
        theme, texts, SpotifyQueueWidgetSettings(row.visibleCount, row.showRequester),
        [&reported](const SpotifyQueueWidgetSettings &next) { reported.push_back(next); }, {});
    fitCountingEditor(editor);
    if (row.edit == CountEdit::requester)
        pressCountingEditor(editor.requesterRow()->control());
    else
        editCountingSlider(editor.visibleCount(), row.edit, row.position);
    // Fatal, because the lines below read the last element, which an empty vector does not have.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back().visibleCount(), row.expectedCount);
    EXPECT_EQ(reported.back().showRequester(), row.expectedRequester);
    // What the editor reports must also survive being written as JSON and parsed again, so a value
    // the parser rejects fails here.
    EXPECT_NO_THROW(SpotifyQueueWidgetSettings::fromJson(reported.back().toJson()));
}

// Starting at 8, a drag to 12.5 gives 13, 0.3 gives 1 and 26 gives 20. Both fields are expected in
// every row, which catches an edit of one that disturbs the other. The row names become test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fields, QueueEditorEditTest,
    testing::Values(QueueEditCase{"plus", 8, true, CountEdit::plus, 0, 9, true},
                    QueueEditCase{"minus", 8, false, CountEdit::minus, 0, 7, false},
                    QueueEditCase{"dragRounds", 8, true, CountEdit::drag, 12.5, 13, true},
                    QueueEditCase{"dragBelowOneClamps", 8, true, CountEdit::drag, 0.3, 1, true},
                    QueueEditCase{"dragAboveTwentyClamps", 8, true, CountEdit::drag, 26, 20, true},
                    QueueEditCase{"requesterOff", 8, true, CountEdit::requester, 0, 8, false},
                    QueueEditCase{"requesterOn", 3, false, CountEdit::requester, 0, 3, true}),
    [](const testing::TestParamInfo<QueueEditCase> &testCase) { return std::string(testCase.param.name); });

// Goes through the factory with settings behind their common pointer type, so the choice of editor
// is tested along with the edit.
TEST_P(RankingEditorEditTest, AnEditReportsTheRankingSettingsOfItsOwnClass)
{
    const RankingEditCase &row = GetParam();
    WidgetSettingsPtr reported;
    WidgetSettingsEditorInputs inputs;
    inputs.onChange = [&reported](WidgetSettingsPtr next) { reported = std::move(next); };
    // Wrapping both sides compares the characters; comparing the bare char pointers would compare
    // addresses.
    const bool likers = QLatin1String(row.type) == QLatin1String("likers");
    inputs.settings = likers ? WidgetSettingsPtr(std::make_shared<const TopLikersWidgetSettings>(row.visibleCount))
                             : WidgetSettingsPtr(std::make_shared<const TopDonatorsWidgetSettings>(row.visibleCount));
    std::unique_ptr<QWidget> editor(makeRankingWidgetSettingsEditor(context(), inputs));
    ASSERT_NE(editor, nullptr);
    fitCountingEditor(*editor);
    // The cast is unchecked and relies on the factory returning a ranking editor for both kinds of
    // settings.
    editCountingSlider(static_cast<RankingWidgetSettingsEditor *>(editor.get())->visibleCount(), row.edit, row.position);
    ASSERT_NE(reported, nullptr);
    // The two settings classes are siblings, so one branch is cast to their shared base to give
    // the conditional a common type. A result of the wrong class shows up as null in the next
    // assertion.
    const auto *ranking = likers ? static_cast<const RankingWidgetSettings *>(settingsAs<TopLikersWidgetSettings>(reported))
                                 : settingsAs<TopDonatorsWidgetSettings>(reported);
    ASSERT_NE(ranking, nullptr) << "the same settings class comes back";
    EXPECT_EQ(ranking->visibleCount(), row.expectedCount);
}

// The button rows for donators step exactly onto the limits, 19 to 20 and 2 to 1, while the drags
// of 30 and 0.4 overshoot them and end at 20 and 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, RankingEditorEditTest,
    testing::Values(RankingEditCase{"likersPlus", "likers", 5, CountEdit::plus, 0, 6},
                    RankingEditCase{"likersMinus", "likers", 5, CountEdit::minus, 0, 4},
                    RankingEditCase{"likersDragAboveTwentyClamps", "likers", 5, CountEdit::drag, 30, 20},
                    RankingEditCase{"donatorsPlus", "donators", 19, CountEdit::plus, 0, 20},
                    RankingEditCase{"donatorsMinus", "donators", 2, CountEdit::minus, 0, 1},
                    RankingEditCase{"donatorsDragBelowOneClamps", "donators", 5, CountEdit::drag, 0.4, 1}),
    [](const testing::TestParamInfo<RankingEditCase> &testCase) { return std::string(testCase.param.name); });

TEST_F(WidgetStudioFixture, CountingSlidersStopAtOneAndTwenty)
{
    // Each tuple holds a count and whether minus and plus should be enabled: at 1 only plus works,
    // at 20 only minus, at 8 both.
    for (const auto &[count, minus, plus] : {std::tuple{1, false, true}, std::tuple{20, true, false},
                                             std::tuple{8, true, true}}) {
        SpotifyQueueWidgetSettingsEditor queue(theme, texts, SpotifyQueueWidgetSettings(count, true), {}, {});
        TopLikersWidgetSettingsEditor likers(theme, texts, TopLikersWidgetSettings(count), {}, {});
        TopDonatorsWidgetSettingsEditor donators(theme, texts, TopDonatorsWidgetSettings(count), {}, {});
        for (WidgetStepSliderSetting *slider : {queue.visibleCount(), likers.visibleCount(), donators.visibleCount()}) {
            EXPECT_EQ(slider->minusButton()->isEnabled(), minus) << count;
            EXPECT_EQ(slider->plusButton()->isEnabled(), plus) << count;
            EXPECT_EQ(slider->valueLabel(), QString::number(count));
        }
    }
    // A new count from the host is shown in place, buttons included.
    SpotifyQueueWidgetSettingsEditor queue(theme, texts, SpotifyQueueWidgetSettings(19, true), [](auto &) {}, {});
    // Going from 19 to 20 must turn the plus button off, and the requester switch must follow from
    // on to off. The return value tells whether the editor could take the settings.
    EXPECT_TRUE(queue.showSettings(std::make_shared<const SpotifyQueueWidgetSettings>(20, false)));
    EXPECT_FALSE(queue.visibleCount()->plusButton()->isEnabled());
    EXPECT_EQ(queue.visibleCount()->valueLabel(), QStringLiteral("20"));
    EXPECT_FALSE(static_cast<LumoraSwitch *>(queue.requesterRow()->control())->value());
    // Settings of another class are refused with false, which tells the caller that this editor
    // cannot show them.
    EXPECT_FALSE(queue.showSettings(std::make_shared<const TopLikersWidgetSettings>(3)));
}

TEST_F(WidgetStudioFixture, TheRankingCardsNameTikTokAndTheDonatorsFallBackToTheirOlderTexts)
{
    TopLikersWidgetSettingsEditor likers(theme, texts, TopLikersWidgetSettings(), {}, {});
    EXPECT_EQ(likers.title(), text("widgets.topLikersEditor.title"));
    EXPECT_EQ(likers.platformChip()->label(), QStringLiteral("TikTok"));
    EXPECT_EQ(likers.platformChip()->tone(), LumoraChipTone::info);

    TopDonatorsWidgetSettingsEditor translated(theme, texts, TopDonatorsWidgetSettings(), {}, {});
    EXPECT_EQ(translated.title(), text("widgets.topDonatorsEditor.title"));

    const TextsWithoutDonatorKeys older(texts);
    TopDonatorsWidgetSettingsEditor donators(theme, older, TopDonatorsWidgetSettings(), {}, {});
    // With its own keys missing, the editor uses older keys for the title and for the slider's
    // accessible name, so no raw key reaches the user.
    EXPECT_EQ(donators.title(), text("ui.topDonators_5f1040"));
    EXPECT_EQ(donators.visibleCount()->slider()->accessibleName(), text("ui.displayedUsers_e208b5"));
    EXPECT_EQ(donators.platformChip()->label(), QStringLiteral("TikTok"));

    // The likers counterpart of the stub above. It hides that editor's own keys and passes the
    // rest on to English.
    struct NoLikerTexts final : Translator {
        const Translator &english;
        explicit NoLikerTexts(const Translator &e) : english(e) {}
        QString text(const QString &key) const override
        {
            return key.startsWith(QLatin1String("widgets.topLikersEditor.")) ? key : english.text(key);
        }
        using Translator::text;
    } withoutLikerTexts(texts);
    TopLikersWidgetSettingsEditor bare(theme, withoutLikerTexts, TopLikersWidgetSettings(), {}, {});
    EXPECT_EQ(bare.title(), QStringLiteral("widgets.topLikersEditor.title")) << "the likers have no fallback";
}

TEST_F(WidgetStudioFixture, TickerTypingSendsEveryTextAsTypedAndKeepsTheCaret)
{
    std::vector<QString> sent;
    // Declared empty first so that the callback can capture the pointer by reference and reach the
    // editor once it is assigned. The callback must therefore not run during construction.
    std::unique_ptr<TickerWidgetSettingsEditor> editor;
    editor = std::make_unique<TickerWidgetSettingsEditor>(
        theme, texts, TickerWidgetSettings(QStringLiteral("Hi")),
        [&sent, &editor](const TickerWidgetSettings &next) {
            // Recording and then showing the same settings again plays the part of a host that
            // echoes each edit. If that echo reset the field, the caret would move and the later
            // keys would land in the wrong place.
            sent.push_back(next.text());
            editor->showSettings(std::make_shared<const TickerWidgetSettings>(next));
        },
        WidgetEditorSharedSections{});
    fitCountingEditor(*editor);
    // The cast gives null if the input uses a different kind of editor, such as a single-line one.
    auto *field = qobject_cast<QPlainTextEdit *>(editor->textField()->input()->editor());
    ASSERT_NE(field, nullptr) << "three visible lines";
    EXPECT_EQ(editor->textField()->input()->maxLines(), 3);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Hi"));
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral(" x "));
    // Five key presses give five reports. Trailing spaces and the line break are still there, so
    // nothing is trimmed between the field and the settings.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("Hi "), QStringLiteral("Hi \n"), QStringLiteral("Hi \n "),
                                          QStringLiteral("Hi \n x"), QStringLiteral("Hi \n x ")}));

    // The same text from the host leaves the caret where the streamer is typing.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(1);
    field->setTextCursor(cursor);
    EXPECT_TRUE(editor->showSettings(std::make_shared<const TickerWidgetSettings>(QStringLiteral("Hi \n x "))));
    EXPECT_EQ(field->textCursor().position(), 1);
    // Another text replaces the field's, the caret at its end, and sends nothing.
    EXPECT_TRUE(editor->showSettings(std::make_shared<const TickerWidgetSettings>(QStringLiteral("Tonight: finals"))));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Tonight: finals"));
    EXPECT_EQ(field->textCursor().position(), QStringLiteral("Tonight: finals").size());
    // Still the five typed reports: neither of the two texts pushed in came back as an edit.
    EXPECT_EQ(sent.size(), 5u);
}

TEST_F(WidgetStudioFixture, TickerTypingInTheDetailPageKeepsTheFieldAndReachesThePreview)
{
    facade.add(QStringLiteral("w1"), QStringLiteral("ticker"), QStringLiteral("Ticker"),
               std::make_shared<const TickerWidgetSettings>(QStringLiteral("Go")));
    WidgetStudioContext studio = context();
    // The editors are built from the same context they are then stored in, and this has to happen
    // before the host receives it.
    studio.editors = makeLumoraWidgetDetailEditors(studio);
    WidgetDetailHost host(studio, facade, *facade.findById(QStringLiteral("w1")), [] {});
    host.resize(1280, 900);
    host.show();
    settle();
    // A QPointer turns null when its object is deleted, so the checks below notice a page that
    // rebuilds its editor during typing.
    QPointer<TickerWidgetSettingsEditor> editor = host.findChild<TickerWidgetSettingsEditor *>();
    ASSERT_FALSE(editor.isNull());
    QPointer<QPlainTextEdit> field = qobject_cast<QPlainTextEdit *>(editor->textField()->input()->editor());
    ASSERT_FALSE(field.isNull());
    field->moveCursor(QTextCursor::End);
    // Settling after each character gives the page a chance to react to every edit, as it would
    // between real key presses.
    for (const QChar typed : QStringLiteral("al!")) {
        QTest::keyClicks(field, QString(typed));
        settle();
        ASSERT_FALSE(field.isNull()) << "the field stays while the streamer types";
    }
    EXPECT_EQ(host.findChild<TickerWidgetSettingsEditor *>(), editor.data());
    // "Go" plus three typed characters puts the caret at 5.
    EXPECT_EQ(field->textCursor().position(), 5);
    ASSERT_NE(facade.lastPreview, nullptr);
    // Each keystroke reaches the preview as its own draft, with no delay.
    EXPECT_EQ(facade.lastPreview->count(QStringLiteral("draftSettings")), 3);
    EXPECT_EQ(settingsAs<TickerWidgetSettings>(facade.lastPreview->draftSettings)->text(), QStringLiteral("Goal!"));
    // The store waits for a pause. After 300 ms the three edits have become a single write holding
    // the final text.
    advance(300ms);
    EXPECT_EQ(facade.count(QStringLiteral("updateSettings")), 1);
    EXPECT_EQ(settingsAs<TickerWidgetSettings>(facade.findById(QStringLiteral("w1"))->settings())->text(),
              QStringLiteral("Goal!"));
}

TEST_F(WidgetStudioFixture, ScreenshotsOfTheTickerQueueAndRankingEditors)
{
    for (const bool dark : {false, true}) {
        // The theme is switched before the editors are built, so they are created with the colors
        // being captured.
        useDarkTheme(dark);
        const QString tone = dark ? QStringLiteral("dark") : QStringLiteral("light");
        TickerWidgetSettingsEditor ticker(theme, texts,
                                          TickerWidgetSettings(QStringLiteral("Welcome to the stream!\nFollow for more")),
                                          {}, {});
        SpotifyQueueWidgetSettingsEditor queue(theme, texts, SpotifyQueueWidgetSettings(), {}, {});
        TopLikersWidgetSettingsEditor likers(theme, texts, TopLikersWidgetSettings(), {}, {});
        TopDonatorsWidgetSettingsEditor donators(theme, texts, TopDonatorsWidgetSettings(12), {}, {});
        const std::pair<QWidget *, QString> shots[] = {{&ticker, QStringLiteral("ticker-editor-")},
                                                       {&queue, QStringLiteral("music-queue-editor-")},
                                                       {&likers, QStringLiteral("top-likers-editor-")},
                                                       {&donators, QStringLiteral("top-donators-editor-")}};
        for (const auto &[editor, name] : shots) {
            fitCountingEditor(*editor);
            // Checks only that an image was produced; its content is not compared with anything.
            EXPECT_FALSE(screenshot(*editor, name + tone).isNull());
        }
    }
}
