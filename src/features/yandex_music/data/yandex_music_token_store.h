#pragma once

#include "features/yandex_music/domain/yandex_music_auth_session.h"

#include <QCoroTask>

#include <optional>

class CredentialStore;

// The account's Yandex Music session in the secure credential store, one
// value per key; the expiry is kept as ISO 8601 text in UTC. An access token
// under the older single key is moved to the current key when first read.
class YandexMusicTokenStore {
public:
    static constexpr const char *accessTokenKey = "lumora.yandex_music.access_token";
    static constexpr const char *refreshTokenKey = "lumora.yandex_music.refresh_token";
    static constexpr const char *tokenTypeKey = "lumora.yandex_music.token_type";
    static constexpr const char *expiresAtKey = "lumora.yandex_music.expires_at";
    static constexpr const char *legacyTokenKey = "lumora.yandex_music.oauth_token";

    explicit YandexMusicTokenStore(CredentialStore &store) : _store(store) {}

    // None when no access token is stored. Store failures propagate.
    QCoro::Task<std::optional<YandexMusicAuthSession>> readSession();
    // A blank access token clears the store instead.
    QCoro::Task<void> writeSession(YandexMusicAuthSession session);
    // Deletes all five keys.
    QCoro::Task<void> clear();

private:
    QCoro::Task<void> writeOrRemove(const char *key, std::optional<QString> value);

    CredentialStore &_store;
};
