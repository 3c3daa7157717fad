#pragma once

#include "core/common/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// A track of the Yandex Music service as its API describes it.
class YandexMusicTrack {
public:
    YandexMusicTrack() = default;
    YandexMusicTrack(QString id, QString title, QStringList artists, std::optional<QString> albumId,
                     std::optional<QString> coverAddress, std::optional<qint64> durationMs);

    // The service's track object: "id" (else "realId"), "title" (blank gives
    // "Yandex Music track"), the names of "artists", the first album's "id",
    // "coverUri" (else "ogImage"), "durationMs" rounded. A value of the wrong
    // JSON type where a number is read throws TypeError.
    static YandexMusicTrack fromJson(const Json &json);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    const QStringList &artists() const { return _artists; }
    const std::optional<QString> &albumId() const { return _albumId; }
    const std::optional<QString> &coverAddress() const { return _coverAddress; }
    const std::optional<qint64> &durationMs() const { return _durationMs; }

    // "<id>:<album id>", or the id alone without an album.
    QString trackId() const;
    // The cover at 400x400 over https; none without a cover.
    std::optional<QString> artworkUrl() const;
    // The track's page on the service's web site.
    QString canonicalUrl(const QString &siteAddress) const;

private:
    QString _id;
    QString _title = QStringLiteral("Yandex Music track");
    QStringList _artists;
    std::optional<QString> _albumId;
    std::optional<QString> _coverAddress;
    std::optional<qint64> _durationMs;
};

// A running device-code sign-in: the code the user types at the
// verification address, and how long and how often to ask for the token.
struct YandexMusicDeviceCode {
    QString deviceCode;
    QString userCode;
    QString verificationUrl;
    qint64 expiresIn = 600; // seconds
    qint64 interval = 5;    // seconds
};

// What the service says of the signed-in account.
class YandexMusicAccountStatus {
public:
    YandexMusicAccountStatus() = default;
    YandexMusicAccountStatus(std::optional<QString> login, std::optional<QString> displayName,
                             std::optional<QString> fullName, std::optional<qint64> region, bool serviceAvailable,
                             std::optional<bool> hasPlus);

    // The result object of "/account/status". A region that is not a number
    // throws TypeError.
    static YandexMusicAccountStatus fromJson(const Json &json);

    const std::optional<QString> &login() const { return _login; }
    const std::optional<QString> &displayName() const { return _displayName; }
    const std::optional<QString> &fullName() const { return _fullName; }
    const std::optional<qint64> &region() const { return _region; }
    bool serviceAvailable() const { return _serviceAvailable; }
    const std::optional<bool> &hasPlus() const { return _hasPlus; }

    // The first of display name, full name and login that is not blank,
    // trimmed; "Yandex Music account" when none is.
    QString accountLabel() const;

private:
    std::optional<QString> _login;
    std::optional<QString> _displayName;
    std::optional<QString> _fullName;
    std::optional<qint64> _region;
    bool _serviceAvailable = true;
    std::optional<bool> _hasPlus;
};

// The address the media player opens for a track, and whether the service
// offered only a preview of it.
struct YandexMusicPlaybackSource {
    QString url;
    bool preview = false;
};

// Readers of the service's loosely typed answers.
namespace YandexMusicJson {
// The text form of a value: a string as it is, a number or boolean as JSON
// writes it; none for a missing value or null.
std::optional<QString> text(const Json &object, const char *key);
// The first of the keys that holds a value, as text.
std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys);
// A number rounded to the nearest integer; none when missing or null.
// Another type (or a number out of range) throws TypeError naming the key.
std::optional<qint64> roundedInteger(const Json &object, const char *key);
} // namespace YandexMusicJson
