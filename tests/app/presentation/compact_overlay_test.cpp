#include "app/runtime/demo_workspace_data.h"
#include "app/windowing/compact_overlay_controller.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"

#include <QFile>

namespace {

class CompactOverlayTest : public ShellTest {
protected:
    void SetUp() override
    {
        demo = DemoWorkspaceData::build(UtcTime::fromMillis(1'760'000'000'000));
        core.liveEvents = demo.events;
        core.platformConnections = demo.connections;
    }

    std::unique_ptr<CompactOverlayController> make()
    {
        return awaitTask(CompactOverlayController::create(core, clock, temp.path()));
    }

    void writePreferences(const QByteArray &json)
    {
        QFile file(CompactOverlayPreferencesStore(temp.path()).filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    DemoWorkspaceData demo;
    FakeDesktopCore core;
};

} // namespace

TEST_F(CompactOverlayTest, PreferencesFallBackFieldByFieldAndAreClamped)
{
    struct Row {
        QByteArray json;
        CompactOverlayPreferences expected;
    };
    CompactOverlayPreferences clamped;
    clamped.maxMessages = 30;
    clamped.maxEvents = 1;
    clamped.contentOpacity = 0.25;
    clamped.backgroundOpacity = 0.92;
    clamped.fontScale = 1.5;
    CompactOverlayPreferences partial;
    partial.locked = true;
    partial.showChat = false;
    for (const Row &row : {Row{"not json", {}}, Row{"[1,2]", {}},
                           Row{R"({"maxMessages": 99, "maxEvents": -4, "contentOpacity": 0.1,
                                  "backgroundOpacity": 3, "fontScale": 9})",
                               clamped},
                           Row{R"({"locked": true, "showChat": false, "maxMessages": "ten"})", partial}}) {
        SCOPED_TRACE(row.json.toStdString());
        writePreferences(row.json);
        EXPECT_EQ(awaitTask(CompactOverlayPreferencesStore(temp.path()).read()), row.expected);
    }
}

TEST_F(CompactOverlayTest, TheViewHoldsTheNewestLinesWithinTheLimitsAndLeavesHiddenMessagesOut)
{
    CompactOverlayPreferences preferences;
    preferences.maxMessages = 4;
    preferences.maxEvents = 2;
    QList<UnifiedEvent> chat;
    for (const UnifiedEvent &event : demo.events)
        if (event.type() == UnifiedEventType::chatMessage)
            chat << event;
    ASSERT_GT(chat.size(), 5);
    core.moderation.insert(chat.last().eventId(), MessageModerationDisposition::hidden);

    const CompactOverlayView view = CompactOverlayView::build(core, preferences);
    ASSERT_EQ(view.messages.size(), 4);
    // Newest last, the hidden one skipped.
    EXPECT_EQ(view.messages.last().text, core.eventSummary(chat[chat.size() - 2]));
    EXPECT_EQ(view.messages.first().text, core.eventSummary(chat[chat.size() - 5]));
    EXPECT_EQ(view.events.size(), 2);
    EXPECT_EQ(view.connections.size(), demo.connections.size());
}

TEST_F(CompactOverlayTest, ASpoilerStaysCoveredUntilTheStreamerRevealsIt)
{
    QList<UnifiedEvent> chat;
    for (const UnifiedEvent &event : demo.events)
        if (event.type() == UnifiedEventType::chatMessage)
            chat << event;
    ASSERT_FALSE(chat.isEmpty());
    const UnifiedEvent &newest = chat.last();
    core.moderation.insert(newest.eventId(), MessageModerationDisposition::spoiler);
    const QString realText = core.eventSummary(newest);
    ASSERT_NE(realText, QStringLiteral("Spoiler message"));

    CompactOverlayView view = CompactOverlayView::build(core, CompactOverlayPreferences());
    ASSERT_FALSE(view.messages.isEmpty());
    EXPECT_EQ(view.messages.last().text, QStringLiteral("Spoiler message"));

    core.revealSpoilerForStreamer(newest.eventId());
    view = CompactOverlayView::build(core, CompactOverlayPreferences());
    EXPECT_EQ(view.messages.last().text, realText);
}

TEST_F(CompactOverlayTest, ShowsHidesAndPushesTheCoreDebounced)
{
    std::unique_ptr<CompactOverlayController> overlay = make();
    int changes = 0;
    QObject::connect(overlay.get(), &CompactOverlayController::changed, [&] { ++changes; });
    awaitTask(overlay->toggleVisible());
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_NE(overlay->window(), nullptr);
    EXPECT_TRUE(overlay->window()->isVisible());
    EXPECT_EQ(changes, 1);
    const qsizetype shown = overlay->window()->view().messages.size();

    core.liveEvents.clear();
    core.notify();
    core.notify();
    EXPECT_EQ(overlay->window()->view().messages.size(), shown);
    clock.advance(std::chrono::milliseconds(CompactOverlayController::pushDelayMs));
    EXPECT_TRUE(overlay->window()->view().messages.isEmpty());

    awaitTask(overlay->toggleVisible());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->window()->isVisible());
    EXPECT_EQ(changes, 2);
}

TEST_F(CompactOverlayTest, ShutdownClosesTheWindowAndStopsListening)
{
    std::unique_ptr<CompactOverlayController> overlay = make();
    awaitTask(overlay->show());
    awaitTask(overlay->shutdown());
    settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->window(), nullptr);
    awaitTask(overlay->show());
    EXPECT_FALSE(overlay->isVisible());
    core.notify();
    clock.advance(std::chrono::seconds(1));
}
