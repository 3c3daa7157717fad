// A program that claims the single-instance lock the way the desktop
// program does, for tests that need two real processes. Usage:
//   single_instance_probe <directory> [arguments…]
// Prints "acquired" and then "received: a|b" for the first later launch;
// when another probe holds the lock, the program's hand-over line (exit 0),
// or "failed: <reason>" when the claim fails (exit 1).
#include "app/presentation/single_instance_lock.h"

#include "core/common/lumora_exception.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString directory = arguments.takeFirst();
    SingleInstanceLock lock(QStringLiteral("lumora_desk_probe"), directory);
    QTextStream out(stdout);
    try {
        if (lock.claim(arguments) == SingleInstanceLock::Claim::handedOver) {
            out << SingleInstanceLock::handedOverNotice() << "\n";
            return 0;
        }
    } catch (const StateError &error) {
        out << "failed: " << error.message() << "\n";
        return 1;
    }
    QObject::connect(&lock, &SingleInstanceLock::argumentsReceived, &app, [&](const QStringList &received) {
        out << "received: " << received.join(QLatin1Char('|')) << "\n";
        out.flush();
        app.quit();
    });
    out << "acquired\n";
    out.flush();
    QTimer::singleShot(30000, &app, [&app] { app.exit(3); });
    return app.exec();
}
