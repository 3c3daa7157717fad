#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user. The first process holds an instance lock
// file for its whole life and listens on a local socket that only its user
// can reach; a later launch hands its arguments to that process and ends.
// The socket is taken over only when the instance lock's owner is gone (a
// killed process leaves its lock and socket behind) or when connecting is
// refused while the owner finishes: an instance that is alive but stalled
// is never replaced, since two instances on one profile would write the
// same files. A second lock file serialises launches that claim at the
// same moment.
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
    // StateError when the lock can be neither taken nor reached (also when
    // the running instance does not answer).
    Claim claim(const QStringList &arguments);
    // Stops listening, removes the socket and lets go of the instance lock.
    void release();

    QString serverName() const;

    // The per-user folder for the socket: the session's runtime folder, else
    // a folder of the user's own (0700) in the temporary folder.
    static QString defaultDirectory();
    // The one line a launch that handed its arguments over prints.
    static QString handedOverNotice();

Q_SIGNALS:
    // The arguments of a later launch, on the UI thread.
    void argumentsReceived(const QStringList &arguments);

private:
    enum class HandOver { delivered, refused, unanswered };

    HandOver handOver(const QStringList &arguments) const;
    // Takes the instance lock, waiting up to `waitMs` for its owner to end.
    bool lockInstance(int waitMs);
    void listen();
    void onConnection();
    QString lockPath(const QString &kind) const;

    QString _name;
    QString _directory;
    // The instance lock: an open file with a kernel lock on it, which the
    // kernel lets go of the moment the process ends, however it ends.
    int _instanceFd = -1;
    std::unique_ptr<QLocalServer> _server;
};
