#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/tts_queue_dialog.h"
#include "app/presentation/root_gate.h"
#include "features/stream/presentation/stream_status_footer.h"
#include "features/stream/presentation/stream_summary_progress.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_workspace.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"

#include <QPointer>
#include <QTest>

namespace {

// The live workspace as the home screen builds it, over the fake core.
class HomeStreamSectionTest : public ShellTest {
protected:
    void SetUp() override
    {
        restoreSignedIn();
        makeUpdates();
        gate = std::make_unique<RootGate>(
            context, auth, window, *updates,
            [this](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
                auto made = std::make_unique<FakeDesktopCore>();
                core = made.get();
                co_return std::unique_ptr<DesktopCoreFacade>(std::move(made));
            },
            [this] { return localization.languageCode(); });
        gate->resize(1280, 720);
        gate->show();
        settle();
        HomeScreen *home = gate->home();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(waitUntil([&] { return home->core() != nullptr; }));
        settle();
        ASSERT_TRUE(core);
        section = home->findChild<HomeStreamSection *>();
        ASSERT_NE(section, nullptr);
    }

    StreamStatusFooter *footer() const { return section->workspace()->findChild<StreamStatusFooter *>(); }

    // The speech queue dialogs open over the window.
    int openSpeechQueues() const
    {
        int open = 0;
        for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(gate->window()))
            open += overlay->findChild<TtsQueueView *>() ? 1 : 0;
        return open;
    }

    std::unique_ptr<RootGate> gate;
    QPointer<FakeDesktopCore> core;
    HomeStreamSection *section = nullptr;
};

} // namespace

TEST_F(HomeStreamSectionTest, TheFooterFollowsTheSummaryAndTheModeratorsWithoutARebuild)
{
    QPointer<StreamStatusFooter> shown = footer();
    ASSERT_TRUE(shown);
    StreamSummaryProgress *summary = shown->summary();
    EXPECT_FALSE(summary->showsStatusText()) << "off: only \"Not enabled\"";
    EXPECT_TRUE(shown->presence()->showsNoOneOnline());

    core->summaryOn = true;
    core->summaryCollected = 7;
    core->summaryThreshold = 20;
    core->notify();
    settle();
    EXPECT_EQ(footer(), shown.data()) << "the same footer";
    EXPECT_TRUE(summary->showsStatusText());
    EXPECT_EQ(summary->shownStatusText(), QStringLiteral("7 / 20"));
    EXPECT_TRUE(summary->showsProgressBar());

    core->summaryState = QStringLiteral("generating");
    core->notify();
    settle();
    EXPECT_EQ(summary->shownStatusText(), QStringLiteral("Generating…"));

    core->moderators = {{QStringLiteral("m1"), QStringLiteral("Ada"), std::nullopt},
                        {QStringLiteral("m2"), QStringLiteral("Grace"), std::nullopt}};
    core->notify();
    settle();
    ASSERT_EQ(shown->presence()->chips().size(), 2);
    EXPECT_EQ(shown->presence()->chips()[0]->shownName(), QStringLiteral("Ada"));
    EXPECT_FALSE(shown->presence()->showsNoOneOnline());

    // A change elsewhere (chat) keeps the chips as they are.
    const QPointer<StreamModeratorChip> first = shown->presence()->chips()[0];
    core->notify();
    core->notify();
    settle();
    EXPECT_EQ(shown->presence()->chips().value(0), first.data());

    core->moderators.removeFirst();
    core->notify();
    settle();
    ASSERT_EQ(shown->presence()->chips().size(), 1);
    EXPECT_EQ(shown->presence()->chips()[0]->shownName(), QStringLiteral("Grace"));
    core->moderators.clear();
    core->summaryOn = false;
    core->notify();
    settle();
    EXPECT_TRUE(shown->presence()->showsNoOneOnline());
    EXPECT_FALSE(summary->showsStatusText());
}

TEST_F(HomeStreamSectionTest, ClickingTheSpeechCounterOpensTheSpeechQueue)
{
    core->tts.enabled = true;
    core->tts.received = 5;
    core->tts.spoken = 5;
    core->notify();
    settle();
    auto *control = section->workspace()->findChild<StreamTtsControl *>();
    ASSERT_NE(control, nullptr);
    StreamTtsQueueCounter *counter = control->queueCounter();
    ASSERT_TRUE(counter->isVisible());
    EXPECT_EQ(control->labelText(), QStringLiteral("TTS 0 · 5/5"));
    EXPECT_EQ(counter->accessibleName(), control->labelText()) << "the control is named after what it shows";
    EXPECT_TRUE(counter->isEnabled());
    EXPECT_EQ(openSpeechQueues(), 0);

    // On the text itself, where the label lies.
    const QPoint onText = counter->label()->geometry().center();
    QTest::mouseClick(counter, Qt::LeftButton, Qt::NoModifier, onText);
    settle();
    EXPECT_EQ(openSpeechQueues(), 1);
}
