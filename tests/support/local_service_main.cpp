// lumora_local_service: the product service on 127.0.0.1 for running the
// program against on this machine (see docs/local-service.md).
#include "support/local_product_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

// Ends with 2 for a bad port argument and 1 when the port cannot be listened on; otherwise it
// stays in the event loop and returns that loop's code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora_local_service"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Lumora product service on 127.0.0.1, for development."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not print each request."));
    parser.addOption(portOption);
    parser.addOption(quietOption);
    // process() ends the program itself for --help and for an unknown option, so the code below
    // sees only declared options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // "abc" and "-1" fail the parse; 70000 parses and is caught by the range check, without which
    // the cast below would wrap it to 4464.
    if (!portOk || port > 65535) {
        err << "lumora_local_service: --port takes a number from 0 to 65535." << Qt::endl;
        return 2;
    }
    LocalProductService service(static_cast<quint16>(port));
    if (!service.isListening()) {
        err << "lumora_local_service: cannot listen on 127.0.0.1:" << port << ": " << service.listenError()
            << Qt::endl;
        return 1;
    }
    if (!parser.isSet(quietOption)) {
        // `out` is held by reference: it is declared before the service, so it outlives the
        // observer. Qt::endl flushes each line, so piped output appears as requests come in.
        service.setRequestObserver([&out](const LocalProductService::LoggedRequest &request) {
            out << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << ' ' << request.method << ' '
                << request.path << ' ' << request.status << ' ' << request.bytesReceived << Qt::endl;
        });
    }
    // The first line is the address, for scripts that start it on a free port.
    out << "Lumora local service: " << service.apiBaseUrl() << Qt::endl;
    out << "Widget web site: " << service.widgetBootstrapAddress().toString() << Qt::endl;
    return app.exec();
}
