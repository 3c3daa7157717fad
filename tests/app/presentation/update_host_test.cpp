/*
 * Drives the update prompt, its download dialog and the top bar badge against a fake release
 * service, and judges them by shown texts, buttons and accessibility state. In the host tests
 * makeHost puts the fake answers in place, builds the host over a page and runs one update check.
 * The test then clicks a prompt or dialog button and pumps events until the shared updates object
 * reaches the expected state. Buttons are read by position: index 1 updates, installs or retries,
 * and index 0 of the download dialog closes it. A fake answer has to be set before the check or
 * click that uses it.
 */
#include "app/distribution/presentation/desktop_update_host.h"

#include "ui/design_system/controls/lumora_button.h"
#include "app/presentation/home/home_top_bar.h"
#include "shell_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// The manifests and the installer answer are both built from these bytes, so what a manifest says
// about the installer agrees with what the download delivers.
QByteArray installerBytes() { return QByteArray(4096, 'I'); }

class UpdateHostTest : public ShellTest {
protected:
    // The default page is created anew at each call that omits it. A test passes its own page when
    // it needs to look at the widget beneath the prompt.
    void makeHost(InstallSource source, const Json &manifest, QWidget *page = new QWidget)
    {
        // updates has to exist before the host is built, because the host's constructor is handed
        // a reference to it.
        makeUpdates(source);
        releases.setManifest(manifest);
        releases.setInstallerAnswer(FakeResponse::text(200, installerBytes(), "application/octet-stream"));
        host = std::make_unique<DesktopUpdateHost>(context, *updates, window, page);
        host->resize(1000, 760);
        host->show();
        // The check runs with the host already on screen, so the prompt has to appear as a
        // reaction to the new status and not from a state found at construction.
        awaitTask(updates->checkForUpdates());
        settle();
    }
    // The key is translated at the moment of the call, so the expected text follows whatever
    // language the test has set.
    bool shows(const char *key) const { return host->shownTexts().contains(localization.text(QString::fromLatin1(key))); }

    // Being a member of the derived fixture, the host is destroyed before the ShellTest members it
    // was built over, such as updates and the window.
    std::unique_ptr<DesktopUpdateHost> host;
};

} // namespace

TEST(DownloadPercentTest, RoundsHalvesUpAndClamps)
{
    EXPECT_EQ(downloadPercent(0.125), 13);
    EXPECT_EQ(downloadPercent(0.124), 12);
    EXPECT_EQ(downloadPercent(1.7), 100);
    EXPECT_EQ(downloadPercent(-1), 0);
}

// The status proves that the check did find the newer release, so the missing prompt and header
// are a decision and not a check that failed.
TEST_F(UpdateHostTest, AnOptionalUpdateIsNotPrompted)
{
    makeHost(InstallSource::direct, FakeReleaseService::manifest(QStringLiteral("2.0.0"), installerBytes()));
    EXPECT_EQ(updates->snapshot().status, DesktopUpdateStatus::optional);
    EXPECT_EQ(host->prompt(), nullptr);
    EXPECT_EQ(host->windowHeader(), nullptr);
}

TEST_F(UpdateHostTest, ARequiredUpdateDownloadsFromThePromptAndTheDialogFollowsTheDownload)
{
    makeHost(InstallSource::direct, requiredManifest(installerBytes()));
    ASSERT_NE(host->prompt(), nullptr);
    ASSERT_NE(host->windowHeader(), nullptr) << "the window can still be moved and closed";
    // The count is asserted before at(1) is called, because QList requires a valid index there.
    ASSERT_EQ(host->promptActions().size(), 2);
    LumoraButton *update = host->promptActions().at(1);
    EXPECT_TRUE(update->isEnabled());
    // The download icon marks a button that fetches the installer itself. The external-link icon,
    // tested further down, marks the one without an installer.
    EXPECT_EQ(update->leadingIcon(), QStringLiteral("assets/svg/download.svg"));
    EXPECT_TRUE(host->shownTexts().contains(QStringLiteral("1.9.0")));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(host->child())->state().invisible)
        << "a screen reader reads the home screen under the prompt";

    click(update);
    settle();
    // Each round settles first so the download can progress between looks. The settle after the
    // loop lets the widgets catch up with the finished download before they are read.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return updates->downloadedInstaller().has_value();
    }));
    settle();
    EXPECT_EQ(host->prompt(), nullptr) << "the dialog replaces the prompt";
    ASSERT_NE(host->downloadDialog(), nullptr);
    EXPECT_TRUE(shows("ui.directInstallerReady"));
    ASSERT_EQ(host->downloadActions().size(), 2);
    EXPECT_EQ(host->downloadActions().at(1)->label(), localization.text(QStringLiteral("ui.directInstallerInstall")));

    EXPECT_TRUE(QAccessible::queryAccessibleInterface(host->child())->state().invisible);

    // Closing the dialog does not settle a required update: the prompt returns and the page stays
    // hidden from accessibility, although the installer is already downloaded.
    click(host->downloadActions().at(0)); // close: the prompt comes back
    settle();
    EXPECT_EQ(host->downloadDialog(), nullptr);
    EXPECT_NE(host->prompt(), nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(host->child())->state().invisible);
}

TEST_F(UpdateHostTest, WhileTheRequiredUpdateShowsNoKeyReachesThePageBeneath)
{
    // A line edit serves as the page because any key that slips through stays behind as text that
    // can be checked.
    auto *page = new QLineEdit;
    makeHost(InstallSource::direct, requiredManifest(installerBytes()), page);
    // Qt reports a focus widget only while a window of the program is active, so without this the
    // key presses would not follow the real focus.
    QApplication::setActiveWindow(host.get());
    ASSERT_NE(host->prompt(), nullptr);
    // Three rounds of Tab and a letter walk the focus along and type wherever it lands. The focus
    // widget is read again after Tab because Tab may have moved it, and with no focus at all the
    // keys go to the host.
    const auto typeEverywhere = [&] {
        for (int press = 0; press < 3; ++press) {
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : host.get(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(),
                             QStringLiteral("x"));
        }
        page->setFocus(); // the page beneath asks for the keys in code
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(), QStringLiteral("y"));
    };
    // The same keys are tried again later on the download dialog, which replaces the prompt and
    // therefore has to hold the focus by itself.
    typeEverywhere();
    EXPECT_EQ(page->text(), QString()) << "the prompt let the keys through";
    click(host->promptActions().at(1));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return host->downloadDialog() != nullptr;
    }));
    typeEverywhere();
    EXPECT_EQ(page->text(), QString()) << "the download dialog let the keys through";
}

TEST_F(UpdateHostTest, AFailedDownloadShowsItsErrorAndOffersARetry)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    makeHost(InstallSource::direct, requiredManifest(installerBytes()));
    // makeHost has set a good installer answer, so the failing one must replace it afterwards and
    // before the click. The manifest has already been read, and just the download fails.
    releases.setInstallerAnswer(FakeResponse::empty(500));
    click(host->promptActions().at(1));
    // Both conditions are awaited, the error and the end of the download, so the dialog is read in
    // its final state and not halfway.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return updates->downloadError().has_value() && !updates->isDownloading();
    }));
    settle();
    ASSERT_NE(host->downloadDialog(), nullptr);
    EXPECT_TRUE(shows("ui.directInstallerFailed"));
    // The failure reads in the streamer's language, without the exception's class.
    EXPECT_TRUE(host->shownTexts().contains(
        localization.text(QStringLiteral("ui.coreUpdateDownloadFailed"), {{QStringLiteral("status"), QStringLiteral("500")}})))
        << updates->downloadError()->toStdString();
    ASSERT_EQ(host->downloadActions().size(), 2);
    EXPECT_EQ(host->downloadActions().at(1)->label(), localization.text(QStringLiteral("ui.directInstallerRetry")));
}

TEST_F(UpdateHostTest, ARequiredUpdateOfAStoreBuildGoesToTheWebSite)
{
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    makeHost(InstallSource::steam, requiredManifest(installerBytes()));
    ASSERT_NE(host->prompt(), nullptr);
    LumoraButton *update = host->promptActions().at(1);
    EXPECT_TRUE(update->isEnabled());
    // The fake browser now reports that the page could not be opened, yet it still records the
    // attempt. That is why one opened page and a failure message are expected together.
    browser.opens = false;
    click(update);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return updates->statusMessage().has_value();
    }));
    settle();
    EXPECT_EQ(browser.opened.size(), 1);
    // The Russian sentence is written out instead of looked up by key, which also proves that the
    // message itself came out in the language set above.
    EXPECT_TRUE(host->shownTexts().contains(QStringLiteral("Не удалось открыть страницу обновления.")));
}

TEST_F(UpdateHostTest, ADirectBuildWithoutAnInstallerCannotUpdateAndSaysSo)
{
    Json manifest = requiredManifest(installerBytes());
    // With no installer in the manifest a direct build has nothing to download: the button stays
    // visible but disabled, and two notices explain it.
    manifest.erase("directInstaller");
    makeHost(InstallSource::direct, manifest);
    ASSERT_NE(host->prompt(), nullptr);
    EXPECT_FALSE(host->promptActions().at(1)->isEnabled());
    EXPECT_EQ(host->promptActions().at(1)->leadingIcon(), QStringLiteral("assets/svg/external-link.svg"));
    EXPECT_TRUE(shows("ui.updateBrowserNoticeFull"));
    EXPECT_TRUE(shows("ui.updatePageUnavailableFull"));
}


TEST_F(UpdateHostTest, TheTopBarBadgeOffersOnlyAnOptionalUpdate)
{
    makeUpdates(InstallSource::direct);
    Json manifest = FakeReleaseService::manifest(QStringLiteral("2.0.0"), installerBytes());
    manifest.erase("directInstaller");
    releases.setManifest(manifest);
    // The bar is a local object that owns the badge, so both are gone before the fixture's updates
    // object is.
    QWidget bar;
    bar.resize(600, 64);
    auto *badge = new HomeUpdateBadge(context, *updates, &bar);
    // isVisible is true only when the parents are shown too. Without this line the next check
    // would pass for the wrong reason.
    bar.show();
    EXPECT_FALSE(badge->isVisible());
    awaitTask(updates->checkForUpdates());
    settle();
    EXPECT_TRUE(badge->isVisible());
    // Full appearance after settling means that any fade-in has ended.
    EXPECT_EQ(badge->appearance(), 1.0);
    EXPECT_EQ(badge->toolTip(), localization.text(QStringLiteral("ui.anUpdateIsAvailable_904a5b")));
    // A screen reader reads a button named by the badge's words.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(badge);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), localization.text(QStringLiteral("ui.updateAvailable_21f186")));
    // The badge is pressed twice, by mouse and through the accessibility action, and both ways
    // must respect that there is nothing to install.
    click(badge);
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(updates->downloadDialogVisible()) << "without an installer a direct build cannot update";
    EXPECT_TRUE(browser.opened.isEmpty());

    // The second check turns the same release channel from optional to required, so the badge has
    // to withdraw while it is already showing.
    releases.setManifest(requiredManifest(installerBytes()));
    awaitTask(updates->checkForUpdates());
    settle();
    EXPECT_FALSE(badge->isVisible()) << "a required update is the prompt's, not the badge's";
}
