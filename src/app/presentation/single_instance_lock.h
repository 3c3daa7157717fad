#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user. The first process claims a local socket
// that only its user can reach; a later launch hands its arguments to that
// process and ends. A socket left behind by a process that was killed does
// not block the next start: a claim that cannot connect takes the socket
// over. A lock file serialises two launches that claim at the same moment.
class SingleInstanceLock final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        acquired,   // this process is the one instance
        handedOver, // another instance holds the lock and got the arguments
    };

    // `name` ("lumora_desk") is made per user; `directory` holds the socket
    // and the lock file (the user's runtime folder in the program).
    SingleInstanceLock(QString name, QString directory, QObject *parent = nullptr);
    ~SingleInstanceLock() override;

    // Blocks for at most a few seconds, before the event loop runs. Throws
    // StateError when the lock can be neither taken nor reached.
    Claim claim(const QStringList &arguments);
    // Stops listening and removes the socket.
    void release();

    QString serverName() const;

    // The per-user folder for the socket: the runtime folder, else the temp folder.
    static QString defaultDirectory();

Q_SIGNALS:
    // The arguments of a later launch, on the UI thread.
    void argumentsReceived(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments) const;
    void onConnection();

    QString _name;
    QString _directory;
    std::unique_ptr<QLocalServer> _server;
};
