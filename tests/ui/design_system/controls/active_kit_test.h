#pragma once

#include "ui/design_system/kit_fixture.h"

#include <QApplication>

// The kit's test window, made the active window so keyboard focus lands.
class ActiveKitTest : public KitTest {
protected:
    ActiveKitTest() { QApplication::setActiveWindow(&window); }
};
