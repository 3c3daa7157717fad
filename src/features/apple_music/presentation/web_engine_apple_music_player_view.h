#pragma once

#include "features/apple_music/application/apple_music_player_view.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineView;

// The Apple Music player page in Qt WebEngine on the shared profile. The
// page speaks to the program through `window.chrome.webview.postMessage`
// (a shim installed at the creation of every document), carried as a
// console line with a marker; each message comes with the address of the
// document that sent it, so the controller can refuse other origins.
class WebEngineAppleMusicPlayerView final : public AppleMusicPlayerView {
    Q_OBJECT

public:
    static constexpr const char *messageMarker = "__lumoraAppleMusic:";

    WebEngineAppleMusicPlayerView();
    ~WebEngineAppleMusicPlayerView() override;

    QCoro::Task<void> initialize(QColor background) override;
    bool isInitialized() const override;
    void load(const QUrl &address) override;
    QCoro::Task<void> runScript(QString script) override;
    void stop() override;
    QWidget *widget() const override;

    // Called by the page with each console line.
    void consoleLine(const QString &line, const QString &sourceId);
    // A window of its own for a pop-up of the player page; its page.
    QWebEnginePage *openPopup();
    // The pop-up windows still open.
    QList<QWidget *> popupWindows() const;

private:
    QPointer<QWebEngineView> _view;
    QList<QPointer<QWebEngineView>> _popups;
    QString _secret;
};
