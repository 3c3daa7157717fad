#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include <optional>

class QWebEngineCookieStore;

// Which cookies the shared profile holds (names, hosts, paths and flags,
// never values). The engine's cookie store cannot be listed: its added and
// removed signals tell only what changes while someone listens, and its
// "load all" request brings back no cookie kept on disk from an earlier
// run. So the picture starts from the profile's own cookie file, read once
// before the profile exists (the engine's database is never opened while
// the engine may hold it: two SQLite libraries on one file in one process
// would drop each other's locks), and follows the store's signals from the
// moment the profile is made, for the whole process.
class WebEngineProfileCookies final : public QObject {
    Q_OBJECT

public:
    static constexpr const char *readFailureText = "The browser's cookies could not be read.";

    // Reads the cookie file under the profile's persistent storage folder.
    explicit WebEngineProfileCookies(const QString &persistentStoragePath, QObject *parent = nullptr);

    // Follows what the profile's store adds and removes from now on.
    void follow(QWebEngineCookieStore &store);

    const QList<QNetworkCookie> &cookies() const { return _cookies; }
    // readFailureText when the kept cookies could not be read; none when they were.
    const std::optional<QString> &readError() const { return _readError; }
    // A cookie deleted through the store, before its removal is told.
    void forget(const QNetworkCookie &cookie);

    // The unexpired cookies in a profile's cookie file (the engine's
    // "Cookies" database), without their values; none when there is no
    // file. StateError "The browser's cookies could not be read." when the
    // file cannot be read (busy, damaged).
    static QList<QNetworkCookie> readCookieFile(const QString &cookieFile);
    // The profile's cookie file under its persistent storage folder.
    static QString cookieFileIn(const QString &persistentStoragePath);

private:
    void remember(const QNetworkCookie &cookie);

    QList<QNetworkCookie> _cookies;
    std::optional<QString> _readError;
};
