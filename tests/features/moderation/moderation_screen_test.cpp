/*
 * Drives the moderation screen with clicks, typed keys and direct calls, then checks the widgets
 * shown, the requests sent, the toasts raised and the texts copied. A fixture joins a real
 * controller and API client to a fake service, and a small account source hands the screen that
 * controller, a relay state and the web address for invitations. A test first fills the fake
 * service or queues an answer, then opens the screen, because opening starts the load. A queued
 * answer serves the next matching request, after which the fake answers from its own records. Work
 * finishes through the event loop, so tests settle or wait before they read widgets, and look a
 * widget up again after the page may have been rebuilt.
 */
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_screen_source.h"
#include "features/moderation/data/moderation_management_api.h"
#include "features/moderation/presentation/moderation_relay_card.h"
#include "features/moderation/presentation/moderation_screen.h"
#include "features/moderation/presentation/moderation_view_parts.h"
#include "features/moderation/presentation/moderator_card.h"
#include "features/moderation/presentation/moderator_devices_dialog.h"
#include "features/moderation/presentation/moderator_editor_dialog.h"
#include "features/moderation/presentation/moderator_invitation_dialog.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_service.h"
#include "support/untranslated_texts.h"
#include "support/virtual_clock.h"

#include "core/common/lumora_exception.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "support/qt_printers.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The account side of the screen: a real management controller over the
// fake service, and a relay state the test sets.
class TestModerationSource final : public ModerationScreenSource {
public:
    explicit TestModerationSource(ModerationManagementController &controller) : _controller(controller) {}

    ModerationManagementController &moderationManagement() const override { return _controller; }
    ModerationRelayStatus moderationRelayStatus() const override { return status; }
    std::optional<QString> moderationRelayError() const override { return error; }
    // The returned connection is empty, so disconnecting it removes nothing and an entry stays in
    // the list for the life of the source. What ends a listener is the death of its context: the
    // QPointer turns null and setRelay() passes the entry over.
    QMetaObject::Connection onRelayChanged(QObject *context, std::function<void()> listener) const override
    {
        listeners.append({context, std::move(listener)});
        return {};
    }
    QUrl moderatorWebBaseUri() const override
    {
        // An empty base makes this throw, which lets a test fail an invitation on the client's
        // side without any refusal from the service.
        if (webBase.isEmpty())
            throw StateError(QStringLiteral("LUMORA_MODERATOR_WEB_BASE_URL is required in production."));
        return QUrl(webBase);
    }
    // Both values are stored before a listener runs, since listeners take no arguments and read
    // the new state back through the getters. They are called even when nothing changed, which the
    // relay test uses to check that the page is left alone.
    void setRelay(ModerationRelayStatus next, std::optional<QString> text)
    {
        status = next;
        error = std::move(text);
        for (const auto &[context, listener] : std::as_const(listeners)) {
            // A screen destroyed earlier leaves its entry behind, and its callback may hold a
            // pointer to that screen, so calling it without this check could reach a dead object.
            if (context)
                listener();
        }
    }

    ModerationRelayStatus status = ModerationRelayStatus::connected;
    std::optional<QString> error;
    // The path part matters: the invitation link is built below /app, and a base without a path
    // would not show whether that part is kept.
    QString webBase = QStringLiteral("https://mod.lumora.test/app");

private:
    // Held by reference, so the controller has to outlive each use of the source. A test that
    // replaces the controller must replace the source as well before it opens another screen.
    ModerationManagementController &_controller;
    // Mutable because registering a listener happens through a const method of the interface.
    mutable QList<std::pair<QPointer<QObject>, std::function<void()>>> listeners;
};

// A separate base class so that the texts are loaded before the fixture's own members are built:
// bases come first, and the theme scope takes the localization in its initializer. As a plain
// member initialized in the fixture's constructor body, it would reach the scope still empty.
struct ModerationScreenTexts {
    ModerationScreenTexts() { localization.initialize(); }
    // Has to stay above the localization, whose initializer reads this folder's path. The folder
    // is deleted only after the localization is gone.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
};

// The text base is inherited privately, so test bodies, which are classes derived from this one,
// can't name the localization. They go through tr(), useLanguage(), failedBecause() and context()
// instead.
class ModerationScreenTest : private ModerationScreenTexts, public ::testing::Test {
protected:
    ModerationScreenTest()
    {
        loadLumoraFonts();
        // The tests read widgets straight after settle() and don't move the virtual clock, so an
        // animated change could be caught half done.
        scope.setAnimationsEnabled(false);
        controller = std::make_unique<ModerationManagementController>(
            std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock, 10s));
        // The source keeps a reference to the controller, so the controller has to exist first.
        source = std::make_unique<TestModerationSource>(*controller);
    }
    // The screen goes first, while the controller, the source, the toasts and the list of copied
    // texts are still alive. Left to member order, the copied texts would be destroyed before the
    // screen whose callback writes to them. Settling afterwards delivers pending deletions while
    // the fixture is still whole.
    ~ModerationScreenTest() override
    {
        screen.reset();
        settle();
    }

    ModerationViewContext context()
    {
        // The copy callback records into the fixture in place of a clipboard, and captures the
        // fixture itself, so widgets given this context must not outlive it.
        return ModerationViewContext{scope, localization, toasts, [this](const QString &text) { copied.append(text); }};
    }
    // Replaces the current screen with a new one and shows it. The wait watches isLoading() and
    // not the room, so it also ends when the load fails, as the error card tests need. Pass false
    // when the answer is held back: the load could not finish then, and the wait would fail.
    ModerationScreen &open(bool waitForRoom = true)
    {
        screen = std::make_unique<ModerationScreen>(context(), *source);
        screen->resize(1100, 860);
        screen->show();
        if (waitForRoom) {
            EXPECT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
        }
        settle();
        return *screen;
    }
    // Runs several rounds because handling one event can post another, such as a rebuild that
    // schedules a layout and a deletion. It waits for no network answer; use waitUntil() for that.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            // Outside a running event loop processEvents() leaves deleteLater() objects alive.
            // Without this line replaced cards and closed dialogs would linger and could still be
            // found by findChild().
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on.
    // The click lands in the middle of the widget, and since the events settle before returning,
    // the widget may already be deleted afterwards.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    // The content of the top dialog of the screen's window, of that type.
    template<typename T>
    T *dialog() const
    {
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(screen->window());
        for (auto it = open.crbegin(); it != open.crend(); ++it) {
            // The list is walked from its end, and the first dialog still open decides the result.
            // Overlays of other kinds and dialogs already closed are passed over. If that dialog
            // holds no T the result is null, even when a dialog beneath it does, so a test can't
            // pick up a covered one by mistake.
            if (auto *route = qobject_cast<LumoraDialogRoute *>(*it); route && !route->isClosed())
                return route->surface()->options().content ? route->surface()->findChild<T *>() : nullptr;
        }
        return nullptr;
    }
    // Null means that no dialog is open, which tests use to check that one closed or never
    // appeared.
    LumoraDialogRoute *topRoute() const
    {
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(screen->window());
        for (auto it = open.crbegin(); it != open.crend(); ++it) {
            if (auto *route = qobject_cast<LumoraDialogRoute *>(*it); route && !route->isClosed())
                return route;
        }
        return nullptr;
    }
    // Matches the label exactly, so callers pass the text through tr() to follow the current
    // language. It returns null when there is no dialog or no such button, and click() then
    // reports the failure.
    LumoraButton *dialogButton(const QString &label) const
    {
        LumoraDialogRoute *route = topRoute();
        if (!route)
            return nullptr;
        for (LumoraButton *button : route->findChildren<LumoraButton *>()) {
            if (button->label() == label)
                return button;
        }
        return nullptr;
    }
    QString tr(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    // Keeps the order of the toast entries and filters by tone, so a failure can be told from a
    // success whatever its wording.
    QStringList toastTexts(LumoraToastTone tone) const
    {
        QStringList texts;
        for (const LumoraToastEntry &entry : toasts.entries()) {
            if (entry.tone == tone)
                texts << entry.message;
        }
        return texts;
    }
    // Sends one key event per character to the inner editor and adds to the text already there. A
    // test that wants to replace the text calls setText() on the input.
    void type(LumoraInput *input, const QString &text)
    {
        QTest::keyClicks(input->editor(), text);
        settle();
    }
    // Gathers the buttons that a running change has to switch off: the add button, the one in the
    // empty state if shown, and four for each card. The relay's refresh button is left out because
    // it stays usable. Call it again after a change, as the cards may have been rebuilt.
    QList<QWidget *> screenButtons() const
    {
        QList<QWidget *> buttons{screen->addButton()};
        if (screen->emptyState())
            buttons << screen->emptyState()->addButton();
        for (ModeratorCard *card : screen->moderatorCards())
            buttons << card->inviteButton() << card->devicesButton() << card->editButton() << card->deleteButton();
        return buttons;
    }
    bool useLanguage(const QString &code) { return localization.setLanguage(code); }
    // Builds the expected two-part message from the translated sentence named by the key and a
    // detail that goes in word for word. The detail is either the service's own message or a text
    // the caller has already translated.
    QString failedBecause(const char *failedKey, const QString &detail) const
    {
        return localization.text(QStringLiteral("ui.moderationFailedWithDetail"),
                                 {{QStringLiteral("failed"), tr(failedKey)}, {QStringLiteral("detail"), detail}});
    }

    // Each state pictured is also read as a screen reader reads it: what
    // takes a click is a control.
    void savePng(QWidget *target, const QString &name)
    {
        // Lays out and paints pending changes first, or the picture could show the state before
        // the last action.
        settle();
        // Checks the whole window and not just the target, so a dialog lying over the screen is
        // covered too.
        EXPECT_TRUE(everyClickableIsAControl(*target->window())) << name.toStdString();
        QImage image = renderAtTwiceTheSize(*target, scope.theme().scaffoldBackground());
        const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/moderation");
        QDir().mkpath(output);
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        // Looks at one pixel in 13 each way and asks for more than eight different colours. An
        // image of 2200 by 1720 gives 170 × 133 = 22,610 samples. A plain fill gives one colour
        // and fails, which a successful save alone would not reveal.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 13)
            for (int x = 0; x < image.width(); x += 13)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << "the picture shows something: " << file.toStdString();
    }

    // Declared first because the theme scope, the toasts, the fake service and the controller's
    // API client are all built on it. Members are destroyed in reverse order, so it outlives them.
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    CountingTokens tokens;
    FakeModerationService service{&clock};
    // The controller, the source and the screen are declared in the order in which they depend on
    // each other, each one using those before it.
    std::unique_ptr<ModerationManagementController> controller;
    std::unique_ptr<TestModerationSource> source;
    std::unique_ptr<ModerationScreen> screen;
    QStringList copied;
};

TEST_F(ModerationScreenTest, OpeningLoadsOnceAndShowsTheSpinnerUntilTheRoomArrives)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {QStringLiteral("view_messages")});
    const QString room = FakeModerationService::path(QStringLiteral("room"));
    // Held back so that the load stays unfinished while the spinner is checked; an answer sent at
    // once could replace it before the test looks.
    service.server().enqueue("GET", room,
                             FakeResponse::json(200, Json{{"id", "room-1"}, {"moderators", service.moderators()}})
                                 .heldBack());
    // Starts the load before there is a screen, which makes the later request count meaningful: a
    // second load begun by the screen would bring it to 2.
    QCoro::Task<void> early = controller->load();
    // Doesn't wait for the room, since the held answer is released only further down.
    open(false);
    EXPECT_NE(screen->spinner(), nullptr);
    EXPECT_EQ(screen->loadErrorCard(), nullptr);
    // The request has to reach the server before its answer can be released. Releasing too early
    // would find nothing held.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    service.server().releaseHeld();
    awaitTask(std::move(early));
    settle();
    EXPECT_EQ(service.server().requestCount("GET", room), 1) << "opening during a load starts no second one";
    EXPECT_EQ(screen->spinner(), nullptr);
    ASSERT_EQ(screen->moderatorCards().size(), 1);
    EXPECT_EQ(qobject_cast<LumoraText *>(screen->countLabel())->text(), u"1");
}

TEST_F(ModerationScreenTest, AFailedFirstLoadShowsTheErrorCardAndRetryRecovers)
{
    // One failure is queued, so the first load uses it up and the retry gets the fake's own
    // answer: a room with no moderators, hence the empty state and the count of 0.
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                             FakeResponse::json(503, Json{{"message", "Service paused."}}));
    open();
    ASSERT_NE(screen->loadErrorCard(), nullptr);
    EXPECT_EQ(screen->loadErrorCard()->errorText()->text(),
              failedBecause("ui.couldNotLoadModerationSettings_afb31e", QStringLiteral("Service paused.")));
    click(screen->loadErrorCard()->retryButton());
    // Waits for a room as well as for the end of loading, because a second failed load would also
    // end with isLoading() false.
    ASSERT_TRUE(waitUntil([&] { return controller->room().has_value() && !controller->isLoading(); }));
    settle();
    EXPECT_EQ(screen->loadErrorCard(), nullptr);
    ASSERT_NE(screen->emptyState(), nullptr);
    EXPECT_EQ(qobject_cast<LumoraText *>(screen->countLabel())->text(), u"0");
}

// A failed first load says, in the streamer's language, that the moderation
// settings did not load and what to do: a bare refusal of the service and the
// client's own failures are translated, never shown as the service's words.
struct LoadFailureRow {
    const char *name;
    const char *language;
    // The HTTP status sent, and also the number expected wherever the translated detail contains
    // {status}.
    int status;
    // Sent as raw text and not built as JSON, so a row can also hold a body that the client can't
    // read a message from.
    const char *body;
    // The key of the translated detail expected in place of the service's words.
    const char *detailKey;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const LoadFailureRow &row, std::ostream *out) { *out << row.name; }

class ModerationLoadFailureTest : public ModerationScreenTest, public ::testing::WithParamInterface<LoadFailureRow> {};

TEST_P(ModerationLoadFailureTest, TheLoadErrorSaysWhatFailedAndWhatToDoInTheStreamersLanguage)
{
    const LoadFailureRow &row = GetParam();
    // Set before the screen opens, so that its texts are built in this language from the start.
    // The expected texts below go through the same localization.
    ASSERT_TRUE(useLanguage(QString::fromLatin1(row.language)));
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                             FakeResponse::text(row.status, QByteArray(row.body)));
    open();
    ASSERT_NE(screen->loadErrorCard(), nullptr);
    const QString shown = screen->loadErrorCard()->errorText()->text();
    QString detail = tr(row.detailKey);
    // Does nothing for a text without the placeholder. In the 409 row a {status} in the detail
    // becomes 409.
    detail.replace(QStringLiteral("{status}"), QString::number(row.status));
    EXPECT_EQ(shown, failedBecause("ui.couldNotLoadModerationSettings_afb31e", detail));
    // The comparison above takes both sides from the same translations, so it would still pass if
    // a translated text had been left in English. This check catches that case.
    EXPECT_EQ(englishWordsIn(shown), QStringList()) << shown.toStdString();
    EXPECT_EQ(screen->loadErrorCard()->retryButton()->label(), tr("ui.retry_9f5cd8"));
}

// The last argument names each case after its row, for example not_found_ru. GoogleTest accepts
// only letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Failures, ModerationLoadFailureTest,
    ::testing::Values(LoadFailureRow{"not_found_ru", "ru", 404, R"({"message":"Not found"})", "ui.serviceFailureNotFound"},
                      LoadFailureRow{"not_found_ja", "ja", 404, R"({"message":"Not found"})", "ui.serviceFailureNotFound"},
                      LoadFailureRow{"forbidden_ja", "ja", 403, R"({"message":"Forbidden"})", "ui.serviceFailureForbidden"},
                      LoadFailureRow{"bare_status_ru", "ru", 409, "<html>conflict</html>", "ui.coreModerationRequestFailed"}),
    [](const ::testing::TestParamInfo<LoadFailureRow> &row) { return std::string(row.param.name); });

TEST_F(ModerationScreenTest, TheRelayCardFollowsTheRelay)
{
    open();
    // The two error rows share a chip and differ in the text: without an error message the card
    // falls back on a translated sentence, and with one it shows that message as it came. The
    // accent stripe belongs to the connected state alone.
    const struct {
        ModerationRelayStatus status;
        std::optional<QString> error;
        const char *chip;
        const char *text; // a key, or the error itself when it starts with '!'
        bool stripe;
    } rows[] = {
        {ModerationRelayStatus::stopped, std::nullopt, "ui.relayStopped_3e5d7b",
         "ui.remoteModerationIsNotConnectedRightNow_1ebd74", false},
        {ModerationRelayStatus::connecting, std::nullopt, "ui.relayConnecting_394004",
         "ui.lumoraIsEstablishingTheRemoteModerationChannel_b784d4", false},
        {ModerationRelayStatus::connected, std::nullopt, "ui.relayConnected_8d50c1",
         "ui.remoteModeratorCommandsCanReachThisLumora_4f5a37", true},
        {ModerationRelayStatus::error, std::nullopt, "ui.relayUnavailable_24d4fb",
         "ui.couldNotReachTheModerationRelay_29f03b", false},
        {ModerationRelayStatus::error, QStringLiteral("Relay refused the token."), "ui.relayUnavailable_24d4fb",
         "!Relay refused the token.", false},
    };
    for (const auto &row : rows) {
        source->setRelay(row.status, row.error);
        settle();
        // Fetched anew for each row, as a change of the relay may replace the card.
        ModerationRelayCard *card = screen->relayCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->statusChip()->label(), tr(row.chip));
        // A leading '!' is cut off and the rest taken literally, so "!Relay refused the token."
        // expects "Relay refused the token.". Other texts are looked up as keys.
        const QString expected = row.text[0] == '!' ? QString::fromUtf8(row.text + 1) : tr(row.text);
        EXPECT_EQ(card->statusText()->text(), expected);
        EXPECT_EQ(card->card()->hasAccentStripe(), row.stripe);
    }
    // Other changes of the account leave the page as it is.
    ModerationRelayCard *shown = screen->relayCard();
    // Announces the state already shown. The same card object must survive, which proves that the
    // page was not rebuilt for nothing.
    source->setRelay(source->status, source->error);
    settle();
    EXPECT_EQ(screen->relayCard(), shown);
}

TEST_F(ModerationScreenTest, CardsShowDevicesPermissionsAndTheInitial)
{
    // The cards are built directly, without a screen or a service, so that each row controls
    // exactly what its card is given.
    ModerationViewContext view = context();
    const struct {
        const char *name;
        int devices;
        qsizetype scopes;
        bool active;
        const char *initial;
        const char *detail;
    } rows[] = {
        {"ann", 1, 10, true, "A", "1 active device · Full access"},
        {"  ", 0, 9, true, "?", "0 active devices · 9 permissions"},
        {"Émile", 2, 1, false, "É", "2 active devices · 1 permission"},
    };
    for (const auto &row : rows) {
        ModeratorUser moderator;
        moderator.id = QStringLiteral("m");
        moderator.name = QString::fromUtf8(row.name);
        moderator.deviceCount = row.devices;
        // Takes the first n scopes of the full list, so the count decides the wording and not
        // which scopes are chosen.
        moderator.scopes = allModeratorScopes().mid(0, row.scopes);
        moderator.active = row.active;
        const auto noop = [] {};
        ModeratorCard card(view, moderator, false, {noop, noop, noop, noop});
        EXPECT_EQ(card.avatar()->initial(), QString::fromUtf8(row.initial));
        EXPECT_EQ(card.detailText()->text(), QString::fromUtf8(row.detail));
        EXPECT_EQ(card.stateChip()->tone(), row.active ? LumoraChipTone::success : LumoraChipTone::neutral);
        // An invitation is refused for a disabled moderator, while the other three actions stay
        // open, so that one can still be edited, looked into or deleted.
        EXPECT_EQ(card.inviteButton()->isEnabled(), row.active) << "invite needs an enabled moderator";
        EXPECT_TRUE(card.devicesButton()->isEnabled() && card.editButton()->isEnabled() &&
                    card.deleteButton()->isEnabled());
        // The same moderator with the busy flag set: now all four buttons are off, even for an
        // active one.
        ModeratorCard busy(view, moderator, true, {noop, noop, noop, noop});
        for (QWidget *button : {static_cast<QWidget *>(busy.inviteButton()), static_cast<QWidget *>(busy.devicesButton()),
                                static_cast<QWidget *>(busy.editButton()), static_cast<QWidget *>(busy.deleteButton())})
            EXPECT_FALSE(button->isEnabled());
    }
}

TEST_F(ModerationScreenTest, WhileAChangeRunsEveryActionButRefreshIsOff)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {QStringLiteral("view_messages")});
    open();
    // Holding the answer keeps the controller in the middle of a change for as long as the checks
    // need.
    service.server().enqueue("POST", FakeModerationService::path(QStringLiteral("moderators/m1/enrollments")),
                             FakeResponse::json(200, {}).heldBack());
    // Called on the controller and not through a card, so the buttons must react to the
    // controller's state and not to a click on themselves.
    QCoro::Task<ModeratorEnrollment> running = controller->createEnrollment(QStringLiteral("m1"));
    settle();
    for (QWidget *button : screenButtons())
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(screen->relayCard()->refreshButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    service.server().releaseHeld();
    // The released answer has status 200 but carries no invitation, so the call ends in an
    // exception. The buttons must come back after a failed change just as after a good one.
    EXPECT_THROW(awaitTask(std::move(running)), LumoraException);
    settle();
    for (QWidget *button : screenButtons())
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(ModerationScreenTest, AddingValidatesTheNameCreatesInvitesAndCopies)
{
    open();
    ASSERT_NE(screen->emptyState(), nullptr);
    click(screen->emptyState()->addButton());
    ModeratorEditorDialog *editor = dialog<ModeratorEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedScopes(), allModeratorScopes()) << "a new moderator starts with full access";
    // A moderator who doesn't exist yet can't be disabled, so the switch appears only when editing
    // one.
    EXPECT_EQ(editor->enabledSwitch(), nullptr);
    EXPECT_EQ(editor->permissionRows().size(), 10);

    // The field accepts spaces, so this reaches the check on submitting, which treats a blank name
    // as a missing one.
    type(editor->nameInput(), QStringLiteral("   "));
    click(dialogButton(tr("ui.addModerator_b69021")));
    EXPECT_EQ(editor->nameError(), tr("ui.moderatorNameIsRequired_877d20"));
    EXPECT_EQ(dialog<ModeratorEditorDialog>(), editor) << "the dialog stays open";
    type(editor->nameInput(), QStringLiteral("x"));
    EXPECT_FALSE(editor->nameError()) << "the next keystroke clears the error";
    // Replaces the whole text, which by now is three spaces and an x. The spaces around the name
    // test the trimming: the request below carries "Night Owl".
    editor->nameInput()->setText(QStringLiteral("  Night Owl "));
    click(dialogButton(tr("ui.addModerator_b69021")));

    // The count of invitations is part of the condition because a label alone could belong to the
    // editor dialog, which may still be open.
    ASSERT_TRUE(waitUntil([&] { return dialog<QLabel>() != nullptr && service.enrollmentsMade() == 1; }));
    settle();
    // value(0) gives a default request when none was recorded, so a missing request shows up as a
    // failed comparison and not as an access past the end of the list.
    const RecordedRequest create = service.server().requestsTo("POST", FakeModerationService::path(QStringLiteral("moderators"))).value(0);
    EXPECT_EQ(create.json()["name"], "Night Owl");
    EXPECT_EQ(create.json()["scopes"].size(), 10u);
    // The path join is added to the web base and the code goes into the fragment with its spaces
    // written as plus signs: "invite code 1" becomes invite+code+1. The dialog shows the code
    // itself unencoded.
    const QString link = QStringLiteral("https://mod.lumora.test/app/join#code=invite+code+1");
    auto *shownLink = topRoute()->findChild<QLabel *>(QStringLiteral("invitationLink"));
    ASSERT_NE(shownLink, nullptr);
    EXPECT_EQ(shownLink->text(), link);
    EXPECT_EQ(topRoute()->findChild<QLabel *>(QStringLiteral("invitationCode"))->text(), u"invite code 1");
    click(topRoute()->findChild<LumoraButton *>(QStringLiteral("copyCode")));
    click(topRoute()->findChild<LumoraButton *>(QStringLiteral("copyLink")));
    EXPECT_EQ(copied, (QStringList{QStringLiteral("invite code 1"), link}));
    // Creating the moderator has already succeeded here, but the success toast waits until the
    // invitation dialog is closed.
    EXPECT_TRUE(toastTexts(LumoraToastTone::success).isEmpty()) << "the toast follows the dialog";
    click(dialogButton(tr("ui.close_bbfa77")));
    ASSERT_TRUE(waitUntil([&] { return !toastTexts(LumoraToastTone::success).isEmpty(); }));
    EXPECT_EQ(toastTexts(LumoraToastTone::success), QStringList{tr("ui.moderatorCreated_d546d7")});
    settle();
    ASSERT_EQ(screen->moderatorCards().size(), 1);
}

TEST_F(ModerationScreenTest, AFailedInvitationAfterCreatingShowsOnlyTheErrorToast)
{
    open();
    // With no web base the source throws when the link is built, which happens after the moderator
    // has been created on the service.
    source->webBase.clear();
    // The task stays pending while the editor is open, so it is kept and awaited only after
    // submitting. Awaiting it here would block with nobody to fill in the dialog.
    QCoro::Task<void> adding = screen->addModerator();
    settle();
    ModeratorEditorDialog *editor = dialog<ModeratorEditorDialog>();
    ASSERT_NE(editor, nullptr);
    editor->nameInput()->setText(QStringLiteral("Bob"));
    editor->submit();
    awaitTask(std::move(adding));
    settle();
    EXPECT_TRUE(toastTexts(LumoraToastTone::success).isEmpty());
    // The general sentence stands alone: the text of a client-side StateError is not shown to the
    // streamer, unlike a message from the service.
    EXPECT_EQ(toastTexts(LumoraToastTone::error), QStringList{tr("ui.theModerationActionCouldNotBeCompleted_7601cf")});
    EXPECT_EQ(screen->moderatorCards().size(), 1) << "the new moderator stays";

    // The web base is still empty, yet the service's refusal is what gets reported, so the
    // invitation is requested before the base is read. The id is the one the fake gave to the
    // moderator created above.
    service.server().enqueue("POST", FakeModerationService::path(QStringLiteral("moderators/mod-new-1/enrollments")),
                             FakeResponse::json(429, Json{{"message", "Too many invitations."}}));
    awaitTask(screen->invite(controller->room()->moderators[0]));
    // Takes the last entry because the toast of the first failure is still in the list.
    EXPECT_EQ(toastTexts(LumoraToastTone::error).last(),
              failedBecause("ui.theModerationActionCouldNotBeCompleted_7601cf", QStringLiteral("Too many invitations.")));
}

TEST_F(ModerationScreenTest, TheEditorTicksFollowTheRulesAndPresets)
{
    ModeratorUser stored;
    stored.id = QStringLiteral("m1");
    stored.name = QStringLiteral("Ann");
    // Deliberately lacks the right to view messages, although marking spoilers depends on it. The
    // editor must repair such a stored set when it opens, as the next check shows.
    stored.scopes = {ModeratorScope::markSpoilers, ModeratorScope::managePin};
    stored.active = true;
    ModeratorEditorDialog editor(context(), stored);
    editor.resize(700, 1400);
    editor.show();
    settle();
    using Scope = ModeratorScope;
    EXPECT_EQ(editor.selectedScopes(), (ModeratorScopeSet{Scope::markSpoilers, Scope::managePin, Scope::viewMessages}));
    EXPECT_TRUE(editor.rowFor(Scope::viewMessages)->checkbox()->value());
    ASSERT_NE(editor.enabledSwitch(), nullptr);

    editor.applyPreset(allModeratorScopes());
    // Clicks the row away from its checkbox, so the whole row has to act as the control. Starting
    // from ten scopes, unticking view also takes the six that depend on it: 10 − 1 − 6 = 3 remain.
    QTest::mouseClick(editor.rowFor(Scope::viewMessages), Qt::LeftButton, {}, QPoint(200, 10));
    settle();
    EXPECT_EQ(editor.selectedScopes(), (ModeratorScopeSet{Scope::manageTts, Scope::skipTts, Scope::managePin}))
        << "unticking view unticks the six message scopes only";
    // The rule in the other direction: ticking a scope that needs the messages ticks viewing
    // again, in the selection and in the checkbox alike.
    editor.setScope(Scope::renameUsers, true);
    EXPECT_TRUE(editor.selectedScopes().contains(Scope::viewMessages));
    EXPECT_TRUE(editor.rowFor(Scope::renameUsers)->checkbox()->value());
    click(editor.viewOnlyButton());
    EXPECT_EQ(editor.selectedScopes(), ModeratorScopeSet{Scope::viewMessages});
    click(editor.fullAccessButton());
    EXPECT_EQ(editor.selectedScopes().size(), 10);
    for (ModeratorPermissionRow *row : editor.permissionRows())
        EXPECT_TRUE(row->checkbox()->value());
}

TEST_F(ModerationScreenTest, EditingSendsTheChoiceAndCancellingDoesNothing)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {QStringLiteral("view_messages")});
    open();
    click(screen->moderatorCards()[0]->editButton());
    ASSERT_NE(dialog<ModeratorEditorDialog>(), nullptr);
    click(dialogButton(tr("ui.cancel_77dfd2")));
    EXPECT_EQ(topRoute(), nullptr);
    // Checks the requests and not only the closed dialog, as a cancelled edit that still sent
    // something would look the same on the screen.
    EXPECT_EQ(service.server().requestCount("PATCH", FakeModerationService::path(QStringLiteral("moderators/m1"))), 0);

    click(screen->moderatorCards()[0]->editButton());
    ModeratorEditorDialog *editor = dialog<ModeratorEditorDialog>();
    ASSERT_NE(editor, nullptr);
    click(editor->enabledSwitch());
    EXPECT_FALSE(editor->isEnabledSelected());
    editor->setScope(ModeratorScope::skipTts, true);
    click(dialogButton(tr("ui.saveChanges_179359")));
    ASSERT_TRUE(waitUntil([&] { return !toastTexts(LumoraToastTone::success).isEmpty(); }));
    const RecordedRequest patch =
        service.server().requestsTo("PATCH", FakeModerationService::path(QStringLiteral("moderators/m1"))).value(0);
    // Compared as raw text, so the order of the fields and scopes counts too. The untouched name
    // is sent along with the changed scopes and the changed switch.
    EXPECT_EQ(patch.body, R"({"name":"Ann","scopes":["view_messages","skip_tts"],"enabled":false})");
    EXPECT_EQ(toastTexts(LumoraToastTone::success), QStringList{tr("ui.moderatorUpdated_833958")});
    settle();
    EXPECT_EQ(screen->moderatorCards()[0]->stateChip()->label(), tr("ui.disabled_f4f447"));
}

TEST_F(ModerationScreenTest, DeletingAsksFirst)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {});
    open();
    click(screen->moderatorCards()[0]->deleteButton());
    ASSERT_NE(topRoute(), nullptr);
    click(dialogButton(tr("ui.cancel_77dfd2")));
    settle();
    EXPECT_EQ(screen->moderatorCards().size(), 1);
    // Cancelling is not an outcome to report: neither a success nor an error toast may appear.
    EXPECT_TRUE(toasts.entries().isEmpty());

    click(screen->moderatorCards()[0]->deleteButton());
    click(dialogButton(tr("ui.deleteModerator_57a403")));
    ASSERT_TRUE(waitUntil([&] { return !toastTexts(LumoraToastTone::success).isEmpty(); }));
    EXPECT_EQ(toastTexts(LumoraToastTone::success), QStringList{tr("ui.moderatorDeleted_43d45e")});
    settle();
    ASSERT_NE(screen->emptyState(), nullptr);
}

TEST_F(ModerationScreenTest, TheDevicesDialogShowsDetailsAndRevokes)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {});
    // Carries just an id and a creation time, so each optional value has to fall back on its
    // substitute. The second device fills them all in.
    service.addDevice(QStringLiteral("m1"), Json{{"id", "bare"}, {"createdAt", "2026-03-05T09:07:00Z"}});
    service.addDevice(QStringLiteral("m1"),
                      Json{{"id", "full"},
                           {"createdAt", "2026-03-01T10:00:00Z"},
                           {"deviceName", "  Studio laptop "},
                           {"lastUsedAt", "2026-03-06T18:45:00Z"},
                           {"clientPlatform", "macOS"},
                           {"timezone", "Europe/Berlin"},
                           {"ipAddress", "203.0.113.9"},
                           {"acceptLanguage", "de-DE"},
                           {"userAgent", "Mozilla/5.0"}});
    open();
    click(screen->moderatorCards()[0]->devicesButton());
    ASSERT_TRUE(waitUntil([&] { return dialog<ModeratorDevicesDialog>() != nullptr; }));
    ModeratorDevicesDialog *devices = dialog<ModeratorDevicesDialog>();
    // Searches both kinds of label, since the dialog mixes them. Visibility is taken relative to
    // the dialog, so a label in a folded details section doesn't count as shown.
    const auto shows = [&](const QString &text) {
        for (LumoraText *label : devices->findChildren<LumoraText *>())
            if (label->isVisibleTo(devices) && label->text() == text)
                return true;
        for (QLabel *label : devices->findChildren<QLabel *>())
            if (label->isVisibleTo(devices) && label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(tr("ui.unnamedDevice_f1da6a")));
    EXPECT_TRUE(shows(tr("ui.neverUsed_984ec5")));
    EXPECT_TRUE(shows(QStringLiteral("Studio laptop")));
    devices->toggleDetails(QStringLiteral("bare"));
    settle();
    // Counts the dashes in folded sections as well. The full device has all five values and adds
    // none, so the five found belong to the bare device.
    int dashes = 0;
    for (QLabel *label : devices->findChildren<QLabel *>())
        dashes += label->text() == u"—" ? 1 : 0;
    EXPECT_EQ(dashes, 5) << "platform, time zone, address, language and user agent";
    EXPECT_EQ(devices->detailsButton(QStringLiteral("bare"))->label(), tr("ui.hideDetails_f8c248"));

    // A failed revoke stays inside the dialog.
    service.server().enqueue("DELETE", FakeModerationService::path(QStringLiteral("moderators/m1/devices/full")),
                             FakeResponse::json(409, Json{{"message", "Device is busy."}}));
    click(devices->revokeButton(QStringLiteral("full")));
    ASSERT_TRUE(waitUntil([&] { return devices->errorText().has_value(); }));
    settle();
    EXPECT_EQ(devices->errorText(), failedBecause("ui.theDeviceCouldNotBeRevoked_8f71eb", QStringLiteral("Device is busy.")));
    // After a failure the button must be usable again, since the next step repeats the attempt
    // with it.
    EXPECT_TRUE(devices->revokeButton(QStringLiteral("full"))->isEnabled());
    EXPECT_TRUE(toasts.entries().isEmpty()) << "the failure goes no further";

    // The queued refusal is used up, so this time the fake carries out the revoke.
    click(devices->revokeButton(QStringLiteral("full")));
    // Waits for both, because the dialog and the controller each keep their own flag for the
    // running change.
    ASSERT_TRUE(waitUntil([&] { return !devices->isRevoking() && !controller->isMutating(); }));
    settle();
    EXPECT_EQ(devices->revokeButton(QStringLiteral("full")), nullptr) << "a revoked device has no revoke button";
    EXPECT_EQ(devices->findChild<LumoraChip *>(QStringLiteral("state:full"))->label(), tr("ui.revoked_85f17a"));
    click(dialogButton(tr("ui.close_bbfa77")));
    settle();
    // Two devices less the revoked one leaves one. The first 15 characters are exactly "1 active
    // device"; the rest of the line describes the permissions and is not checked here.
    EXPECT_EQ(screen->moderatorCards()[0]->detailText()->text().left(15), u"1 active device");
}

TEST_F(ModerationScreenTest, ADevicesLoadThatFailsOpensNoDialog)
{
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {});
    open();
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("moderators/m1/devices")),
                             FakeResponse::json(500, Json{{"message", "Devices are unavailable."}}));
    // The devices are loaded before a dialog is made, so a failure has no dialog to appear in and
    // becomes a toast. Compare a failed revoke, which is shown inside the dialog that is already
    // open.
    awaitTask(screen->showDevices(controller->room()->moderators[0]));
    settle();
    EXPECT_EQ(topRoute(), nullptr);
    EXPECT_EQ(toastTexts(LumoraToastTone::error),
              QStringList{failedBecause("ui.theModerationActionCouldNotBeCompleted_7601cf",
                                        QStringLiteral("Devices are unavailable."))});
}

TEST_F(ModerationScreenTest, LabelsOfDatesAndValues)
{
    // Built from local time and handed over as milliseconds since the epoch, so the label's
    // conversion back to local time gives 09:07 in whatever time zone the test runs.
    const QDateTime local(QDate(2025, 3, 5), QTime(9, 7), Qt::LocalTime);
    EXPECT_EQ(ModeratorDevicesDialog::dateTimeLabel(UtcTime::fromMillis(local.toMSecsSinceEpoch())),
              u"2025-03-05 09:07");
    // The expiry label has no date even when the time falls on the next day, and the minutes keep
    // their leading zero.
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(ModeratorInvitationDialog::expiryLabel(UtcTime::fromMillis(tomorrow.toMSecsSinceEpoch())), u"09:05");
    EXPECT_EQ(ModeratorDevicesDialog::valueOrDash(QStringLiteral("  x ")), u"x");
    // A text of blanks counts as no value and gets the same dash as an absent one, while real text
    // is only trimmed.
    EXPECT_EQ(ModeratorDevicesDialog::valueOrDash(QStringLiteral("   ")), u"—");
    EXPECT_EQ(ModeratorDevicesDialog::valueOrDash(std::nullopt), u"—");
}

// A card's button opens its dialog once the data came (the devices loaded,
// the invitation made), in the turn the page is rebuilt: behind the dialog
// the page is pictured whole, so outside it the window shows the page as
// drawn without the dialog, dimmed by the barrier.
struct BackdropCase {
    const char *name;
    // A pointer to the card's getter and not to a button, since the card exists only once the test
    // has opened the screen.
    LumoraButton *(ModeratorCard::*button)() const;
};

void PrintTo(const BackdropCase &row, std::ostream *out) { *out << row.name; }

class ModerationBackdropTest : public ModerationScreenTest, public ::testing::WithParamInterface<BackdropCase> {};

TEST_P(ModerationBackdropTest, TheDialogACardOpensShowsTheWholePageBehindIt)
{
    // Dimming shows best on bright colours: a white channel of 255 falls to 117. On a dark page
    // the drop could come close to the tolerance used below.
    scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Night Owl"), {QStringLiteral("view_messages")});
    service.addModerator(QStringLiteral("m2"), QStringLiteral("Fox"), {QStringLiteral("skip_tts")});
    service.addDevice(QStringLiteral("m1"), Json{{"id", "d1"}, {"createdAt", "2026-03-01T10:00:00Z"}});
    open();
    ASSERT_EQ(screen->moderatorCards().size(), 2);
    click((screen->moderatorCards()[0]->*GetParam().button)());
    // The dialog opens only after the answer of the service, so settling alone may not be enough.
    ASSERT_TRUE(waitUntil([&] { return topRoute() != nullptr; }));
    settle();
    // Grabbing the screen includes the overlay drawn on it. RGB32 drops the alpha channel, which
    // lets both pictures be compared channel by channel.
    const QImage covered = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/moderation");
    QDir().mkpath(output);
    EXPECT_TRUE(covered.save(output + QStringLiteral("/moderation_%1_backdrop.png").arg(GetParam().name)));
    // The dialog and its shadow aside.
    const QRect dialog = topRoute()->surface()->geometry().adjusted(-40, -40, 40, 40);
    click(dialogButton(tr("ui.close_bbfa77")));
    settle();
    ASSERT_EQ(topRoute(), nullptr);
    // The reference is the same page taken after closing, so the test needs no stored picture and
    // doesn't depend on how the fonts are drawn.
    const QImage page = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(covered.size(), page.size());

    // Black laid over a colour with opacity 138/255 leaves 117/255 of it, about 0.459. A channel
    // of 200 should therefore appear as 92 behind the barrier.
    const qreal keep = 1.0 - 138.0 / 255.0;
    int compared = 0;
    int differing = 0;
    QSet<QRgb> pageColours;
    // Samples one pixel in three each way. At 1100 by 860 that is 367 × 287 = 105,329 points
    // before those under the dialog are left out.
    for (int y = 0; y < page.height(); y += 3) {
        for (int x = 0; x < page.width(); x += 3) {
            if (dialog.contains(x, y))
                continue;
            const QColor drawn = page.pixelColor(x, y);
            const QColor shown = covered.pixelColor(x, y);
            pageColours.insert(drawn.rgb());
            ++compared;
            // A difference of up to 3 per channel is accepted to absorb rounding. One channel
            // beyond that is enough to count the pixel as differing.
            if (std::abs(shown.red() - qRound(drawn.red() * keep)) > 3 ||
                std::abs(shown.green() - qRound(drawn.green() * keep)) > 3 ||
                std::abs(shown.blue() - qRound(drawn.blue() * keep)) > 3)
                ++differing;
        }
    }
    // Guards against an empty success: two blank pictures would match each other perfectly.
    EXPECT_GT(pageColours.size(), 20) << "the page beside the dialog shows its cards";
    // Allows less than half a percent: with 80,000 points compared, fewer than 400 may differ. The
    // division is whole-number, so with under 200 points the limit would be 0 and the check would
    // fail.
    EXPECT_LT(differing, compared / 200) << differing << " of " << compared << " pixels beside the dialog differ";
}

INSTANTIATE_TEST_SUITE_P(Cards, ModerationBackdropTest,
                         ::testing::Values(BackdropCase{"devices", &ModeratorCard::devicesButton},
                                           BackdropCase{"invitation", &ModeratorCard::inviteButton}),
                         [](const auto &row) { return std::string(row.param.name); });

// The screen and each dialog, light and dark, in build/artifacts/moderation/.
class ModerationScreenshotTest : public ModerationScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ModerationScreenshotTest, WritesTheScreenAndDialogs)
{
    const bool dark = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Night Owl"),
                         {QStringLiteral("view_messages"), QStringLiteral("hide_restore_messages"),
                          QStringLiteral("mark_spoilers"), QStringLiteral("manage_tts"), QStringLiteral("skip_tts"),
                          QStringLiteral("rename_users"), QStringLiteral("manage_user_policies"),
                          QStringLiteral("manage_important"), QStringLiteral("manage_pin"),
                          QStringLiteral("manage_user_voice")});
    service.addModerator(QStringLiteral("m2"), QStringLiteral("Лиса"), {QStringLiteral("skip_tts")}, false);
    service.addDevice(QStringLiteral("m1"), Json{{"id", "d1"},
                                                 {"createdAt", "2026-03-01T10:00:00Z"},
                                                 {"deviceName", "Studio laptop"},
                                                 {"lastUsedAt", "2026-03-06T18:45:00Z"},
                                                 {"clientPlatform", "macOS"},
                                                 {"timezone", "Europe/Berlin"},
                                                 {"ipAddress", "203.0.113.9"},
                                                 {"acceptLanguage", "de-DE"},
                                                 {"userAgent", "Mozilla/5.0 (Macintosh) AppleWebKit/605.1.15"}});
    service.addDevice(QStringLiteral("m1"), Json{{"id", "d2"},
                                                 {"createdAt", "2026-02-01T10:00:00Z"},
                                                 {"revokedAt", "2026-02-03T10:00:00Z"}});
    open();
    savePng(screen.get(), QStringLiteral("moderation_screen_") + theme);

    // The task ends only when the dialog does, so it is kept while the picture is taken, then the
    // route is closed and the task awaited. The second moderator is used so that the editor shows
    // a partial set of permissions.
    QCoro::Task<void> editing = screen->editModerator(controller->room()->moderators[1]);
    settle();
    ASSERT_NE(dialog<ModeratorEditorDialog>(), nullptr);
    savePng(screen.get(), QStringLiteral("moderation_editor_") + theme);
    topRoute()->close();
    awaitTask(std::move(editing));

    // The dialog is opened directly here, without showDevices(), so its devices have to be loaded
    // beforehand.
    awaitTask(controller->loadDevices(QStringLiteral("m1")));
    ModeratorDevicesDialog *devices =
        ModeratorDevicesDialog::open(screen.get(), context(), *controller, controller->room()->moderators[0]);
    // Unfolds the device that has every value, so the picture includes the details section.
    devices->toggleDetails(QStringLiteral("d1"));
    savePng(screen.get(), QStringLiteral("moderation_devices_") + theme);
    topRoute()->close();
    settle();

    // Takes its expiry from the virtual clock, one hour ahead, and a fixed code, so no request is
    // needed for this picture.
    ModeratorInvitationDialog::open(screen.get(), context(),
                                    ModeratorEnrollment{QStringLiteral("K7Q-2M9-XP4"), clock.now() + 1h},
                                    QUrl(QStringLiteral("https://mod.lumora.test/join#code=K7Q-2M9-XP4")),
                                    controller->room()->moderators[0]);
    savePng(screen.get(), QStringLiteral("moderation_invitation_") + theme);
    topRoute()->close();
    settle();

    // The first load failing, and an empty room.
    screen.reset();
    controller = std::make_unique<ModerationManagementController>(
        std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock, 10s));
    // The previous source still refers to the controller destroyed just above, so it has to be
    // replaced before a screen is opened on it.
    source = std::make_unique<TestModerationSource>(*controller);
    source->setRelay(ModerationRelayStatus::error, std::nullopt);
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                             FakeResponse::json(503, Json{{"message", "Moderation is paused for maintenance."}}));
    open();
    savePng(screen.get(), QStringLiteral("moderation_load_error_") + theme);

    // The service's bare refusal, in Russian and Japanese.
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("ja")}) {
        // The language stays set for the rest of the test, which is why the pictures with English
        // texts are all taken earlier.
        ASSERT_TRUE(useLanguage(language));
        // Each language needs a first load of its own, so the screen, the controller and the
        // source are renewed in the same order as above.
        screen.reset();
        controller = std::make_unique<ModerationManagementController>(
            std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock, 10s));
        source = std::make_unique<TestModerationSource>(*controller);
        service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                                 FakeResponse::json(404, Json{{"message", "Not found"}}));
        open();
        // Resized after opening because open() sets its own size. savePng() settles first, so the
        // new layout is in place when the picture is drawn.
        screen->resize(1280, 720);
        savePng(screen.get(), QStringLiteral("moderation_load_error_%1_%2").arg(language, theme));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ModerationScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) {
                             // Names the cases by theme, where GoogleTest would otherwise use
                             // their index, 0 and 1.
                             return row.param ? std::string("dark") : std::string("light");
                         });

} // namespace
