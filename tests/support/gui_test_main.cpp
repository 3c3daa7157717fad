// The test main of GUI test binaries: a QApplication on the offscreen platform.
#define LUMORA_GUI_TESTS
#include "test_main.cpp" // NOLINT(bugprone-suspicious-include): the one shared main
