#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

// The player interface of a desktop player as MPRIS describes it: Play,
// OpenUri and the Volume property. It records what it was asked; `onOpen`
// lets a test make the player react to an opened address.
class FakeMprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(double Volume READ volume WRITE setVolume)

public:
    explicit FakeMprisPlayer(QObject *parent) : QDBusAbstractAdaptor(parent) {}

    double volume() const { return _volume; }
    void setVolume(double volume)
    {
        _volume = volume;
        ++volumeWrites;
    }

    int plays = 0;
    int volumeWrites = 0;
    QStringList openedUris;
    std::function<void(const QString &uri)> onOpen;

public Q_SLOTS:
    void Play() { ++plays; }
    void OpenUri(const QString &uri)
    {
        openedUris.append(uri);
        if (onOpen)
            onOpen(uri);
    }

private:
    double _volume = 0.5;
};

// A session bus of a test's own (its own dbus-daemon), a connection for the
// program under test and one for the desktop player that appears on it.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();

    // Starts the daemon and connects both sides; false with `failure` set
    // when that is not possible here.
    bool start(QString *failure);
    QDBusConnection &client() { return *_client; }
    QDBusConnection &desktop() { return *_desktop; }

    // A desktop player registers under `name` (Spotify's by default).
    FakeMprisPlayer *startPlayer(const QString &name = QStringLiteral("org.mpris.MediaPlayer2.spotify"));

private:
    QProcess _daemon;
    QString _address;
    QString _clientName;
    QString _desktopName;
    std::unique_ptr<QDBusConnection> _client;
    std::unique_ptr<QDBusConnection> _desktop;
    std::unique_ptr<QObject> _root;
};
