/*
 * Gives control tests a shown 640 x 480 window and a theme scope, and sends input straight to a
 * widget, so handlers have run when the helper returns.
 */
#pragma once

#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "support/table_texts.h"
#include "support/virtual_clock.h"
#include "support/widget_hover.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

// A shown window with a theme scope on a virtual clock. Animations are off
// unless a test turns them on, so drawn values are final at once.
class KitTest : public ::testing::Test {
protected:
    KitTest() : scope(clock, texts, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)))
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        window.resize(640, 480);
        window.show();
    }

    // The window becomes the widget's parent and deletes it, so a test must not own it as well.
    // setParent hides a widget, hence the show at the end.
    template<typename W>
    W *place(W *widget, QPoint at = QPoint(10, 10))
    {
        widget->setParent(&window);
        widget->move(at);
        widget->resize(widget->sizeHint());
        widget->show();
        return widget;
    }

    static void hover(QWidget *widget, bool in = true) { sendWidgetHover(widget, in); }

    static void mouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move changes no button, so it names none; the held ones are in `buttons`, which makes
        // a move a drag by default.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    // The window is destroyed first, taking placed widgets with it while their scope still exists.
    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope;
    QWidget window;
};
