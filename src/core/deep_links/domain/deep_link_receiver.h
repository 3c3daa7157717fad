#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The platform's source of incoming deep links (the addresses the program
// was started with or that a second launch forwarded).
class DeepLinkReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void linkReceived(const QUrl &url);
    void failed(const QString &error);
};
