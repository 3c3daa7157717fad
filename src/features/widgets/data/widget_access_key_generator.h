#pragma once

#include <QString>

// Makes the access key of a new widget instance: 32 bytes of the system's
// secure random source as unpadded base64url (43 characters). The key is
// what a browser source proves itself with, so it must not be guessable.
class WidgetAccessKeyGenerator {
public:
    static constexpr int keyBytes = 32;

    QString next() const;
};
