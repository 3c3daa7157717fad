#include "app/runtime/desktop_core_facade.h"

#include "moc_desktop_core_facade.cpp"
