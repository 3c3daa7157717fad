#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// What assistive technology lacks among the widgets under `root` that take a
// click (those showing the pointing hand): each must be read as a control
// with a role, a name and a way to act on it (an action; a value for a
// slider; its items for a group of segments). A grip is dragged: a role and
// a name are enough. What a modal dialog covers reads as not showing and is
// passed by. An item view's viewport is read through its view.
// Empty when every one is a control.
inline QStringList clickableWidgetsThatAreNoControls(const QWidget &root)
{
    QStringList faults;
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !widget->testAttribute(Qt::WA_SetCursor) ||
            widget->cursor().shape() != Qt::PointingHandCursor || qobject_cast<QLabel *>(widget))
            continue;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget()); view && view->viewport() == widget)
            continue;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        // What a modal dialog covers is offered to no one until it closes.
        if (read && read->state().invisible)
            continue;
        const QString what =
            QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        const bool group = read && read->role() == QAccessible::Grouping && read->childCount() > 0;
        if (!read || read->role() == QAccessible::Client || read->role() == QAccessible::Pane ||
            read->role() == QAccessible::NoRole)
            faults.append(QStringLiteral("no control role: ") + what);
        else if (!group && read->text(QAccessible::Name).trimmed().isEmpty())
            faults.append(QStringLiteral("no name: ") + what);
        else if (!group && read->role() != QAccessible::Grip && !read->valueInterface() &&
                 (!read->actionInterface() || read->actionInterface()->actionNames().isEmpty()))
            faults.append(QStringLiteral("no action: ") + what);
    }
    return faults;
}

// For EXPECT_TRUE: fails with the list of what is no control.
inline ::testing::AssertionResult everyClickableIsAControl(const QWidget &root)
{
    const QStringList faults = clickableWidgetsThatAreNoControls(root);
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
}
