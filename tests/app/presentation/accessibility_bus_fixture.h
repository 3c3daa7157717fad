#pragma once

// The composed program read over the accessibility bus (AT-SPI): the
// windows show on the test session's X display with Qt's bridge on, and
// the cases skip where there is no display or no accessibility bus
// (at-spi2-core). What every bus case of the shell shares.

#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "composed_home_fixture.h"
#include "shell_fixture.h"
#include "support/accessibility_bus_reader.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"

#include <QGuiApplication>

#include <iostream>

// Before the test main makes the application: where the session has a
// display, this binary's windows show on it (xcb, where Qt's bridge to the
// accessibility bus lives; offscreen has none), with the bridge on.
inline const bool accessibilityBusPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return true;
}();

inline bool isContainerRole(const QString &role)
{
    return role == QLatin1String("filler") || role == QLatin1String("panel");
}

// What a screen reader finds wrong in what it reads: a control it can act
// on or focus without a role or a name, a container that carries a click
// (beyond taking the focus), a single element read by name without a role
// (a "filler" with no children: a button drawn by hand), a menu or a list
// with nothing in it, and any English word in a name or description (in
// another language than English).
inline QStringList accessibleBusFaults(const QList<AccessibleBusNode> &nodes, bool english, int *controls)
{
    QStringList faults;
    *controls = 0;
    for (const AccessibleBusNode &node : nodes) {
        const QString where = QStringLiteral("%1 [%2] \"%3\"").arg(node.path, node.role, node.name);
        // A scroll bar is read by its role (as every toolkit's is).
        const bool actsOn = (node.focusable || node.actions > 0) && node.role != QLatin1String("scroll bar");
        if (actsOn) {
            ++*controls;
            if (node.role == QLatin1String("filler"))
                faults.append(QStringLiteral("a control without a role: ") + where);
            if (node.name.trimmed().isEmpty())
                faults.append(QStringLiteral("a control without a name: ") + where);
            // Beyond taking the focus (a focusable widget's own action).
            if (isContainerRole(node.role) && node.actions > (node.focusable ? 1 : 0))
                faults.append(QStringLiteral("a container carrying a click: ") + where);
        } else if (!node.name.isEmpty() && node.role == QLatin1String("filler") && node.children == 0) {
            faults.append(QStringLiteral("named but without a role: ") + where);
        }
        if ((node.role == QLatin1String("popup menu") || node.role == QLatin1String("menu") ||
             node.role == QLatin1String("list")) &&
            node.children == 0)
            faults.append(QStringLiteral("a menu or list without items: ") + where);
        for (const QString &text : {node.name, node.description})
            if (const QStringList words = english ? QStringList() : englishWordsIn(text); !words.isEmpty())
                faults.append(QStringLiteral("English (%1): ").arg(words.join(QStringLiteral(", "))) + where);
    }
    return faults;
}

// Whether the session's X display and accessibility bus are there; then
// `bus` is the bus's address and the application is named after `name` and
// this process, so the walk finds this test's windows and no other's.
inline bool joinTheAccessibilityBus(const QString &name, QString &bus, QString &reason)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        reason = QStringLiteral("needs the session's X display (scripts/test-session.sh gives the tests one)");
        return false;
    }
    const std::optional<QString> address = accessibilityBusReady(std::chrono::seconds(10), &reason);
    if (!address)
        return false;
    bus = *address;
    QCoreApplication::setApplicationName(name + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()));
    return true;
}

class AccessibilityBusTest : public ShellTest {
protected:
    void SetUp() override
    {
        QString reason;
        if (!joinTheAccessibilityBus(QStringLiteral("lumora-accessibility-bus"), bus, reason))
            GTEST_SKIP() << reason.toStdString();
    }

    void makeGate(bool signedIn)
    {
        makeUpdates();
        if (signedIn)
            restoreSignedIn();
        else
            restoreSignedOut();
        context.supportDirectory = temp.filePath(QStringLiteral("support"));
        gate = std::make_unique<RootGate>(context, auth, window, *updates, fakeCoreInLanguage(localization),
                                          [this] { return localization.languageCode(); });
        gate->resize(1280, 720);
        gate->show();
    }

    // Reads what the gate shows and checks it; `where` names the page.
    void expectReadable(const QString &where)
    {
        settle();
        QString reason;
        const std::optional<QList<AccessibleBusNode>> nodes =
            readOwnAccessibleTree(bus, std::chrono::seconds(30), &reason);
        ASSERT_TRUE(nodes.has_value()) << where.toStdString() << ": " << reason.toStdString();
        int controls = 0;
        const QStringList faults = accessibleBusFaults(
            *nodes, englishShown || localization.languageCode() == QLatin1String("en"), &controls);
        EXPECT_GE(controls, 3) << where.toStdString() << ": the bus shows almost no control";
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ": " << faults.size() << " faults:\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        read = *nodes;
        // LUMORA_DUMP_ACCESSIBLE=1 prints what the bus read.
        if (qEnvironmentVariableIsSet("LUMORA_DUMP_ACCESSIBLE"))
            for (const AccessibleBusNode &node : *nodes)
                std::cerr << std::string(node.depth * 2, ' ') << node.role.toStdString() << " \"" << node.name.toStdString()
                          << "\" f=" << node.focusable << " a=" << node.actions << " c=" << node.checkable << "\n";
    }

    // The last showing object of that name other than a label (the control
    // a row label names is read after the label).
    const AccessibleBusNode *named(const QString &name) const
    {
        const AccessibleBusNode *found = nullptr;
        for (const AccessibleBusNode &node : read)
            if (node.name == name && node.role != QLatin1String("label"))
                found = &node;
        return found;
    }

    // The last showing object of that role and name.
    const AccessibleBusNode *named(const QString &name, const QString &role) const
    {
        const AccessibleBusNode *found = nullptr;
        for (const AccessibleBusNode &node : read)
            if (node.name == name && node.role == role)
                found = &node;
        return found;
    }

    // The showing objects of a role, in tree order.
    QList<AccessibleBusNode> withRole(const QString &role) const
    {
        QList<AccessibleBusNode> found;
        for (const AccessibleBusNode &node : read)
            if (node.role == role)
                found.append(node);
        return found;
    }

    // The objects read right under `parent` (the items of a list or menu).
    QList<AccessibleBusNode> itemsOf(const AccessibleBusNode &parent) const
    {
        QList<AccessibleBusNode> items;
        bool inside = false;
        for (const AccessibleBusNode &node : read) {
            if (inside && node.depth <= parent.depth)
                break;
            if (inside && node.depth == parent.depth + 1)
                items.append(node);
            if (node.objectPath == parent.objectPath && node.service == parent.service)
                inside = true;
        }
        return items;
    }

    // Presses (or opens) through the bus, as a screen reader's user does.
    void act(const AccessibleBusNode &node, const QString &where)
    {
        QString reason;
        ASSERT_TRUE(doFirstAccessibleAction(bus, node, std::chrono::seconds(10), &reason))
            << where.toStdString() << " \"" << node.name.toStdString() << "\": " << reason.toStdString();
        settle();
    }

    QString bus;
    std::unique_ptr<RootGate> gate;
    QList<AccessibleBusNode> read;
    // What is read may hold English that is data (a developer page's
    // addresses and samples), not the program's words.
    bool englishShown = false;
};
