/*
 * Plays the program's half of a browser sign-in up to the point where the callback arrives. A
 * fresh random verifier goes into the local environment's token storage, its challenge goes to
 * `issueCode`, and the code that comes back is put into the callback link. The exchange can
 * succeed only while that same verifier is stored.
 */
#include "support/local_sign_in.h"

#include "core/auth/credential_store.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/config/app_environment.h"
#include "support/local_product_service.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString randomVerifier()
{
    static constexpr char verifierAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString verifier;
    // The array's size counts the closing null, so one is taken off: 66 characters, indexes 0 to
    // 65.
    for (int i = 0; i < 64; ++i)
        verifier += QLatin1Char(verifierAlphabet[QRandomGenerator::system()->bounded(int(sizeof verifierAlphabet) - 1)]);
    return verifier;
}

} // namespace

QCoro::Task<QString> prepareLocalSignIn(CredentialStore &store,
                                        std::function<QCoro::Task<QString>(QString challenge)> issueCode)
{
    const QString developerModeKey = QString::fromLatin1(AppEnvironmentController::developerModeKey);
    const QString on = QStringLiteral("true");
    co_await store.write(developerModeKey, on);
    AuthTokenStorage storage(store, storageScope(AppServerEnvironment::local));
    const QString verifier = randomVerifier();
    // Stored before the code is asked for; if `issueCode` throws, this verifier and developer mode
    // stay in the store.
    co_await storage.writePendingDesktopVerifier(verifier);
    QString challenge = LocalProductService::challengeOf(verifier);
    const QString code = co_await issueCode(std::move(challenge));
    QUrl link(QStringLiteral("lumora://auth/callback"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), code);
    link.setQuery(query);
    co_return link.toString();
}
