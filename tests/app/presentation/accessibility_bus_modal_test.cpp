// What a modal dialog covers, as a screen reader meets it over the
// accessibility bus (AT-SPI) in the composed program: the cases skip where
// there is no display or no accessibility bus (at-spi2-core).

#include "accessibility_bus_fixture.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_top_bar.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "support/qt_printers.h"

using namespace std::chrono_literals;

namespace {

class AccessibilityBusModalTest : public AccessibilityBusTest {
protected:
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    HomeDesktopMenu *menu() const { return gate->home()->topBar()->menu(); }
    // Whether a press through the bus was refused or did nothing.
    bool pressRefused(const AccessibleBusNode &node)
    {
        QString reason;
        const bool done = doFirstAccessibleAction(bus, node, 10s, &reason);
        settle();
        return !done || menu()->openMenuWidget() == nullptr;
    }
};

// While the blacklist, opened through the bus from the Tools menu as a
// screen reader's user opens it, is on the screen, the page it covers is not
// read (no control beneath shows) and a control of the page found before
// does not act when pressed through the bus; the dialog itself reads and
// acts. Closed, the page reads and acts again.
TEST_F(AccessibilityBusModalTest, WhatADialogCoversIsNotReadNorPressedUntilItCloses)
{
    makeGate(true);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    expectReadable(QStringLiteral("the stream page"));
    const AccessibleBusNode *found = named(text("ui.tools_4fa8cc"));
    ASSERT_NE(found, nullptr) << "the Tools menu is not read";
    const AccessibleBusNode tools = *found;
    const int pageControls = static_cast<int>(read.size());

    act(tools, QStringLiteral("Tools"));
    expectReadable(QStringLiteral("the Tools menu"));
    const AccessibleBusNode *entry = named(text("ui.blacklist_8402e8"));
    ASSERT_NE(entry, nullptr) << "the menu has no Blacklist entry";
    act(*entry, QStringLiteral("Tools → Blacklist"));
    ASSERT_TRUE(waitUntil([&] { return gate->findChild<StreamBlacklistDialog *>() != nullptr; }));
    QPointer<LumoraDialogRoute> route = LumoraDialogRoute::of(gate->findChild<StreamBlacklistDialog *>());
    ASSERT_TRUE(route);

    expectReadable(QStringLiteral("the blacklist over the stream page"));
    const AccessibleBusNode *dialog = named(text("ui.blacklist_7b2dd0"), QStringLiteral("dialog"));
    ASSERT_NE(dialog, nullptr) << "the dialog is not read";
    // In the window the dialog is all there is: nothing stands beside it.
    QStringList beside;
    for (const AccessibleBusNode &node : std::as_const(read))
        if (node.depth == dialog->depth && node.objectPath != dialog->objectPath)
            beside.append(QStringLiteral("[%1] \"%2\" with %3 inside").arg(node.role, node.name).arg(node.children));
    EXPECT_TRUE(beside.isEmpty()) << "read beside the dialog:\n" << beside.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(named(text("ui.tools_4fa8cc")), nullptr) << "the Tools menu beneath is read";
    EXPECT_LT(static_cast<int>(read.size()), pageControls);
    EXPECT_TRUE(pressRefused(tools)) << "the Tools menu beneath opened through the bus";
    EXPECT_EQ(menu()->openMenuWidget(), nullptr);

    const AccessibleBusNode *close = named(text("ui.close_bbfa77"), QStringLiteral("push button"));
    ASSERT_NE(close, nullptr);
    act(*close, QStringLiteral("the blacklist's Close"));
    ASSERT_TRUE(waitUntil([&] { return !route || route->isClosed(); })) << "Close did not close the dialog";
    settle();

    expectReadable(QStringLiteral("the stream page again"));
    found = named(text("ui.tools_4fa8cc"));
    ASSERT_NE(found, nullptr) << "the page is not read again";
    act(*found, QStringLiteral("Tools again"));
    EXPECT_NE(menu()->openMenuWidget(), nullptr) << "the Tools menu does not open again through the bus";
}

} // namespace
