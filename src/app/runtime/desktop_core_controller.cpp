#include "app/runtime/desktop_core_controller.h"
