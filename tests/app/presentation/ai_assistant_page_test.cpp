// The AI assistant page as the home screen opens it, while the summary's
// live state moves once a frame, as it does while chat flows: the page
// shows each new value in the widgets it built, so a select opened with the
// mouse stays open and the controls stay the same objects.
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "features/settings/presentation/cards/summary_fact_tile.h"
#include "features/settings/presentation/cards/summary_last_result_panel.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/cards/summary_voice_selector.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "features/settings/presentation/settings_navigation_item.h"
#include "features/settings/presentation/settings_navigation_panel.h"
#include "features/settings/presentation/settings_screen.h"
#include "composed_home_fixture.h"
#include "support/fake_desktop_core.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QPointer>
#include <QScrollArea>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class AiAssistantPageTest : public ComposedHomeTest {
protected:
    // Signed in, the home screen, then Settings and its AI assistant entry,
    // each clicked at its centre.
    void openPage()
    {
        composeHome(QSize(1280, 900), [this](FakeDesktopCore &made) {
            made.translator = &localization;
            made.summaryOn = true;
            made.summaryCollected = 3;
            made.summaryVoiceOn = true;
            made.summaryVoices = {{QStringLiteral("en-ava"), QStringLiteral("Ava")},
                                  {QStringLiteral("en-bo"), QStringLiteral("Bo")}};
            made.summaryVoice = QStringLiteral("en-ava");
        });
        HomeScreen *home = awaitHome();
        ASSERT_NE(home, nullptr);
        clickDrawn(home->navigation()->item(HomeSection::settings));
        QWidget *page = home->content()->sectionLayer();
        ASSERT_NE(page, nullptr);
        screen = qobject_cast<SettingsScreen *>(page);
        if (!screen)
            screen = page->findChild<SettingsScreen *>();
        ASSERT_NE(screen, nullptr);
        clickDrawn(screen->navigationPanel()->item(SettingsSection::aiAssistant));
        card = screen->findChild<SummarySettingsCard *>();
        ASSERT_NE(card, nullptr);
    }

    void clickDrawn(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        if (screen && screen->scrollArea() && screen->isAncestorOf(widget))
            screen->scrollArea()->ensureWidgetVisible(widget, 0, 40);
        settle();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }

    // One frame of flowing chat: a message more in the summary's window and
    // the runtime revision moved, as the controller does once a frame.
    void chatFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++core->summaryCollected;
            core->summaryRuntimeRevision().bump();
            clock.advance(16ms);
            settle();
        }
    }

    QString tr(const char *key, const QHash<QString, QString> &values = {}) const
    {
        return static_cast<const Translator &>(localization).text(QString::fromLatin1(key), values);
    }

    QPointer<SettingsScreen> screen;
    QPointer<SummarySettingsCard> card;
};

// Each select of the page opened with the mouse stays open through a second
// of chat, on the same widgets, while the waiting count, the error with
// "Retry now", the running generation and a new summary still show.
TEST_F(AiAssistantPageTest, AnOpenSelectStaysOpenWhileTheLiveStateMovesAndTheNewValuesShow)
{
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(card->voiceSelector(), nullptr);
    const std::pair<const char *, std::function<LumoraSelectField *()>> selects[] = {
        {"schedule", [&] { return card->scheduleSelect(); }},
        {"language", [&] { return card->languageSelect(); }},
        {"personality", [&] { return card->personalitySelect(); }},
        {"voice provider", [&] { return card->voiceSelector()->providerSelect(); }},
        {"voice", [&] { return card->voiceSelector()->voiceSelect(); }},
    };
    const QPointer<QWidget> content = card->content();
    const QPointer<QWidget> selector = card->voiceSelector()->content();
    const QPointer<QWidget> lastResult = card->lastResult()->content();
    for (const auto &[name, find] : selects) {
        const QPointer<LumoraSelectField> select = find();
        ASSERT_NE(select, nullptr) << name;
        clickDrawn(select);
        ASSERT_TRUE(select->isOpen()) << name << ": a click did not open it";
        chatFrames(60);
        ASSERT_FALSE(select.isNull()) << name << ": the select was built anew";
        EXPECT_TRUE(select->isOpen()) << name << ": the list closed while chat flowed";
        EXPECT_EQ(card->facts()[1]->valueText()->text(),
                  tr("ui.messagesCount", {{QStringLiteral("count"), QString::number(core->summaryCollected)}}))
            << name;
        EXPECT_EQ(card->progressText()->text(),
                  tr("ui.countOfTargetMessagesCollected_7ab743",
                     {{QStringLiteral("count"), QString::number(core->summaryCollected)},
                      {QStringLiteral("target"), QString::number(core->summaryThreshold)}}))
            << name;
        select->close();
        settle();
    }
    EXPECT_EQ(card->content(), content.data()) << "the card was built anew";
    EXPECT_EQ(card->voiceSelector()->content(), selector.data()) << "the voice selector was built anew";
    EXPECT_EQ(card->lastResult()->content(), lastResult.data()) << "the last result was built anew";

    // Real changes of the live state, each shown in place with a list open.
    const QPointer<LumoraSelectField> personality = card->personalitySelect();
    clickDrawn(personality);
    ASSERT_TRUE(personality->isOpen());
    EXPECT_EQ(card->errorText(), nullptr);
    core->summaryFailure = QStringLiteral("Lumora AI Summary request failed.");
    core->summaryState = QStringLiteral("error");
    chatFrames(1);
    ASSERT_NE(card->errorText(), nullptr);
    EXPECT_EQ(card->errorText()->text(), *core->summaryFailure);
    ASSERT_NE(card->retryButton(), nullptr);
    EXPECT_TRUE(card->retryButton()->isEnabled());
    EXPECT_GT(card->retryButton()->height(), 0) << "Retry now is not drawn";
    EXPECT_EQ(card->statusChip()->label(), tr("ui.failed_09fef5"));

    core->summaryState = QStringLiteral("generating");
    chatFrames(1);
    EXPECT_EQ(card->statusChip()->label(), tr("ui.generating_8d6873"));
    EXPECT_EQ(card->statusChip()->tone(), LumoraChipTone::accent);
    ASSERT_NE(card->generatingChip(), nullptr);
    EXPECT_FALSE(card->retryButton()->isEnabled()) << "no retry while a summary is made";

    core->summaryState = QStringLiteral("idle");
    core->summaryFailure.reset();
    core->lastSummary = QStringLiteral("Chat argued about the final boss.");
    core->lastSummaryProviderName = QStringLiteral("openai");
    chatFrames(1);
    EXPECT_EQ(card->errorText(), nullptr);
    EXPECT_EQ(card->generatingChip(), nullptr);
    EXPECT_EQ(card->statusChip()->label(), tr("ui.ready_20c7c5"));
    ASSERT_NE(card->lastResult()->summaryText(), nullptr);
    EXPECT_EQ(card->lastResult()->providerChip()->label(), QStringLiteral("openai"));

    ASSERT_FALSE(personality.isNull());
    EXPECT_TRUE(personality->isOpen()) << "a live change closed the list";
    EXPECT_EQ(card->content(), content.data()) << "a live change built the card anew";
}

// The caption over the schedule says what the select below it counts: the
// messages of a summary in message-count mode, the time between two in
// interval mode; in the streamer's language, also after a live change.
TEST_F(AiAssistantPageTest, TheScheduleCaptionSaysWhatItsModeCounts)
{
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const auto caption = [this]() -> QString {
        QWidget *field = card ? card->scheduleSelect() : nullptr;
        while (field && !qobject_cast<SettingsField *>(field))
            field = field->parentWidget();
        const LumoraText *label = field ? field->findChild<LumoraText *>() : nullptr;
        return label ? label->text() : QStringLiteral("<no caption>");
    };
    const auto chooseMode = [this](int segment) {
        card = screen->findChild<SummarySettingsCard *>();
        ASSERT_NE(card, nullptr);
        LumoraSegmentedControl *modes = card->triggerControl();
        if (screen->scrollArea())
            screen->scrollArea()->ensureWidgetVisible(modes, 0, 40);
        settle();
        QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(segment).center().toPoint());
        settle();
        card = screen->findChild<SummarySettingsCard *>();
        ASSERT_NE(card, nullptr);
    };
    const struct {
        const char *language;
        const char *messages;
        const char *time;
    } rows[] = {
        {"en", "Create a summary after this many messages", "Create a summary every"},
        {"ru", "Создавать сводку после этого числа сообщений", "Интервал сводки"},
        {"ja", "この件数のメッセージごとに要約を作成", "要約の作成間隔"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        if (localization.languageCode() != QLatin1String(row.language)) {
            ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(row.language)));
            settle();
            card = screen->findChild<SummarySettingsCard *>();
            ASSERT_NE(card, nullptr);
        }
        EXPECT_EQ(core->summaryMode, QStringLiteral("message_count"));
        EXPECT_EQ(caption().toStdString(), row.messages);
        chooseMode(1);
        ASSERT_EQ(core->summaryMode, QStringLiteral("interval"));
        EXPECT_EQ(caption().toStdString(), row.time);
        chooseMode(0);
        ASSERT_EQ(core->summaryMode, QStringLiteral("message_count"));
        EXPECT_EQ(caption().toStdString(), row.messages);
    }
}

} // namespace
