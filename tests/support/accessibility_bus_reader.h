#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What a screen reader reads of this very process over the accessibility
// bus (AT-SPI), for tests whose windows show on an X display with Qt's
// accessibility bridge on (QT_QPA_PLATFORM=xcb, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
// The bridge answers on this process's event loop, so the bus is read from a
// thread of its own while the event loop turns.

// One object on the bus, as AT-SPI reports it.
struct AccessibleBusNode {
    QString name;
    QString role; // AT-SPI's role name: "push button", "filler", "check box"...
    QString description;
    bool showing = false;
    bool focusable = false;
    bool enabled = false;
    bool checked = false;
    bool checkable = false;
    bool selected = false;
    bool expanded = false;
    int actions = 0;
    int children = 0;
    int depth = 0;
    // The names of the showing objects above it, outermost first (for messages).
    QString path;
    // Where it is on the bus.
    QString service;
    QString objectPath;
};

// Asks the session bus for the accessibility bus (starting it when it is
// installed but not yet running) and waits until Qt's bridge is active;
// none, with the reason, when either is not to be had.
std::optional<QString> accessibilityBusReady(std::chrono::milliseconds limit, QString *reason);

// Every showing object of this process's application on the bus (found by
// QCoreApplication::applicationName()), in tree order; none, with the
// reason, when the bus does not answer within the limit.
std::optional<QList<AccessibleBusNode>> readOwnAccessibleTree(const QString &busAddress, std::chrono::milliseconds limit,
                                                              QString *reason);

// Does the object's first action (press, toggle, open its list or menu) as a
// screen reader's user would; false, with the reason, when the bus refuses it.
bool doFirstAccessibleAction(const QString &busAddress, const AccessibleBusNode &node, std::chrono::milliseconds limit,
                             QString *reason);
