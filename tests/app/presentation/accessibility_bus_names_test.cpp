// Every dialog and card as a screen reader reads it over the accessibility
// bus, opened from where the program opens it: each control named by its
// caption or purpose, toasts read as alerts, the speech queue in its order.

#include "accessibility_bus_fixture.h"
#include "compact_overlay_steps.h"
#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_lists.h"
#include "app/windowing/compact_overlay_sections.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/in_process_window_service.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "features/settings/presentation/settings_section.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/toast/lumora_toast_host.h"
#include "support/qt_printers.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// One place of the program, opened from where the program opens it, and the
// controls it must read named: by role ("" for any but a label) and name.
struct NamedPlace {
    const char *where;
    std::function<void()> open;
    std::function<QList<std::pair<QString, QString>>()> names;
    // It shows English data (addresses, developer samples) in every language.
    bool englishData = false;
};

TtsQueueItem queuedSpeech(int index)
{
    // Viewers' words are no English of the program's.
    const QString text = QStringLiteral("Сообщение %1").arg(index);
    return TtsQueueItem(QStringLiteral("item-%1").arg(index), QStringLiteral("event-%1").arg(index), index,
                        PlatformUser(StreamPlatform::twitch, QStringLiteral("v%1").arg(index),
                                     QStringLiteral("Зритель %1").arg(index)),
                        text, text, TtsTextSettings());
}

UnifiedEvent liveChat(qint64 sequence, const QString &text = QStringLiteral("привет чат"))
{
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("u%1").arg(sequence),
                            QStringLiteral("Зритель%1").arg(sequence));
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000);
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::twitch, std::nullopt, std::nullopt, QStringLiteral("session-1"), at, at,
                        sequence, user, std::make_shared<ChatMessagePayload>(text), {});
}

UnifiedEvent liveFollow(qint64 sequence)
{
    const PlatformUser user(StreamPlatform::twitch, QStringLiteral("f%1").arg(sequence),
                            QStringLiteral("Подписчик%1").arg(sequence));
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + sequence * 1'000'000);
    return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, UnifiedEventType::follow, StreamPlatform::twitch,
                        std::nullopt, std::nullopt, QStringLiteral("session-1"), at, at, sequence, user,
                        std::make_shared<FollowPayload>(), {});
}

class AccessibilityBusNamesTest : public AccessibilityBusTest {
protected:
    AccessibilityBusNamesTest() { context.devTools = &devTools; }
    DevToolsVisibility devTools;

    FakeDesktopCore &core() const { return *static_cast<FakeDesktopCore *>(gate->home()->core()); }
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }

    // Opens the developer panel on a tab, as its launcher does.
    void openDeveloperTab(DebugOverlayHost::Tab tab)
    {
        devTools.setEnabled(true);
        settle();
        DebugOverlayHost *host = gate->overlayHost();
        ASSERT_NE(host, nullptr);
        ASSERT_NE(host->launcher(), nullptr);
        if (!host->isPanelOpen())
            click(host->launcher());
        host->selectTab(tab);
        settle();
        ASSERT_TRUE(host->isPanelOpen());
    }

    // Chooses an entry of the desktop menu's Tools, as its click does.
    void chooseTool(const char *key)
    {
        const QList<HomeMenu> menus = gate->findChild<HomeDesktopMenu *>()->menus();
        for (const HomeMenuEntry &entry : menus[1].entries)
            if (entry.label == text(key) && entry.action)
                entry.action();
        settle();
    }

    void closeOverlays()
    {
        for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(gate->window()))
            overlay->close();
        if (DebugOverlayHost *host = gate->overlayHost(); host && host->isPanelOpen())
            host->closePanel();
        settle();
    }

    // Opens each place, reads it over the bus and finds every name it must
    // show (and nothing a screen reader finds wrong).
    void walk(const QList<NamedPlace> &places)
    {
        for (const NamedPlace &place : places) {
            const QString where = QString::fromLatin1(place.where) + QStringLiteral(" (") +
                                  localization.languageCode() + QLatin1Char(')');
            SCOPED_TRACE(where.toStdString());
            place.open();
            englishShown = place.englishData;
            expectReadable(where);
            englishShown = false;
            for (const auto &[role, name] : place.names()) {
                const AccessibleBusNode *found = role.isEmpty() ? named(name) : named(name, role);
                EXPECT_NE(found, nullptr) << where.toStdString() << ": no " << role.toStdString() << " named \""
                                          << name.toStdString() << "\"";
            }
            closeOverlays();
        }
    }
};

} // namespace

// Every dialog and settings card whose controls stand beside a caption,
// opened from where the program opens it, reads each control by its caption
// or purpose in the streamer's language, in English and again after a live
// switch to Russian.
TEST_F(AccessibilityBusNamesTest, EveryControlIsNamedByItsCaptionInTheStreamersLanguage)
{
    context.localization = &localization;
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    core().liveEvents = {liveChat(1), liveChat(2)};
    core().tts.items = {queuedSpeech(1)};
    core().notify();

    const auto openStream = [this] {
        gate->home()->selectSection(HomeSection::stream);
        settle();
    };
    const auto switchNames = [this](std::initializer_list<const char *> keys) {
        QList<std::pair<QString, QString>> names;
        for (const char *key : keys)
            names.append({QString(), text(key)});
        return names;
    };
    const QList<NamedPlace> places{
        {"Tools → TTS queue",
         [this] {
             chooseTool("ui.ttsQueue_acaa26");
             ASSERT_FALSE(LumoraOverlay::openOverlays(gate->window()).isEmpty());
         },
         [this] {
             return QList<std::pair<QString, QString>>{{QStringLiteral("check box"), text("ui.enableTTS_31b24b")},
                                                       {QStringLiteral("push button"), text("ui.close_bbfa77")}};
         }},
        {"a chat avatar → viewer settings",
         [&] {
             openStream();
             StreamChatMessageItem *row = gate->findChild<StreamChatMessageItem *>();
             ASSERT_NE(row, nullptr);
             ASSERT_NE(row->avatar(), nullptr);
             QTest::mouseClick(row->avatar(), Qt::LeftButton, {}, row->avatar()->rect().center());
             settle();
             ASSERT_FALSE(LumoraOverlay::openOverlays(gate->window()).isEmpty());
         },
         [&] {
             QList<std::pair<QString, QString>> names = switchNames(
                 {"ui.voice_3091c8", "ui.widgetMessages_7b430e", "ui.musicRequests_3b0cee",
                  "ui.useAliasNameCensor_45ad63", "ui.alias_042598"});
             names.append({QStringLiteral("combo box"), text("ui.voiceSelection_a06d56")});
             return names;
         }},
        {"the chat's pin button → pin message",
         [&] {
             openStream();
             StreamTimelinePanel *timeline = gate->findChild<StreamTimelinePanel *>();
             ASSERT_NE(timeline, nullptr);
             QTest::mouseClick(timeline->pinButton(), Qt::LeftButton, {}, timeline->pinButton()->rect().center());
             ASSERT_TRUE(waitUntil([&] { return !LumoraOverlay::openOverlays(gate->window()).isEmpty(); }));
             settle();
         },
         [&] {
             QList<std::pair<QString, QString>> names = switchNames({"ui.message_68f414"});
             names.append({QStringLiteral("combo box"), text("ui.duration_137000")});
             return names;
         }},
        {"settings → hotkeys",
         [this] {
             gate->home()->openSettings(SettingsSection::hotkeys);
             settle();
         },
         [this] {
             QList<std::pair<QString, QString>> names;
             for (const auto &row : core().globalHotkeys())
                 names.append({QStringLiteral("push button"), row.label + QStringLiteral(", ") + row.shortcut});
             EXPECT_FALSE(names.isEmpty());
             return names;
         }},
        {"settings → AI assistant",
         [this] {
             gate->home()->openSettings(SettingsSection::aiAssistant);
             settle();
         },
         [&] {
             return switchNames({"ui.assistantName_0befcf", "ui.yourName_ab4229", "ui.gameContent_ed6d4e",
                                 "ui.extraDirection_3d7377"});
         }},
        {"settings → voice and TTS",
         [this] {
             gate->home()->openSettings(SettingsSection::voiceTts);
             settle();
         },
         [&] { return switchNames({"ui.template_3ec1ae"}); }},
        {"settings → voice and TTS with a Gemini voice",
         [this] {
             core().addGeminiProvider();
             gate->home()->openSettings(SettingsSection::voiceTts);
             // "Add API key" pressed as a screen reader's user presses it.
             expectReadable(QStringLiteral("voice settings"));
             const AccessibleBusNode *addKey = named(text("ui.addAPIKey_725d99"), QStringLiteral("push button"));
             ASSERT_NE(addKey, nullptr);
             act(*addKey, text("ui.addAPIKey_725d99"));
         },
         [&] { return switchNames({"ui.geminiAPIKey_ef66ea"}); }},
        {"developer tools → general",
         [this] {
             openDeveloperTab(DebugOverlayHost::Tab::general);
         },
         [this] {
             return QList<std::pair<QString, QString>>{
                 {QStringLiteral("combo box"), text("ui.serverEnvironment_390591")},
                 {QStringLiteral("combo box"), text("ui.tiktokConnector_eb71d9")}};
         },
         true},
        {"developer tools → speech",
         [this] { openDeveloperTab(DebugOverlayHost::Tab::tts); },
         [this] {
             return QList<std::pair<QString, QString>>{{QStringLiteral("combo box"), text("ui.platform_123a7f")}};
         },
         true},
    };
    walk(places);
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    settle();
    walk(places);
}

// A chat avatar clicked in the composed program opens the viewer's dialog;
// its voice list opened by a click stays open while chat flows for 60
// frames, neither filled nor laid out again (the same list with the same
// choices), and is read on the bus with its choices; a voice offered
// meanwhile shows in it at once.
TEST_F(AccessibilityBusNamesTest, TheViewerDialogsOpenVoiceListStaysAsItIsWhileChatFlows)
{
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    core().liveEvents = {liveChat(1), liveChat(2)};
    core().voiceOptions = {{QStringLiteral("v1"), QStringLiteral("Анна")}};
    core().notify();
    gate->home()->selectSection(HomeSection::stream);
    settle();
    StreamChatMessageItem *row = gate->findChild<StreamChatMessageItem *>();
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->avatar(), Qt::LeftButton, {}, row->avatar()->rect().center());
    settle();
    auto *dialog = gate->findChild<StreamUserSettingsDialog *>();
    ASSERT_NE(dialog, nullptr) << "the avatar opened no viewer dialog";
    auto *voices = dynamic_cast<LumoraSelect<QString> *>(dialog->findChild<LumoraSelectField *>());
    ASSERT_NE(voices, nullptr);
    QTest::mouseClick(voices, Qt::LeftButton, {}, voices->rect().center());
    settle();
    ASSERT_TRUE(voices->isOpen()) << "the click did not open the voice list";
    const QPointer<QWidget> list = voices->listWidget();
    const QString *items = voices->items().constData();
    const QString *labels = voices->labels().constData();
    const QRect placed = list->geometry();

    for (int frame = 3; frame < 63; ++frame) {
        core().liveEvents.append(liveChat(frame));
        core().notify();
        clock.advance(16ms);
        settle();
    }
    ASSERT_TRUE(voices->isOpen()) << "the voice list closed while chat flowed";
    EXPECT_EQ(voices->listWidget(), list.data()) << "another list opened";
    EXPECT_EQ(voices->items().constData(), items) << "the choices were set again";
    EXPECT_EQ(voices->labels().constData(), labels) << "the list was filled again";
    EXPECT_EQ(list->geometry(), placed);
    const QString caption = text("ui.voiceSelection_a06d56");
    expectReadable(QStringLiteral("the viewer dialog's open voice list while chat flows"));
    const AccessibleBusNode *shown = named(caption, QStringLiteral("list"));
    ASSERT_NE(shown, nullptr) << "the open list is not read";
    EXPECT_EQ(itemsOf(*shown).size(), 2);

    core().voiceOptions.append({QStringLiteral("v2"), QStringLiteral("Борис")});
    core().notify();
    settle();
    ASSERT_TRUE(voices->isOpen());
    EXPECT_EQ(voices->labels(), QStringList({text("ui.useGlobalVoice_2b3a20"), QStringLiteral("Анна"),
                                             QStringLiteral("Борис")}));
}

// A toast is on the bus as an alert named by its message while it shows: a
// screen reader hears a refusal, an error or a success.
TEST_F(AccessibilityBusNamesTest, AToastShownIsReadAsAnAlert)
{
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    // The toasts' layer over the window, as the application puts it there.
    new LumoraToastHost(toasts, scope, gate->window());
    const QString refusal = localization.text(QStringLiteral("ui.couldNotPinThisMessage_80ad61"));
    toasts.error(refusal);
    expectReadable(QStringLiteral("a toast"));
    const AccessibleBusNode *alert = named(refusal);
    ASSERT_NE(alert, nullptr) << "the toast is not on the bus";
    // Qt 6.4's bridge names the alert role "alert message".
    EXPECT_TRUE(alert->role.startsWith(QStringLiteral("alert"))) << alert->role.toStdString();
}

// The speech queue's cards read in the order they are shown, also after
// cards were taken for other messages.
TEST_F(AccessibilityBusNamesTest, TheSpeechQueueReadsInItsShownOrderAfterReuse)
{
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    core().tts.items = {queuedSpeech(1), queuedSpeech(2), queuedSpeech(3)};
    core().notify();
    chooseTool("ui.ttsQueue_acaa26");
    // The head is spoken and a new message joins: the first card takes it.
    core().tts.items = {queuedSpeech(2), queuedSpeech(3), queuedSpeech(4)};
    core().notify();
    expectReadable(QStringLiteral("speech queue after reuse"));
    QStringList order;
    for (const AccessibleBusNode &node : read)
        if (node.role == QLatin1String("list item"))
            order.append(node.name);
    EXPECT_EQ(order, QStringList({QStringLiteral("Зритель 2 · TW"), QStringLiteral("Зритель 3 · TW"),
                                  QStringLiteral("Зритель 4 · TW")}));
}

namespace {

// The compact overlay's own window tree in this process, over the real
// loopback link, as the main window opens it.
class CompactOverlayBusTest : public AccessibilityBusTest {
protected:
    void TearDown() override
    {
        shutDownCompactOverlay(overlay, clock);
        settle();
    }

    InProcessWindowService &windows() { return static_cast<InProcessWindowService &>(*window.secondaryWindows()); }
    CompactOverlayApp *app() { return compactOverlayAppIn(windows()); }

    void showOverlay()
    {
        overlay = awaitTask(
            CompactOverlayController::create(core, localization, clock, temp.path(), window.secondaryWindows()));
        ASSERT_NE(showCompactOverlay(*overlay, clock, windows()), nullptr);
        showGeneration();
    }
    // Waits until the overlay's window shows the controller's last snapshot.
    void showGeneration() { awaitNewestCompactOverlaySnapshot(*overlay, clock, windows(), &settle); }

    // Reads the overlay's window and checks it, as expectReadable does; the
    // locked overlay shows a single control.
    void expectOverlayReadable(const QString &where, int controls)
    {
        settle();
        QString reason;
        const std::optional<QList<AccessibleBusNode>> nodes = readOwnAccessibleTree(bus, 30s, &reason);
        ASSERT_TRUE(nodes.has_value()) << where.toStdString() << ": " << reason.toStdString();
        int found = 0;
        const QStringList faults =
            accessibleBusFaults(*nodes, localization.languageCode() == QLatin1String("en"), &found);
        EXPECT_EQ(found, controls) << where.toStdString();
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
        read = *nodes;
    }

    FakeDesktopCore core;
    std::unique_ptr<CompactOverlayController> overlay;
};

} // namespace

// The compact overlay's window read over the bus in each of its states, in
// English and after a live switch to Russian: in edit mode its bar is read
// first, its title and then "Reset position and size", the lock and hide,
// each named; locked and click-through, the bar is not drawn and the lock
// handle is the button read, whose press brings the bar back.
TEST_F(CompactOverlayBusTest, TheEditBarIsReadFirstWithItsButtonsNamedInEveryState)
{
    core.liveEvents = {liveChat(1), liveChat(2)};
    showOverlay();
    const auto text = [&](const char *key) { return localization.text(QString::fromLatin1(key)); };
    // The nodes of the overlay's window, itself first.
    const auto overlayNodes = [&] {
        const QString title = text("ui.lumoraCompactOverlay_85337c");
        QList<AccessibleBusNode> nodes;
        for (const AccessibleBusNode &node : read) {
            if (!nodes.isEmpty() && node.depth <= nodes.first().depth)
                break;
            if (!nodes.isEmpty() || node.name == title)
                nodes.append(node);
        }
        return nodes;
    };
    const auto expectEditBarReadFirst = [&](const QString &where) {
        expectOverlayReadable(where, 3);
        const QList<AccessibleBusNode> nodes = overlayNodes();
        ASSERT_FALSE(nodes.isEmpty()) << where.toStdString() << ": the overlay's window is not read";
        const QStringList expected{text("ui.lumoraOverlay_0186d3"), text("ui.editMode_26926b"),
                                   text("ui.resetPositionAndSize_ed60d0"), text("ui.lockAndMakeClickThrough_532093"),
                                   text("ui.hideOverlay_804f27")};
        QStringList shown;
        qsizetype reset = -1;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name.isEmpty() || i == 0)
                continue;
            shown.append(nodes[i].name);
            if (nodes[i].name == expected[2]) {
                EXPECT_EQ(nodes[i].role, QStringLiteral("push button")) << where.toStdString();
                EXPECT_GT(nodes[i].actions, 0) << where.toStdString();
                reset = i;
            }
        }
        EXPECT_EQ(shown.mid(0, expected.size()), expected) << where.toStdString();
        ASSERT_GE(reset, 0) << where.toStdString() << ": \"" << expected[2].toStdString() << "\" is not read";
        // The bar holds the button; from the window down to the bar every
        // node read is the first inside the one before: nothing of the
        // panel's blocks comes first.
        qsizetype bar = reset;
        while (bar > 0 && nodes[bar].depth >= nodes[reset].depth)
            --bar;
        for (qsizetype i = 1; i <= bar; ++i)
            EXPECT_EQ(nodes[i].depth, nodes[0].depth + i)
                << where.toStdString() << ": a " << nodes[i].role.toStdString() << " of the panel is read before the bar";
    };
    expectEditBarReadFirst(QStringLiteral("the overlay in edit mode"));

    // Locked: the window lets the pointer through; the handle alone is drawn.
    awaitTask(overlay->setLocked(true));
    showGeneration();
    clock.advance(CompactOverlayClient::lockDelay);
    auto &host = static_cast<QtManagedWindow &>(*windows().windows().value(0));
    ASSERT_TRUE(waitUntil([&] { return host.isIgnoringMouseEvents(); }, 30'000));
    ASSERT_EQ(app()->surface()->toolbar(), nullptr);
    expectOverlayReadable(QStringLiteral("the overlay locked"), 1);
    const AccessibleBusNode *handle = named(text("ui.overlayHoldToEdit_80c296"), QStringLiteral("push button"));
    ASSERT_NE(handle, nullptr) << "the lock handle is not read";
    EXPECT_EQ(named(text("ui.resetPositionAndSize_ed60d0")), nullptr) << "a button not drawn is read";
    act(*handle, QStringLiteral("the lock handle"));
    ASSERT_TRUE(waitUntil([&] { return !overlay->preferences().locked; }, 30'000)) << "the press asked for nothing";
    showGeneration();
    ASSERT_TRUE(waitUntil([&] { return !host.isIgnoringMouseEvents(); }, 30'000));
    expectEditBarReadFirst(QStringLiteral("the overlay unlocked through the bus"));

    overlay->setInterfaceLanguage(QStringLiteral("ru"));
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    showGeneration();
    ASSERT_TRUE(waitUntil([&] { return app()->client().languageCode() == QLatin1String("ru"); }, 30'000));
    settle();
    expectEditBarReadFirst(QStringLiteral("the overlay in edit mode, in Russian"));
}

// The overlay's chat and event rows read as labels of what they show, in the
// order they are drawn: each message as its viewer and text, each event as
// its title and viewer; a new snapshot's message is read as it comes.
TEST_F(CompactOverlayBusTest, TheChatAndEventRowsAreReadWithViewerAndMessageInShownOrder)
{
    core.liveEvents = {liveChat(1, QStringLiteral("первое")), liveFollow(2), liveChat(3, QStringLiteral("второе"))};
    showOverlay();
    // The names read as labels, in the order read, from the overlay's rows.
    const auto rowsRead = [&](const QString &where) {
        expectOverlayReadable(where, 3);
        const QList<CompactOverlayChatRow *> chat = app()->surface()->sections()->chat()->rows();
        const QList<CompactOverlayEventRow *> events = app()->surface()->sections()->events()->rows();
        EXPECT_FALSE(chat.isEmpty()) << where.toStdString() << ": the overlay draws no chat";
        EXPECT_FALSE(events.isEmpty()) << where.toStdString() << ": the overlay draws no event";
        QStringList names;
        for (const AccessibleBusNode &node : read)
            if (node.role == QLatin1String("label") && (node.name.contains(QStringLiteral("Зритель")) ||
                                                         node.name.contains(QStringLiteral("Подписчик"))))
                // The viewers' names come isolated from the text around them.
                names.append(QString(node.name).remove(QChar(0x2068)).remove(QChar(0x2069)));
        return names;
    };
    const QString follow = app()->client().snapshot()->events.value(0).title;
    ASSERT_FALSE(follow.isEmpty());
    const QStringList first = rowsRead(QStringLiteral("the overlay with chat and an event"));
    EXPECT_EQ(first, (QStringList{QStringLiteral("Зритель1: первое"), QStringLiteral("Зритель3: второе"),
                                  follow + QStringLiteral(", Подписчик2")}));

    core.liveEvents.append(liveChat(4, QStringLiteral("третье")));
    core.notify();
    clock.advance(CompactOverlayController::pushDelay);
    showGeneration();
    const QStringList next = rowsRead(QStringLiteral("the overlay after a new message"));
    EXPECT_EQ(next.mid(0, 3), (QStringList{QStringLiteral("Зритель1: первое"), QStringLiteral("Зритель3: второе"),
                                           QStringLiteral("Зритель4: третье")}));
}
