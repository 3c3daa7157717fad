// lumora_local_sign_in: readies this user's secure store for signing the
// program in to a running lumora_local_service, and prints the callback
// link to launch the program with (see docs/local-service.md).
#include "core/auth/data/keychain_credential_store.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/local_product_service.h"
#include "support/local_sign_in.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

#include <QEventLoop>

namespace {

// Asks the service for the code of `challenge`, waiting for the answer.
QString requestCodeNow(QNetworkAccessManager &network, const QUrl &service, const QString &challenge)
{
    QNetworkRequest request(QUrl(service.toString() + QLatin1String(LocalProductService::codesPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QByteArray::fromStdString(Json{{"challenge", challenge}}.dump());
    // The caller owns a reply of the network manager, so it is held here and deleted on the
    // throwing paths too.
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Qt reports an HTTP error status here as well as a failed connection.
    if (reply->error() != QNetworkReply::NoError)
        throw StateError(QStringLiteral("The local service did not issue a code: %1").arg(reply->errorString()));
    const Json answer = parseJson(QString::fromUtf8(reply->readAll()));
    // value() throws on anything but an object, so the type is checked first; another kind of
    // answer gives an empty code and ends in the error below.
    const QString code = answer.is_object() ? jsonStringValue(answer.value("code", Json())) : QString();
    if (code.isEmpty())
        throw StateError(QStringLiteral("The local service answered without a code."));
    return code;
}

// Wraps the blocking request as the task `prepareLocalSignIn` expects. It has no co_await, so the
// nested event loop runs inside the call. The address and challenge are copied into the coroutine;
// `network` is a reference and must outlive it.
QCoro::Task<QString> requestCode(QNetworkAccessManager &network, QUrl service, QString challenge)
{
    co_return requestCodeNow(network, service, challenge);
}

} // namespace

// Standard output carries just the link, so a script can capture it; errors go to standard error.
// Returns 2 for a wrong argument count and 1 when the preparation fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Readies the secure store for a sign-in against lumora_local_service."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("service"),
                                 QStringLiteral("The service's origin, e.g. http://127.0.0.1:3000"));
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "lumora_local_sign_in: give the service's origin, e.g. http://127.0.0.1:3000" << Qt::endl;
        return 2;
    }
    const QUrl service(parser.positionalArguments().constFirst());
    QNetworkAccessManager network;
    KeychainCredentialStore store;
    try {
        const QString link = awaitTask(prepareLocalSignIn(store, [&network, service](QString challenge) {
            return requestCode(network, service, std::move(challenge));
        }), 60000);
        out << link << Qt::endl;
        return 0;
    } catch (const std::exception &error) {
        err << "lumora_local_sign_in: " << exceptionText(error) << Qt::endl;
        return 1;
    }
}
