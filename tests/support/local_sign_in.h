#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

class CredentialStore;

// Readies a profile's secure store for a sign-in against the local product
// service, as if its developer had turned developer mode on and pressed
// "sign in" on an earlier run: developer mode on, a pending sign-in verifier
// in the local environment's token storage. `issueCode` hands the
// verifier's challenge to the service and returns its code. Gives the
// callback link that completes the sign-in when the program is launched
// with it.
QCoro::Task<QString> prepareLocalSignIn(CredentialStore &store,
                                        std::function<QCoro::Task<QString>(QString challenge)> issueCode);
