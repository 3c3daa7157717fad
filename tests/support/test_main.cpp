#include <QApplication>
#include <QCoreApplication>

#ifdef LUMORA_GUI_TESTS
#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#endif

#include "run_temporary_folder.h"

#include <gtest/gtest.h>

// One main for every test binary. GUI test binaries define LUMORA_GUI_TESTS
// and get a QApplication on the offscreen platform (an explicit
// QT_QPA_PLATFORM, such as xcb under xvfb-run, wins) with the kit's fonts
// installed and the kit's accessible interfaces in place, as the application
// root has them. Its temporary files go into a folder of its own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    useRunTemporaryFolder(argv[0]);
#ifdef LUMORA_GUI_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installLumoraFonts();
    installLumoraAccessibility();
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
