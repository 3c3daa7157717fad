#pragma once

#include "features/settings/application/settings_account_port.h"
#include "features/settings/application/settings_core_port.h"
#include "features/settings/application/settings_overlay_port.h"
#include "features/settings/application/settings_update_port.h"
#include "features/settings/application/settings_window_port.h"
#include "features/settings/presentation/settings_view_context.h"
#include "support/virtual_clock.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// The window card's controller: values in fields, every setter recorded in
// `calls`; `failStartAtLogin` makes that change fail with its text.
class FakeSettingsWindow final : public SettingsWindowPort {
public:
    bool onTop = true;
    bool closeTray = false;
    bool minimizeTray = false;
    bool login = false;
    bool tray = true;
    // Kept apart from `failStartAtLogin`: this is the error currently shown, while the other is
    // the failure still to come. A test can set either one alone.
    std::optional<QString> error;
    std::optional<QString> failStartAtLogin;
    QStringList calls;

    bool alwaysOnTop() const override { return onTop; }
    bool closeToTray() const override { return closeTray; }
    bool minimizeToTray() const override { return minimizeTray; }
    bool startAtLogin() const override { return login; }
    bool trayReady() const override { return tray; }
    std::optional<QString> lastError() const override { return error; }
    // co_return with a void expression runs set() and then finishes the task.
    QCoro::Task<void> setAlwaysOnTop(bool value) override { co_return set(onTop, value, "setAlwaysOnTop", true); }
    QCoro::Task<void> setCloseToTray(bool value) override { co_return set(closeTray, value, "setCloseToTray", false); }
    QCoro::Task<void> setMinimizeToTray(bool value) override
    {
        co_return set(minimizeTray, value, "setMinimizeToTray", false);
    }
    QCoro::Task<void> setStartAtLogin(bool value) override
    {
        // The attempt is still recorded and announced, but `login` keeps its old value, so a
        // switch bound to it has to fall back. `failStartAtLogin` stays set, and further attempts
        // fail as well until a test clears it.
        if (failStartAtLogin) {
            calls << QStringLiteral("setStartAtLogin %1").arg(value);
            error = failStartAtLogin;
            emit changed();
            co_return;
        }
        co_return set(login, value, "setStartAtLogin", true);
    }

private:
    // Records the call even when the value does not change, with the flag as 1 or 0, for example
    // "setCloseToTray 1". With `clearsError` false an earlier error survives: after a failed
    // start-at-login change, setCloseToTray() leaves the text in place and setAlwaysOnTop()
    // removes it.
    void set(bool &field, bool value, const char *name, bool clearsError)
    {
        calls << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
        field = value;
        if (clearsError)
            error.reset();
        emit changed();
    }
};

// Status, versions and flags are independent fields, and nothing derives one from another, so a
// test has to set a combination that makes sense. Writing a field emits nothing; update() has to
// follow if a widget is already listening.
class FakeSettingsUpdates final : public SettingsUpdatePort {
public:
    Status state = Status::idle;
    QString installed = QStringLiteral("1.4.0");
    std::optional<QString> latest;
    std::optional<QString> minimum;
    bool checking = false;
    bool updatable = true;
    bool direct = false;
    bool beta = false;
    QStringList calls;

    Status status() const override { return state; }
    QString installedVersion() const override { return installed; }
    std::optional<QString> latestVersion() const override { return latest; }
    std::optional<QString> minimumSupportedVersion() const override { return minimum; }
    bool isChecking() const override { return checking; }
    bool canUpdate() const override { return updatable; }
    bool downloadsInstaller() const override { return direct; }
    bool receiveBetaUpdates() const override { return beta; }
    // Only records the request. `checking` and `state` stay as they are and no signal is sent, so
    // a test plays the course of a check itself through the fields and update().
    QCoro::Task<void> checkRealBackend() override
    {
        calls << QStringLiteral("checkRealBackend");
        co_return;
    }
    QCoro::Task<void> setReceiveBetaUpdates(bool value) override
    {
        calls << QStringLiteral("setReceiveBetaUpdates %1").arg(value);
        beta = value;
        emit changed();
        co_return;
    }
    QCoro::Task<void> openUpdateDestination() override
    {
        calls << QStringLiteral("openUpdateDestination");
        co_return;
    }
    // Announces fields a test has written directly, without leaving an entry in `calls`.
    void update() { emit changed(); }
};

// The compact overlay controller: show() makes a window (not yet
// connected); every operation is recorded.
class FakeSettingsOverlay final : public SettingsOverlayPort {
public:
    bool visible = false;
    bool window = false;
    // No operation of this fake sets it. A test that needs a connected overlay writes the field
    // and calls update().
    bool connected = false;
    std::optional<QString> error;
    Preferences stored;
    QStringList calls;

    bool isVisible() const override { return visible; }
    bool hasWindow() const override { return window; }
    bool isConnected() const override { return connected; }
    std::optional<QString> lastError() const override { return error; }
    // Returns a copy, so a caller has to ask again after `changed` to see an edit.
    Preferences preferences() const override { return stored; }
    // Hiding keeps the window: from the defaults, a first call gives visible and a window, and a
    // second gives hidden but still with a window.
    QCoro::Task<void> toggleVisible() override
    {
        calls << QStringLiteral("toggleVisible");
        visible = !visible;
        window = true;
        emit changed();
        co_return;
    }
    QCoro::Task<void> show() override
    {
        calls << QStringLiteral("show");
        visible = true;
        window = true;
        emit changed();
        co_return;
    }
    QCoro::Task<void> setLocked(bool locked) override { co_return edit("setLocked", locked, stored.locked); }
    // Leaves the stored preferences alone and emits nothing, so the entry in `calls` is the only
    // trace.
    QCoro::Task<void> resetWindowPlacement() override
    {
        calls << QStringLiteral("resetWindowPlacement");
        co_return;
    }
    QCoro::Task<void> setShowChat(bool show) override { co_return edit("setShowChat", show, stored.showChat); }
    QCoro::Task<void> setShowCounters(bool show) override
    {
        co_return edit("setShowCounters", show, stored.showCounters);
    }
    QCoro::Task<void> setShowEvents(bool show) override { co_return edit("setShowEvents", show, stored.showEvents); }
    QCoro::Task<void> setMaxMessages(int count) override
    {
        co_return edit("setMaxMessages", count, stored.maxMessages);
    }
    QCoro::Task<void> setMaxEvents(int count) override { co_return edit("setMaxEvents", count, stored.maxEvents); }
    QCoro::Task<void> setFontScale(double scale) override { co_return edit("setFontScale", scale, stored.fontScale); }
    QCoro::Task<void> setContentOpacity(double opacity) override
    {
        co_return edit("setContentOpacity", opacity, stored.contentOpacity);
    }
    QCoro::Task<void> setBackgroundOpacity(double opacity) override
    {
        co_return edit("setBackgroundOpacity", opacity, stored.backgroundOpacity);
    }
    // Needed after a test writes `connected`, `error` or `stored` directly, since plain
    // assignments notify nobody.
    void update() { emit changed(); }

private:
    // T is deduced from both the value and the field, so the setter's parameter and the stored
    // preference must have exactly the same type or the call does not compile. Bools, ints and
    // doubles share this one path, and the value is written as text: 12 messages become
    // "setMaxMessages 12".
    template <typename T>
    void edit(const char *name, T value, T &field)
    {
        calls << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
        field = value;
        emit changed();
    }
};

// Signed in or out is decided by `signedIn` alone: an empty optional means nobody is signed in,
// which is also how the fake starts.
class FakeSettingsAccount final : public SettingsAccountPort {
public:
    std::optional<User> signedIn;
    int logouts = 0;

    std::optional<User> user() const override { return signedIn; }
    QCoro::Task<void> logout() override
    {
        // Counted even when nobody is signed in. The user is cleared before the signal, so
        // listeners already find the account empty.
        ++logouts;
        signedIn.reset();
        emit changed();
        co_return;
    }
};

// The application controller as the cards see it: plain fields, setters
// recorded in `calls`, every change notified on its own signal.
class FakeSettingsCore final : public SettingsCorePort {
public:
    ChatBehaviorSettings chat;
    bool tiktok = false;
    bool likers = false;
    bool donators = false;
    bool viewers = false;
    bool music = true;
    bool demo = false;
    // One entry without an error text and one with, so both kinds of row appear by default. The
    // order counts: tests reach a row by its index and expect the matching action id, such as
    // "toggleTts" for row 0.
    QList<HotkeyEntry> hotkeys{
        {QStringLiteral("toggleTts"), QStringLiteral("Speech on or off"), QStringLiteral("Turns chat speech on or off."),
         QStringLiteral("Ctrl+Alt+T"), true, std::nullopt},
        {QStringLiteral("quickMarker"), QStringLiteral("Quick stream marker"),
         QStringLiteral("Marks the current moment of the stream."), QStringLiteral("Ctrl+Alt+M"), false,
         QStringLiteral("Another program holds this shortcut.")},
    };
    // Holds the action id being recorded, or nothing. There is one slot, so beginning a second
    // recording replaces the first without a cancel entry.
    std::optional<QString> recording;
    std::optional<QString> hotkeyError;
    QStringList calls;

    // Returns a reference to the member that change() assigns to, so a reference kept by a caller
    // shows later edits too.
    const ChatBehaviorSettings &chatBehaviorSettings() const override { return chat; }
    // The designated initializer names just the one setting to alter; the remaining members of the
    // changes keep their defaults.
    void setShowEventsPanel(bool show) override { change("setShowEventsPanel", {.showEventsPanel = show}); }
    void setShowTwitchSharedChatMessages(bool show) override
    {
        change("setShowTwitchSharedChatMessages", {.showTwitchSharedChatMessages = show});
    }
    void setShowPlatformBadgesInChat(bool show) override
    {
        change("setShowPlatformBadgesInChat", {.showPlatformBadgesInChat = show});
    }
    void setShowModerationEventsInChat(bool show) override
    {
        change("setShowModerationEventsInChat", {.showModerationEventsInChat = show});
    }
    bool canConfigureTikTokPanels() const override { return tiktok; }
    bool showTopLikersPanel() const override { return likers; }
    bool showTopDonatorsPanel() const override { return donators; }
    bool showLiveViewersPanel() const override { return viewers; }
    void setShowTopLikersPanel(bool show) override { flag(likers, show, "setShowTopLikersPanel"); }
    void setShowTopDonatorsPanel(bool show) override { flag(donators, show, "setShowTopDonatorsPanel"); }
    void setShowLiveViewersPanel(bool show) override { flag(viewers, show, "setShowLiveViewersPanel"); }
    bool showMusicWorkspacePanel() const override { return music; }
    QCoro::Task<void> setShowMusicWorkspacePanel(bool show) override
    {
        flag(music, show, "setShowMusicWorkspacePanel");
        co_return;
    }
    QList<HotkeyEntry> globalHotkeys() const override { return hotkeys; }
    std::optional<QString> recordingGlobalHotkeyActionId() const override { return recording; }
    std::optional<QString> globalHotkeyError() const override { return hotkeyError; }
    // Accepts any id without looking it up in `hotkeys`, so a wrong id shows up only in the
    // recorded call.
    QCoro::Task<void> beginGlobalHotkeyRecording(QString actionId) override
    {
        calls << QStringLiteral("begin ") + actionId;
        recording = actionId;
        emit hotkeysChanged();
        co_return;
    }
    // Records "cancel" even when nothing is being recorded, which lets tests notice a needless or
    // repeated cancel.
    QCoro::Task<void> cancelGlobalHotkeyRecording() override
    {
        calls << QStringLiteral("cancel");
        recording.reset();
        emit hotkeysChanged();
        co_return;
    }
    // Ends the recording but does not write the new keys into `hotkeys`, so the row keeps its old
    // label and tests check the entry in `calls`. Passing both strings to one arg() call keeps a
    // percent sign in the key label from being taken for a placeholder.
    QCoro::Task<std::optional<QString>> setGlobalHotkey(QString actionId, HotkeyKeys keys) override
    {
        calls << QStringLiteral("set %1 %2").arg(actionId, keys.keyLabel);
        recording.reset();
        emit hotkeysChanged();
        co_return std::nullopt;
    }
    QCoro::Task<void> refreshGlobalHotkeys() override
    {
        calls << QStringLiteral("refresh");
        co_return;
    }
    // Neither this nor the refresh above touches `hotkeys` or emits a signal; a test that needs a
    // changed list has to supply it.
    QCoro::Task<void> resetGlobalHotkeys() override
    {
        calls << QStringLiteral("reset");
        co_return;
    }
    bool isDemoDataLoaded() const override { return demo; }
    QCoro::Task<void> loadDemoData() override
    {
        calls << QStringLiteral("loadDemoData");
        demo = true;
        emit demoDataChanged();
        co_return;
    }
    void clearDemoData() override
    {
        calls << QStringLiteral("clearDemoData");
        demo = false;
        emit demoDataChanged();
    }

private:
    // Records the name without a value, unlike flag(): setShowEventsPanel(false) leaves
    // "setShowEventsPanel", so the value has to be read from `chat`. copyWith() builds the new
    // settings from the current ones, and earlier edits are therefore kept.
    void change(const char *name, ChatBehaviorSettings::Changes changes)
    {
        calls << QLatin1String(name);
        chat = chat.copyWith(changes);
        emit workspaceSettingsChanged();
    }
    // Writes the value as 1 or 0 after the name, for example "setShowTopLikersPanel 0", and
    // records it even if the field already had that value.
    void flag(bool &field, bool value, const char *name)
    {
        calls << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
        field = value;
        emit workspaceSettingsChanged();
    }
};

// English texts, a dark theme without animations and the toasts; settle()
// runs the event loop until deleted views are gone.
class SettingsUiFixture {
protected:
    // Texts have to be loaded before a test builds a view or compares with text(). With animations
    // off, a view reaches its final state without the virtual clock being advanced.
    SettingsUiFixture()
    {
        loadLumoraFonts();
        localization.initialize();
        scope.setAnimationsEnabled(false);
    }
    // Runs before the members below are destroyed, so widgets waiting for deletion can still use
    // the scope, texts and toasts.
    ~SettingsUiFixture() { settle(); }

    // processEvents() does not deliver deferred deletions when no event loop is running, so they
    // are sent explicitly. Handling one event or deletion can post another, hence several rounds;
    // the fixed number also keeps a widget that posts events endlessly from hanging the test.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The checks make a missing or disabled widget fail here instead of letting the click pass
    // without effect. They return from this helper only, and the calling test goes on.
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    // Opens the select (shown in a window) and clicks its row `index`.
    static void choose(LumoraSelectField *select, int index)
    {
        ASSERT_NE(select, nullptr);
        ASSERT_TRUE(select->isEnabled());
        select->open();
        settle();
        QWidget *list = select->listWidget();
        ASSERT_NE(list, nullptr);
        // Rows are taken to be 32 pixels high, and the click lands 10 pixels into the row: index 2
        // gives y = 74, inside 64 to 96. The index is not checked against the number of rows, and
        // a change of row height has to be followed here.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, index * 32 + 10));
        settle();
    }

    // The order follows the dependencies: the texts take the folder's path, the scope takes the
    // clock and the texts, and the context refers to the scope, the texts and the toasts. Moving a
    // member above one it uses would hand over an object not yet constructed.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    SettingsViewContext context{scope, localization, &toasts, nullptr, {}};
};
