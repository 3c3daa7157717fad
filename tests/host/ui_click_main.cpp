// lumora_ui_click: clicks a control of a running program by its accessible
// name, from outside the program (for scripts/bench-program.sh). Reads the
// session bus and the display from DBUS_SESSION_BUS_ADDRESS and DISPLAY.
#include "host/desktop_ui_driver.h"
#include "support/await_task.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Exits with 0 once the click was made, 1 when the driver cannot open or no matching control could
// be clicked in time, and 2 when the command line does not hold exactly one name. Messages go to
// stderr.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clicks a control of a running program by its accessible name."));
    parser.addHelpOption();
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("Seconds to wait for the control to show (default 60)."),
                                        QStringLiteral("seconds"), QStringLiteral("60"));
    parser.addOption(waitOption);
    const QCommandLineOption prefixOption(QStringLiteral("prefix"),
                                          QStringLiteral("Match the first part of the name (a name with a changing count)."));
    parser.addOption(prefixOption);
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The control's accessible name."));
    // Ends the process by itself for --help or an unknown option, so the code below sees options
    // that parsed.
    parser.process(app);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "lumora_ui_click: give the control's accessible name." << Qt::endl;
        return 2;
    }
    const QString name = parser.positionalArguments().constFirst();
    DesktopUiDriver hand(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DISPLAY"));
    QString failure;
    if (!hand.open(&failure)) {
        err << "lumora_ui_click: " << failure << Qt::endl;
        return 1;
    }
    // With --prefix, "Chat (" can stand for a control named "Chat (3)", whatever the count is at
    // the moment.
    const auto match = parser.isSet(prefixOption) ? DesktopUiDriver::NameMatch::prefix : DesktopUiDriver::NameMatch::exact;
    // The condition is the click itself, tried again until it succeeds, so nothing may click a
    // second time after it. The option counts seconds and the wait milliseconds: the default "60"
    // becomes 60000. Text that is not a number becomes 0.
    if (!waitUntil([&] { return hand.click(name, match); }, parser.value(waitOption).toInt() * 1000)) {
        err << "lumora_ui_click: no control named \"" << name << "\" showed. Showing: "
            << hand.showingNames().join(QStringLiteral(" | ")) << Qt::endl;
        return 1;
    }
    return 0;
}
