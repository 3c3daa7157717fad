#include <QCoreApplication>
#include <QTextStream>

// The desktop shell is not built yet: for now the program reports its
// version and exits.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumora Desk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QTextStream(stdout) << "Lumora Desk " << LUMORA_VERSION
                        << " - the core library is built; the desktop shell is not part of this build yet.\n";
    return 0;
}
