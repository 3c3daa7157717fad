/*
 * Turns the service's JSON answers into track and account records and derives labels and addresses
 * from them. The fromJson builders read their fields through the YandexMusicJson readers, for
 * which a missing key, a null and a non-object all mean "no value", so a partial answer still
 * gives a record. Numbers are the strict part: a wrong type throws TypeError out of fromJson.
 * Album id, cover and account names are stored as read and trimmed only where an accessor uses
 * them.
 */
#include "features/yandex_music/domain/yandex_music_records.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <cmath>
#include <limits>

std::optional<QString> YandexMusicJson::text(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    // Taken without the JSON quotes. An empty string is returned as a value, not as none.
    if (found->is_string())
        return fromJsonString(found->get<std::string>());
    // Whatever is not a string keeps its JSON spelling, so an id sent as the number 42 reads the
    // same as one sent as "42".
    return dumpJsonText(*found);
}

std::optional<QString> YandexMusicJson::firstText(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        // Only a missing or null key moves the search on; an empty string ends it.
        if (std::optional<QString> value = text(object, key))
            return value;
    }
    return std::nullopt;
}

std::optional<qint64> YandexMusicJson::roundedInteger(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number())
        throw TypeError(QStringLiteral("\"%1\" is not a number.").arg(QString::fromLatin1(key)));
    // Whole numbers are tried without going through double, which is exact only up to 2^53. When
    // this gives none, the value goes on to the range check below.
    if (isJsonInteger(*found)) {
        if (const std::optional<qint64> whole = jsonIntegerAs<qint64>(*found, OutOfRange::refuse))
            return whole;
    }
    // std::round takes halves away from zero: 1234.5 gives 1235 and -2.5 gives -3. The limits
    // handed over are half the qint64 range, about 4.6e18 either way.
    const std::optional<qint64> rounded =
        checkedInteger(std::round(found->get<double>()), std::numeric_limits<qint64>::min() / 2,
                       std::numeric_limits<qint64>::max() / 2, OutOfRange::refuse);
    if (!rounded)
        throw TypeError(QStringLiteral("\"%1\" is out of range.").arg(QString::fromLatin1(key)));
    return rounded;
}

YandexMusicTrack::YandexMusicTrack(QString id, QString title, QStringList artists, std::optional<QString> albumId,
                                   std::optional<QString> coverAddress, std::optional<qint64> durationMs)
    : _id(std::move(id)), _title(std::move(title)), _artists(std::move(artists)), _albumId(std::move(albumId)),
      _coverAddress(std::move(coverAddress)), _durationMs(durationMs)
{
}

// A json that is not an object does not throw: it gives an empty id, the default title and no
// artists, album, cover or duration.
YandexMusicTrack YandexMusicTrack::fromJson(const Json &json)
{
    const QString id = YandexMusicJson::firstText(json, {"id", "realId"}).value_or(QString());
    const QString rawTitle = YandexMusicJson::text(json, "title").value_or(QString()).trimmed();
    QStringList artists;
    // The order of the tests matters: operator[] on a const Json must not be given a missing key,
    // so contains() comes first.
    if (json.is_object() && json.contains("artists") && json["artists"].is_array()) {
        for (const Json &artist : json["artists"]) {
            if (!artist.is_object())
                continue;
            const QString name = YandexMusicJson::text(artist, "name").value_or(QString()).trimmed();
            // Artists with a missing or blank name are dropped, so the list may be shorter than
            // the service's array.
            if (!name.isEmpty())
                artists.append(name);
        }
    }
    std::optional<QString> albumId;
    if (json.is_object() && json.contains("albums") && json["albums"].is_array() && !json["albums"].empty()) {
        // The empty() test above makes index 0 valid. Later albums are not tried when this one has
        // no id.
        const Json &first = json["albums"][0];
        if (first.is_object())
            albumId = YandexMusicJson::text(first, "id");
    }
    return YandexMusicTrack(id, rawTitle.isEmpty() ? QStringLiteral("Yandex Music track") : rawTitle, artists,
                            albumId, YandexMusicJson::firstText(json, {"coverUri", "ogImage"}),
                            YandexMusicJson::roundedInteger(json, "durationMs"));
}

QString YandexMusicTrack::trackId() const
{
    // A blank album id counts as no album: id "42" with album "7" gives "42:7", with album " "
    // just "42".
    const QString album = _albumId.value_or(QString()).trimmed();
    return album.isEmpty() ? _id : _id + QLatin1Char(':') + album;
}

std::optional<QString> YandexMusicTrack::artworkUrl() const
{
    const QString cover = _coverAddress.value_or(QString()).trimmed();
    if (cover.isEmpty())
        return std::nullopt;
    QString sized = cover;
    sized.replace(QStringLiteral("%%"), QStringLiteral("400x400"));
    if (sized.startsWith(QLatin1String("https://")) || sized.startsWith(QLatin1String("http://")))
        return sized;
    return QStringLiteral("https://") + sized;
}

QString YandexMusicTrack::canonicalUrl(const QString &siteAddress) const
{
    // The site address is put in front unchanged, so a slash at its end would be doubled. Id "42"
    // with album "7" ends in "/album/7/track/42".
    const QString album = _albumId.value_or(QString()).trimmed();
    if (album.isEmpty())
        return siteAddress + QStringLiteral("/track/") + _id;
    return siteAddress + QStringLiteral("/album/") + album + QStringLiteral("/track/") + _id;
}

YandexMusicAccountStatus::YandexMusicAccountStatus(std::optional<QString> login, std::optional<QString> displayName,
                                                   std::optional<QString> fullName, std::optional<qint64> region,
                                                   bool serviceAvailable, std::optional<bool> hasPlus)
    : _login(std::move(login)), _displayName(std::move(displayName)), _fullName(std::move(fullName)),
      _region(region), _serviceAvailable(serviceAvailable), _hasPlus(hasPlus)
{
}

YandexMusicAccountStatus YandexMusicAccountStatus::fromJson(const Json &json)
{
    // An empty object stands in for a missing or mistyped part, so the lookups below need no
    // further object test.
    const Json account = json.is_object() && json.contains("account") && json["account"].is_object()
                             ? json["account"]
                             : Json::object();
    const Json plus =
        json.is_object() && json.contains("plus") && json["plus"].is_object() ? json["plus"] : Json::object();
    // Stays none, meaning unknown rather than false, unless one of the two spellings holds a
    // boolean.
    std::optional<bool> hasPlus;
    if (plus.contains("hasPlus") && plus["hasPlus"].is_boolean())
        hasPlus = plus["hasPlus"].get<bool>();
    // Read second, so this spelling wins when both are present.
    if (plus.contains("has_plus") && plus["has_plus"].is_boolean())
        hasPlus = plus["has_plus"].get<bool>();
    // An account counts as available unless the answer holds a boolean saying otherwise; here the
    // first spelling wins.
    bool available = true;
    if (account.contains("serviceAvailable") && account["serviceAvailable"].is_boolean())
        available = account["serviceAvailable"].get<bool>();
    else if (account.contains("service_available") && account["service_available"].is_boolean())
        available = account["service_available"].get<bool>();
    return YandexMusicAccountStatus(YandexMusicJson::text(account, "login"),
                                    YandexMusicJson::firstText(account, {"displayName", "display_name"}),
                                    YandexMusicJson::firstText(account, {"fullName", "full_name"}),
                                    YandexMusicJson::roundedInteger(account, "region"), available, hasPlus);
}

QString YandexMusicAccountStatus::accountLabel() const
{
    // Pointers keep the optionals from being copied into the list. A display name of only spaces
    // is passed over like a missing one.
    for (const std::optional<QString> *candidate : {&_displayName, &_fullName, &_login}) {
        const QString value = candidate->value_or(QString()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("Yandex Music account");
}
