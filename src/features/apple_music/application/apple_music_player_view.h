#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>

class QWidget;

// The embedded web view that runs the hosted Apple Music player. The
// program's one is a Qt WebEngine page on the shared profile; tests use a
// scripted stand-in.
class AppleMusicPlayerView : public QObject {
    Q_OBJECT

public:
    ~AppleMusicPlayerView() override = default;

    // Waits for the web engine, then creates the page: pop-ups stay in the
    // view, no default context menu, the given opaque background.
    virtual QCoro::Task<void> initialize(QColor background) = 0;
    virtual bool isInitialized() const = 0;
    virtual void load(const QUrl &address) = 0;
    // Runs a script in the page; fails with the page's error text.
    virtual QCoro::Task<void> runScript(QString script) = 0;
    virtual void stop() = 0;
    // The view to show, once initialized.
    virtual QWidget *widget() const = 0;

Q_SIGNALS:
    // A page-to-program message and the address of the document that sent it.
    void messageReceived(const QString &message, const QUrl &documentAddress);
    // The page failed to load, with the engine's status text.
    void loadFailed(const QString &status);
};

using AppleMusicPlayerViewFactory = std::function<std::unique_ptr<AppleMusicPlayerView>()>;
