#include "app/design_system/fonts/lumora_fonts.h"

#include <QApplication>
#include <QTextStream>

// The desktop shell is not built yet: for now the program sets up what every
// window will rely on (the kit's fonts as the application font), reports its
// version and exits.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumora Desk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    installLumoraFonts();
    QTextStream(stdout) << "Lumora Desk " << LUMORA_VERSION
                        << " - the core library and the design system are built; the desktop shell is not part of"
                           " this build yet.\n";
    return 0;
}
